// A PulseAudio sound server of a test's own, with one null sink ("nullsink", 48 kHz stereo) as
// the default output and its monitor as the default input: Wine's sound driver then lists a
// render and a capture device, and what is played into the sink comes out of its monitor.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { waitFor } from './wine.mjs';

export const SINK_RATE = 48000;

// Resolves to { server, env, play, stop }: `server` is the PULSE_SERVER value, `env` the
// variables that make a program use this server, play(samples) plays 16-bit stereo frames
// (an Int16Array, left and right alternating) into the sink and resolves once they are played.
export async function startPulse() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-pulse-'));
  const socket = path.join(dir, 'native');
  fs.writeFileSync(path.join(dir, 'server.pa'), [
    `load-module module-native-protocol-unix auth-anonymous=1 socket=${socket}`,
    `load-module module-null-sink sink_name=nullsink rate=${SINK_RATE} channels=2`,
    'set-default-sink nullsink',
    'set-default-source nullsink.monitor',
    '',
  ].join('\n'));
  // Its own home and runtime folders: nothing of another server or user is touched.
  const env = { ...process.env, HOME: dir, XDG_RUNTIME_DIR: dir, PULSE_RUNTIME_PATH: path.join(dir, 'run') };
  const server = `unix:${socket}`;
  const daemon = spawn('pulseaudio', ['-n', '-F', path.join(dir, 'server.pa'), '--daemonize=no',
    '--exit-idle-time=-1', '--disable-shm=yes', '--use-pid-file=no'], { env, stdio: 'ignore' });
  const clientEnv = { ...env, PULSE_SERVER: server };
  const stop = () => {
    daemon.kill('SIGKILL');
    fs.rmSync(dir, { recursive: true, force: true });
  };
  try {
    await waitFor(() => spawnSync('pactl', ['info'], { env: clientEnv }).status === 0,
      { timeoutMs: 20000, what: 'the PulseAudio server' });
  } catch (e) {
    stop();
    throw e;
  }
  // The promise of a playing has stop(), which ends it early (it then resolves or rejects as
  // pacat ends).
  const play = (samples) => {
    const pacat = spawn('pacat', ['--playback', '--device=nullsink', '--format=s16le', `--rate=${SINK_RATE}`,
      '--channels=2', '--latency-msec=20'], { env: clientEnv, stdio: ['pipe', 'ignore', 'ignore'] });
    const ended = new Promise((resolve, reject) => {
      pacat.on('error', reject);
      pacat.on('exit', (code) => (code === 0 ? resolve() : reject(new Error(`pacat ended with ${code}`))));
    });
    // A sound server or a stop that comes first leaves the rest unwritten.
    pacat.stdin.on('error', () => {});
    pacat.stdin.end(Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength));
    ended.stop = () => pacat.kill();
    return ended;
  };
  return { server, env: { PULSE_SERVER: server }, play, stop };
}

// `seconds` of a sine tone at `hz` with peak `level` (0..1) on both sides, as 16-bit frames.
export function tone(hz, level, seconds, rate = SINK_RATE) {
  const frames = Math.round(seconds * rate);
  const samples = new Int16Array(frames * 2);
  for (let i = 0; i < frames; i++) {
    const v = Math.round(level * 32767 * Math.sin((2 * Math.PI * hz * i) / rate));
    samples[2 * i] = v;
    samples[2 * i + 1] = v;
  }
  return samples;
}
