// Helpers for Node tests that run the Windows program under the rig's Wine prefix.
// The rig (tests/rig/wine-up) must be up: it writes build/windows/rig.env with the display.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const WIN_BUILD = process.env.VTS_WIN_BUILD || path.join(ROOT, 'build/windows');
export const EXE = path.join(WIN_BUILD, 'VantriSupport.exe');
export const LAUNCHER = path.join(WIN_BUILD, 'standins/vts-launch.exe');
const WINE_RUN = path.join(ROOT, 'tests/rig/wine-run');

// A Linux path as Wine sees it (drive Z: is the Linux root).
export function winPath(linuxPath) {
  return 'Z:' + path.resolve(linuxPath).replaceAll('/', '\\');
}

// A fresh folder on Linux, removed when the test ends, after ending any program that runs from
// it (a program still writing there would keep the folder from being removed).
export function tempFolder(t, prefix = 'vts-') {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  t.after(() => {
    killProcessesUnder(dir);
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
  });
  return dir;
}

// Copies the program into its own folder (so its `data` folder beside it is the test's own).
export function copyProgram(folder) {
  const exe = path.join(folder, 'VantriSupport.exe');
  fs.copyFileSync(EXE, exe);
  return exe;
}

// How long the output of a Windows program that has ended is still read while something else
// holds it open (see programResult).
const OUTPUT_GRACE_MS = 2000;

// Resolves to { code, stdout, stderr } of a `wine` child run with its output piped. Wine starts
// its desktop process (explorer.exe) on demand, from whichever program first needs the desktop
// (a window, a message box, a search among windows), and that process inherits the program's
// output and outlives it: waiting for the output to close would then wait for good. So the
// result is taken when the output closes, or OUTPUT_GRACE_MS after the program's exit,
// whichever comes first.
export function programResult(child) {
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => (stdout += d));
  child.stderr.on('data', (d) => (stderr += d));
  return new Promise((resolve) => {
    let grace = null;
    let ended = false;
    const finish = (code) => {
      if (ended) return;
      ended = true;
      clearTimeout(grace);
      child.stdout.destroy();
      child.stderr.destroy();
      resolve({ code, stdout, stderr });
    };
    child.on('exit', (code) => {
      grace = setTimeout(() => finish(code), OUTPUT_GRACE_MS);
    });
    child.on('close', finish);
  });
}

// Starts a Windows program. With `winEnv`, it goes through the launcher, which sets those
// variables on the Windows side (Wine overrides LOCALAPPDATA, TEMP, TMP, COMPUTERNAME).
// Returns { child, done } where done resolves to { code, stdout, stderr }.
export function startWindows(program, args = [], { winEnv = null, env = {}, timeoutMs = 60000 } = {}) {
  let argv = [program, ...args];
  if (winEnv) {
    const envArgs = Object.entries(winEnv).flatMap(([k, v]) => ['--env', `${k}=${v}`]);
    argv = [LAUNCHER, ...envArgs, '--', winPath(program), ...args];
  }
  const child = spawn(WINE_RUN, argv, { env: { ...process.env, ...env }, stdio: ['ignore', 'pipe', 'pipe'] });
  const timer = setTimeout(() => child.kill('SIGKILL'), timeoutMs);
  const done = programResult(child).finally(() => clearTimeout(timer));
  return { child, done };
}

export async function runWindows(program, args = [], options = {}) {
  return startWindows(program, args, options).done;
}

// [pid, command line in lower case, arguments joined by spaces] of every Linux process now
// running; a process that ends while it is read is left out. A Wine process shows its Windows
// command line.
export function commandLines() {
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      found.push([Number(pid), fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ').toLowerCase()]);
    } catch {}
  }
  return found;
}

// Ends every Windows process whose command line mentions the folder (programs copied there by
// copyProgram). Wine runs each Windows process as a Linux process of its own. The scan is
// repeated until it finds nothing, so a process that was still being started, or whose command
// line was being rewritten by Wine during one scan, is caught by the next.
export function killProcessesUnder(folder) {
  const needle = winPath(folder).toLowerCase();
  const linuxNeedle = path.resolve(folder).toLowerCase();
  const pause = new Int32Array(new SharedArrayBuffer(4));
  for (let round = 0, quiet = 0; round < 30 && quiet < 2; round++) {
    let found = 0;
    for (const [pid, cmdline] of commandLines()) {
      if (pid !== process.pid && (cmdline.includes(needle) || cmdline.includes(linuxNeedle))) {
        found++;
        try {
          process.kill(pid, 'SIGKILL');
        } catch {}
      }
    }
    quiet = found ? 0 : quiet + 1;
    Atomics.wait(pause, 0, 0, 100);
  }
}

// Polls until fn() returns a truthy value, or throws after timeoutMs.
export async function waitFor(fn, { timeoutMs = 20000, intervalMs = 100, what = 'condition' } = {}) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, intervalMs));
  }
}

// Starts a copy of the program in a fresh folder of its own (so its data folder is the `data`
// folder beside it) with VTS_PORT set to `port` (0: any free port) and the Linux variables of
// `env`, and waits until it has written instancia.json. `files` (name to text) are put into the
// data folder before it starts. Resolves to
// { dir, exe, dataDir, port, instance, child, done, stop }; stop() ends the program and removes
// the folder.
export async function startProgram({ port = 0, args = ['--no-window', '--no-tray'], env = {}, files = {}, timeoutMs = 300000 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-prog-'));
  const exe = copyProgram(dir);
  const dataDir = path.join(dir, 'data');
  fs.mkdirSync(dataDir, { recursive: true });
  for (const [name, text] of Object.entries(files)) fs.writeFileSync(path.join(dataDir, name), text);
  const run = startWindows(exe, args, { winEnv: { LOCALAPPDATA: '' }, env: { ...env, VTS_PORT: String(port) }, timeoutMs });
  const stop = () => {
    killProcessesUnder(dir);
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
  };
  try {
    const instance = await waitFor(() => readJson(path.join(dataDir, 'instancia.json')), { what: 'instancia.json' });
    return { dir, exe, dataDir, port: instance.port, instance, ...run, stop };
  } catch (e) {
    stop();
    throw e;
  }
}

// A JSON file's content, or null while it is missing or incomplete.
export function readJson(file) {
  try {
    return JSON.parse(fs.readFileSync(file, 'utf8'));
  } catch {
    return null;
  }
}
