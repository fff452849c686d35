// The relay benchmark (bench/relay-bench.mjs) as a program: with small numbers it runs to its
// end, and however it ends, the server it started in a process of its own ends with it. Its
// figures are not looked at.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';

const BENCH = new URL('../bench/relay-bench.mjs', import.meta.url).pathname;
const SMALL = ['--hosts', '40', '--sessions', '10'];

// The benchmark in a process group of its own, so that whatever it leaves behind can be ended
// by the group's ID; `output` grows with what it prints, `closed` resolves once nothing holds
// its output open any more.
function startBench(t, args) {
  const child = spawn(process.execPath, [BENCH, ...args], { detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  const run = { child, output: '' };
  child.stdout.on('data', (chunk) => (run.output += chunk));
  child.stderr.on('data', (chunk) => (run.output += chunk));
  run.closed = once(child, 'close');
  t.after(() => {
    try {
      process.kill(-child.pid, 'SIGKILL');
    } catch {}
  });
  return run;
}

function within(ms, promise, what) {
  let timer;
  const late = new Promise((resolve, reject) => (timer = setTimeout(() => reject(new Error(`${what} within ${ms} ms`)), ms)));
  return Promise.race([promise, late]).finally(() => clearTimeout(timer));
}

test('with small numbers the benchmark runs to its end and prints each figure', async (t) => {
  const run = startBench(t, [...SMALL, '--seconds', '1']);
  const [code] = await within(60000, run.closed, 'the benchmark ended');
  assert.equal(code, 0, run.output);
  for (const figure of [/^memory per idle registration: /m, /^full load \(4 in flight per session\): relayed frames per second \d+/m, /^light load \(100 frames\/s offered\): relayed frames per second \d+/m]) {
    assert.match(run.output, figure);
  }
});

test('the server ends with a benchmark that ended without stopping it', async (t) => {
  const run = startBench(t, [...SMALL, '--seconds', '60']);
  await within(30000, new Promise((resolve) => run.child.stdout.on('data', () => run.output.includes('hosts registered') && resolve())), 'the hosts registered');
  // Killed outright, as when it fails or a person ends it: it cannot tell the server to stop.
  run.child.kill('SIGKILL');
  await within(10000, run.closed, 'the benchmark\'s output closed (its server ended)');
});
