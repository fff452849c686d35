// Figures of the picture in a running support session on the two-PC rig (two copies under
// Wine, real Chromium, the signalling server, coturn), each printed with its goal. Not a test.
// The technician's pointer has its own benchmark, pointer_bench.mjs.
//
//   node tests/bench/session_bench.mjs [seconds per figure, 10]
//
// - The picture on a changing screen, in each quality the technician can ask for: frames per
//   second decoded by the technician while the host's screen changes every frame (goal at least
//   30; the frame rate asked for is the default 30), and the time a frame spends in the jitter
//   buffer plus its decoding, from the technician's statistics each second (goal median at most
//   50 ms).
// - The host page while the session is idle: its main thread's busy time (DevTools metrics) and
//   the CPU of the host's whole browser (capture and encoding included), as shares of one core.
//   The host shares its sound, captured from a sound server's sink (Wine cannot capture what the
//   PC plays), which sends silence all the time: more than a silent Windows PC sends.
import { runInOwnNetwork } from '../rig/own_network.mjs';
import { startPulse } from '../rig/pulse.mjs';
import { startTwoPcRig } from '../rig/two_pc.mjs';
import { connectUnattended } from '../rig/viewer_session.mjs';
import { median } from './figures.mjs';

const FPS_GOAL = 30;
const DELAY_GOAL_MS = 50;
// The technician's picture qualities, the program's default first: "auto" keeps the detail of a
// screen and gives up frames when the bit rate runs short, "fluidez" keeps the frame rate.
const QUALITIES = ['auto', 'fluidez', 'nitidez'];

await runInOwnNetwork();
const seconds = Number(process.argv[2] || 10);
const ini = (name, extra = []) => ['[general]', `nombre = ${name}`, '[recibir]', 'sonido = no', ...extra, ''].join('\r\n');
const pulse = await startPulse();
const rig = await startTwoPcRig({
  a: { files: { 'vantrisupport.ini': ini('Host', ['desatendido = si', 'permitir_control = si', 'compartir_audio = si']) }, env: { ...pulse.env, VTS_TEST_AUDIO_CAPTURE_DEVICE: '1' } },
  b: { files: { 'vantrisupport.ini': ini('Tech') } },
});
const host = rig.a;
const tech = rig.b;

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The technician's video statistics: frames decoded, jitter-buffer delay and decode time.
function videoIn() {
  return tech.page.evaluate(async () => {
    const r = [...(await curS().pc.getStats()).values()].find((s) => s.type === 'inbound-rtp' && s.kind === 'video');
    return {
      at: performance.now(), frames: r.framesDecoded, decode: r.totalDecodeTime,
      buffered: r.jitterBufferDelay, emitted: r.jitterBufferEmittedCount, width: r.frameWidth, height: r.frameHeight,
    };
  });
}

// Changes the host's whole screen every frame: a full-window block over the host's page whose
// colour and stripe move with each animation frame.
function animateHost(on) {
  return host.page.evaluate((run) => {
    document.getElementById('benchPaint')?.remove();
    if (!run) return;
    const block = document.createElement('canvas');
    block.id = 'benchPaint';
    block.style.cssText = 'position:fixed;inset:0;width:100vw;height:100vh;z-index:2147483647;pointer-events:none';
    block.width = innerWidth;
    block.height = innerHeight;
    document.body.append(block);
    const g = block.getContext('2d');
    let n = 0;
    window.benchFrames = 0;
    g.fillStyle = '#1c2029';
    g.fillRect(0, 0, block.width, block.height);
    const draw = () => {
      if (!block.isConnected) return;
      const x = (n * 12) % (block.width - 200);
      g.fillStyle = '#1c2029';
      g.fillRect(((n - 1) * 12) % (block.width - 200), 200, 200, 200);
      g.fillStyle = `hsl(${(n * 7) % 360} 70% 50%)`;
      g.fillRect(x, 200, 200, 200);
      n++;
      window.benchFrames++;
      requestAnimationFrame(draw);
    };
    draw();
  }, on);
}

// The host's side of the same seconds: how often its screen changed, what its capture gave and
// its encoder made, and what held the encoder back, to read a missed goal by.
function hostSender() {
  return host.page.evaluate(async () => {
    const stats = [...(await HSES.pc.getStats()).values()];
    const out = stats.find((r) => r.type === 'outbound-rtp' && r.kind === 'video');
    const source = stats.find((r) => r.type === 'media-source' && r.kind === 'video');
    const pair = stats.find((r) => r.type === 'candidate-pair' && r.nominated && r.state === 'succeeded');
    return {
      bitrate: out.targetBitrate, available: pair ? pair.availableOutgoingBitrate : 0,
      at: performance.now(), drawn: window.benchFrames, captured: source ? source.frames : 0, encoded: out.framesEncoded,
      encoder: out.encoderImplementation, limit: out.qualityLimitationReason,
    };
  });
}

async function pictureFigures(quality) {
  await animateHost(true);
  await sleep(2000);
  const sent = [await hostSender()];
  const samples = [await videoIn()];
  for (let i = 0; i < seconds; i++) {
    await sleep(1000);
    samples.push(await videoIn());
  }
  sent.push(await hostSender());
  const rate = (key) => (((sent[1][key] - sent[0][key]) * 1000) / (sent[1].at - sent[0].at)).toFixed(1);
  await animateHost(false);
  const first = samples[0];
  const last = samples.at(-1);
  const fps = ((last.frames - first.frames) * 1000) / (last.at - first.at);
  const delays = [];
  for (let i = 1; i < samples.length; i++) {
    const a = samples[i - 1];
    const b = samples[i];
    if (b.emitted > a.emitted && b.frames > a.frames) {
      delays.push(((b.buffered - a.buffered) / (b.emitted - a.emitted) + (b.decode - a.decode) / (b.frames - a.frames)) * 1000);
    }
  }
  const delay = median(delays);
  process.stdout.write(`picture "${quality}" on a changing screen (${last.width}x${last.height}, ${seconds} s): ${fps.toFixed(1)} frames/s decoded; `
    + `goal >= ${FPS_GOAL}: ${fps >= FPS_GOAL ? 'met' : 'missed'}\n`
    + `  jitter buffer + decode per frame, median of ${delays.length} seconds: ${delay.toFixed(1)} ms `
    + `(min ${Math.min(...delays).toFixed(1)}, max ${Math.max(...delays).toFixed(1)}); goal <= ${DELAY_GOAL_MS} ms: ${delay <= DELAY_GOAL_MS ? 'met' : 'missed'}\n`
    + `  host: ${rate('drawn')} frames/s drawn on its screen, ${rate('captured')} captured, ${rate('encoded')} encoded `
    + `(${sent[1].encoder}, held back by: ${sent[1].limit}; ${(sent[1].bitrate / 1e6).toFixed(2)} Mbit/s aimed at, `
    + `${(sent[1].available / 1e6).toFixed(2)} Mbit/s estimated available)\n`);
}

// CPU seconds of the host's page (main thread) and of its whole browser.
async function hostCpu(cdp) {
  const { metrics } = await cdp.send('Performance.getMetrics');
  const { processInfo } = await host.browserCdp.send('SystemInfo.getProcessInfo');
  return {
    at: Date.now(),
    page: metrics.find((m) => m.name === 'TaskDuration').value,
    browser: processInfo.reduce((sum, p) => sum + p.cpuTime, 0),
  };
}

async function idleFigures() {
  const cdp = await host.page.context().newCDPSession(host.page);
  await cdp.send('Performance.enable');
  host.browserCdp = await host.browser.newBrowserCDPSession();
  await sleep(2000);
  const a = await hostCpu(cdp);
  await sleep(seconds * 1000);
  const b = await hostCpu(cdp);
  const share = (x, y) => `${(((y - x) * 1000) / (b.at - a.at) * 100).toFixed(1)} % of a core`;
  process.stdout.write(`host while idle in a session (${seconds} s): page main thread ${share(a.page, b.page)}; `
    + `whole browser ${share(a.browser, b.browser)} (capture, encoding and the PC sound included); goal: none set\n`);
}

try {
  for (const pc of rig.pcs) await pc.page.waitForFunction(() => HOST.state === 'online', null, { timeout: 60000 });
  const password = (await host.api.post('/api/identidad')).json.clave;
  await connectUnattended(tech, host, password);
  await host.page.waitForFunction(() => !!HSES && !!HSES.audioTrack, null, { timeout: 60000 });
  await idleFigures();
  for (const quality of QUALITIES) {
    await tech.page.evaluate((q) => curS().dc.ctl.send(JSON.stringify({ t: 'quality', q })), quality);
    await host.page.waitForFunction((q) => HSES.quality === q, quality);
    await pictureFigures(quality);
  }
} finally {
  await rig.stop();
  pulse.stop();
}
