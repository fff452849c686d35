// The result of a program run with its output piped comes once the program has exited, also
// when a process it started (as Wine's desktop process is started by whichever program first
// needs the desktop) keeps that output open for longer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { programResult } from './wine.mjs';

test('a program whose output is held open by a process it left running gives its result once it has exited', async () => {
  // The shell prints, leaves a process holding its output and ends with 3; the holder is ended
  // with the shell's process group by the test, so the result must come while it still runs.
  const child = spawn('sh', ['-c', 'sleep 600 & echo printed; echo "to stderr" >&2; exit 3'],
    { stdio: ['ignore', 'pipe', 'pipe'], detached: true });
  let timer;
  try {
    const outcome = await Promise.race([
      programResult(child),
      new Promise((resolve) => { timer = setTimeout(() => resolve('still waiting while the holder runs'), 30000); }),
    ]);
    assert.deepEqual(outcome, { code: 3, stdout: 'printed\n', stderr: 'to stderr\n' });
  } finally {
    clearTimeout(timer);
    try { process.kill(-child.pid, 'SIGKILL'); } catch {}
  }
});

test('a program that closes its output gives its whole result at once', async () => {
  const child = spawn('sh', ['-c', 'head -c 300000 /dev/zero | tr "\\0" x; echo; exit 0'], { stdio: ['ignore', 'pipe', 'pipe'] });
  const result = await programResult(child);
  assert.equal(result.code, 0);
  assert.equal(result.stdout.length, 300001);
});
