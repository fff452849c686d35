// The benchmarks between two PCs run to their end: each one's script with its smallest
// arguments must exit 0 having printed its figures. They drive the pages through the same steps
// as the two-PC scenarios, but no test runs them for their figures, so a benchmark left behind
// by a changed step (a prompt that now covers the viewer, a control that moved) shows here. The
// figures themselves are not looked at: speed belongs to the benchmarks.
//
// Each benchmark starts its own rig in a network of its own (runInOwnNetwork), from the Wine
// prefix that tests/rig/wine-up makes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import path from 'node:path';
import { ROOT } from '../rig/wine.mjs';

// What each run must print: the lines that close its figures.
const BENCHMARKS = [
  { script: 'connect_bench.mjs', args: ['2'], prints: [/^click to first frame, median of 2: /m] },
  { script: 'pointer_bench.mjs', args: ['5'], prints: [/^technician's pointer move to the host's X pointer, \d+ moves/m, /POST begun to its answer/] },
  {
    script: 'session_bench.mjs',
    args: ['1'],
    prints: [/^host while idle in a session/m, ...['auto', 'fluidez', 'nitidez'].map((q) => new RegExp(`^picture "${q}" on a changing screen`, 'm'))],
  },
  { script: 'file_bench.mjs', args: ['1', '1'], prints: [/^1 MB, median of 1: data channel/m, /floor, two bare peer connections in one page/] },
  { script: 'voice_delay_bench.mjs', args: ['--seconds', '5'], prints: [/^voice mouth-to-ear delay, page to page, \d+ of \d+ bursts/m] },
];

// Runs a benchmark's script; resolves to its exit code and everything it printed.
function runBenchmark(script, args) {
  return new Promise((resolve, reject) => {
    const child = spawn(process.execPath, [path.join(ROOT, 'tests/bench', script), ...args], { cwd: ROOT, stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    child.stdout.on('data', (chunk) => (output += chunk));
    child.stderr.on('data', (chunk) => (output += chunk));
    child.on('error', reject);
    child.on('close', (code, signal) => resolve({ code: code ?? signal, output }));
  });
}

for (const { script, args, prints } of BENCHMARKS) {
  test(`${script} ${args.join(' ')} runs to its end`, async () => {
    const { code, output } = await runBenchmark(script, args);
    assert.equal(code, 0, `${script} ended with ${code}:\n${output.slice(-4000)}`);
    for (const line of prints) assert.match(output, line);
  });
}
