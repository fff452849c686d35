// X displays of a test's own: an Xvfb like the rig's, an Xorg server with two outputs (several
// monitors, real mode changes), and a Wine prefix of the test's own to run programs on it.
//
// Wine keeps its monitor list and its idea of the pointer position in the wineserver, shared by
// every program of the prefix: a program on another display needs a prefix (and so a
// wineserver) of its own, and so does a test whose checks other programs of the rig's prefix
// could disturb (the pointer position).
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ROOT, WIN_BUILD, programResult, tempFolder, waitFor } from './wine.mjs';

// Runs a command with its output appended to logFile (a file, not a pipe: a server it starts
// keeps no pipe of ours open); resolves when it exits with code 0, else rejects with the log's
// tail. The log can be gone by then: when another step of the start failed, the clean-up
// removes the copy and its log while this command is still ending.
function quietly(program, args, env, logFile) {
  return new Promise((resolve, reject) => {
    fs.appendFileSync(logFile, `$ ${program} ${args.join(' ')}  [${new Date().toISOString()}]\n`);
    const log = fs.openSync(logFile, 'a');
    const child = spawn(program, args, { env, stdio: ['ignore', log, log] });
    fs.closeSync(log);
    child.on('error', reject);
    child.on('exit', (code, signal) => {
      let tail = '(its log was removed)';
      try {
        fs.appendFileSync(logFile, `exit ${code ?? signal}  [${new Date().toISOString()}]\n`);
        tail = fs.readFileSync(logFile, 'utf8').slice(-3000);
      } catch {}
      if (code === 0) resolve();
      else reject(new Error(`${program} ${args.join(' ')}: ${code ?? signal}\n${tail}`));
    });
  });
}

// Runs an X client on a display; its standard output.
export function xclient(display, program, args) {
  return execFileSync(program, args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' });
}

// Waits until the X pointer is within a pixel of (x, y): Wine's absolute mapping can land one
// pixel short, and the first move can take a moment.
export async function pointerNear(display, x, y) {
  let last = '';
  try {
    await waitFor(() => {
      last = xclient(display, 'xdotool', ['getmouselocation', '--shell']);
      const px = Number(last.match(/^X=(\d+)/m)[1]);
      const py = Number(last.match(/^Y=(\d+)/m)[1]);
      return Math.abs(px - x) <= 1 && Math.abs(py - y) <= 1;
    }, { timeoutMs: 10000, what: `the pointer at ${x},${y}` });
  } catch (e) {
    throw new Error(`${e.message}; last seen ${last.trim().replace(/\n/g, ' ')}`);
  }
}

// The outputs' geometry as xrandr reports it: { DUMMY0: '1280x800+0+0', ... }.
export function xrandrMonitors(display) {
  const out = {};
  for (const m of xclient(display, 'xrandr', ['--listmonitors']).matchAll(/(\d+)\/\d+x(\d+)\/\d+\+(-?\d+)\+(-?\d+)\s+(\S+)\s*$/gm)) {
    out[m[5]] = `${m[1]}x${m[2]}+${m[3]}+${m[4]}`;
  }
  return out;
}

// Starts an X server whose -displayfd answer arrives on fd 3; ended by its PID when the test
// ends. Returns { display, pid }.
async function startServer(t, program, args, logFile) {
  const server = spawn(program, ['-displayfd', '3', '-noreset', '-nolisten', 'tcp', ...args],
    { stdio: ['ignore', 'ignore', 'pipe', 'pipe'] });
  t.after(() => server.kill('SIGTERM'));
  let number = '';
  let errors = '';
  server.stdio[3].on('data', (d) => (number += d));
  server.stderr.on('data', (d) => (errors = (errors + d).slice(-2000)));
  await waitFor(() => number.includes('\n') || server.exitCode !== null, { what: `${program} to start` });
  if (!number.includes('\n')) {
    const log = logFile && fs.existsSync(logFile) ? fs.readFileSync(logFile, 'utf8').slice(-2000) : '';
    throw new Error(`${program} did not start (exit ${server.exitCode ?? server.signalCode}) ${errors}${log}`);
  }
  return { display: `:${number.trim()}`, pid: server.pid };
}

// An Xvfb display of the test's own, like the rig's: one 1280x800 monitor.
export async function startXvfb(t) {
  return startServer(t, 'Xvfb', ['-screen', '0', '1280x800x24']);
}

// Starts Xorg with the dummy driver on a free display and places DUMMY0 (1280x800, primary) and
// DUMMY1 (1024x768) side by side. Ended by its PID when the test ends. Returns { display, pid }.
export async function startDummyDisplay(t) {
  const dir = tempFolder(t, 'vts-xorg-');
  fs.mkdirSync(path.join(dir, 'conf.d'));
  const log = path.join(dir, 'xorg.log');
  const { display, pid } = await startServer(t, 'Xorg', ['-config', path.join(ROOT, 'tests/rig/xorg-dummy.conf'),
    '-configdir', path.join(dir, 'conf.d'), '-logfile', log], log);
  for (const mode of ['1280x800', '1024x768', '800x600']) xclient(display, 'xrandr', ['--addmode', 'DUMMY1', mode]);
  xclient(display, 'xrandr', ['--output', 'DUMMY1', '--mode', '1024x768', '--right-of', 'DUMMY0']);
  await waitFor(() => Object.keys(xrandrMonitors(display)).length === 2, { what: 'two outputs' });
  return { display, pid };
}

// A copy of the rig's Wine prefix with its own wineserver, for programs on `display` (with the
// Linux variables of `extraEnv`). Resolves to run(program, args) -> { code, stdout, stderr },
// with run.prefix (the copy's folder, the test's own to change) and run.env (the environment
// Wine runs with). The server and the copy go when the test ends. Nothing here blocks the event
// loop, so an interrupt is handled at once. The preparation's steps and their output go to
// prepare.log beside the copy, and a failed step's error carries that log's tail.
export async function ownWinePrefix(t, display, extraEnv = {}) {
  const prefix = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'vts-prefix-')), 'prefix');
  const env = {
    ...process.env, DISPLAY: display, WINEPREFIX: prefix, WINEARCH: 'win64',
    WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=',
    // The update check reaches only this machine (nothing answers on port 9).
    VANTRI_UPDATE_URL: process.env.VANTRI_UPDATE_URL ?? 'http://127.0.0.1:9/version.json', ...extraEnv,
  };
  // Registered first: an interrupt during the steps below must not leave the copy behind.
  t.after(() => {
    try { execFileSync('wineserver', ['-k'], { env, stdio: 'ignore' }); } catch {}
    fs.rmSync(path.dirname(prefix), { recursive: true, force: true });
  });
  const log = path.join(path.dirname(prefix), 'prepare.log');
  await quietly('cp', ['-a', '--reflink=auto', path.join(WIN_BUILD, 'wineprefix'), prefix], env, log);
  // One server for all the test's programs (else each would start and stop its own), and Wine's
  // services started without the test's pipes, which they would otherwise hold open.
  await quietly('wineserver', ['-p'], env, log);
  await quietly('wine', ['cmd', '/c', 'exit'], env, log);
  const run = (program, args = []) => programResult(spawn('wine', [program, ...args], { env, stdio: ['ignore', 'pipe', 'pipe'] }));
  return Object.assign(run, { prefix, env });
}
