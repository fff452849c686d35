// A WAV file of a steady tone, for a fake microphone of Chromium
// (--use-file-for-fake-audio-capture plays it in a loop).
import fs from 'node:fs';
import { SINK_RATE, tone } from './pulse.mjs';

// Writes `seconds` of a sine at `hz` (peak `level`) to `file`: 16-bit stereo PCM at 48 kHz.
// With `on`, the tone sounds only for the first `on` seconds and silence fills the rest, so
// each loop of the file begins with a sharp onset.
export function writeToneWav(file, hz, { level = 0.4, seconds = 2, on = seconds } = {}) {
  const samples = tone(hz, level, seconds);
  samples.fill(0, Math.round(on * SINK_RATE) * 2);
  const data = Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength);
  const head = Buffer.alloc(44);
  head.write('RIFF', 0);
  head.writeUInt32LE(36 + data.length, 4);
  head.write('WAVEfmt ', 8);
  head.writeUInt32LE(16, 16);
  head.writeUInt16LE(1, 20);
  head.writeUInt16LE(2, 22);
  head.writeUInt32LE(SINK_RATE, 24);
  head.writeUInt32LE(SINK_RATE * 4, 28);
  head.writeUInt16LE(4, 32);
  head.writeUInt16LE(16, 34);
  head.write('data', 36);
  head.writeUInt32LE(data.length, 40);
  fs.writeFileSync(file, Buffer.concat([head, data]));
}
