#!/usr/bin/env node
// The app window's browser under Wine: Debian's Chromium, started in place of a Windows browser.
//
// Wine lists neither a Linux process nor its windows to a Windows program, so the program could
// not find, show, close or end a Linux browser. `install` therefore puts two things where the
// program looks for Microsoft Edge in a Wine prefix: msedge.exe, a Windows stand-in
// (tests/standins/browser_proxy.cpp) whose process and out-of-sight window the program finds,
// shows, closes and ends as it would the browser's; and a small script that the stand-in starts
// (Wine runs a Linux executable that CreateProcessW names) with the program's own arguments (app
// mode, window size, profile folder, automatic capture source...). The script hands them to
// `browser`, which starts Chromium headed on the program's display (DISPLAY passes through Wine)
// with the profile folder turned into its Linux path, plus the switches a Linux run needs
// (--no-sandbox as root) and those given at install (a remote-debugging port for tests).
//
// `browser` then stays as long as the stand-in's process lives (Wine gives a Linux program no
// pipe of a Windows one, so it looks at the process) and ends the real browser (SIGTERM) once it
// has gone: closed (WM_CLOSE leaves "vts-window-closed" in the profile folder) or ended.
//
//   node browser_shim.mjs install <wine prefix> <state folder> [chromium switch...]
//   node browser_shim.mjs browser <state folder> <switches as JSON> -- <program's arguments>
//
// The state folder gets calls.jsonl, one JSON line per start ({time, args, profile, started,
// pid, standIn: the Linux PID of the stand-in watched, null when none}) and per end ({time,
// ended: "close" or "kill", pid}: the program closed the window or ended the process), the PID of every Chromium in chromium.pids (what tools/run ends),
// Chromium's output in chromium.log and Chromium's HOME.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { WIN_BUILD, winPath } from './wine.mjs';

export const CHROMIUM = process.env.VTS_CHROMIUM || '/usr/bin/chromium';
const SELF = fileURLToPath(import.meta.url);
const PROXY = path.join(WIN_BUILD, 'standins', 'vts-browser-proxy.exe');

// Where the program finds Microsoft Edge first under a 64-bit prefix.
export function shimPath(prefix) {
  return path.join(prefix, 'drive_c', 'Program Files (x86)', 'Microsoft', 'Edge', 'Application', 'msedge.exe');
}

// The file Chromium writes into its profile with the remote-debugging port it took.
export function devToolsPortFile(profile) {
  return path.join(profile, 'DevToolsActivePort');
}

const PID_FILE = 'vts-shim.pid';

function quote(text) {
  return `'${String(text).replaceAll("'", `'\\''`)}'`;
}

export function installBrowserShim(prefix, stateDir, switches = []) {
  const target = shimPath(prefix);
  const folder = path.dirname(target);
  fs.mkdirSync(folder, { recursive: true });
  fs.mkdirSync(stateDir, { recursive: true });
  const script = path.join(folder, 'vts-chromium');
  fs.writeFileSync(script, [
    '#!/bin/sh',
    '# Vantri Support: the app window opens in Debian\'s Chromium (tests/rig/browser_shim.mjs).',
    `exec ${quote(process.execPath)} ${quote(SELF)} browser ${quote(path.resolve(stateDir))} ${quote(JSON.stringify(switches))} -- "$@"`,
    '',
  ].join('\n'), { mode: 0o755 });
  fs.copyFileSync(PROXY, target);
  fs.writeFileSync(path.join(folder, 'browser-shim.txt'), winPath(script));
  return target;
}

// A Windows path as the Linux path of the same file, through the prefix's drive links
// (Z: is the Linux root, C: its drive_c).
export function linuxPath(windowsPath, prefix) {
  const m = /^([A-Za-z]):[\\/]?(.*)$/.exec(windowsPath);
  if (!m) return windowsPath;
  const rest = m[2].replaceAll('\\', '/');
  return path.join(prefix, 'dosdevices', `${m[1].toLowerCase()}:`, rest);
}

// The program's arguments with the profile folder made a Linux path; the profile itself.
export function chromiumArguments(args, prefix) {
  let profile = null;
  const out = args.map((arg) => {
    const m = /^--user-data-dir=(.*)$/.exec(arg);
    if (!m) return arg;
    profile = linuxPath(m[1].replace(/^"|"$/g, ''), prefix);
    return `--user-data-dir=${profile}`;
  });
  return { args: out, profile };
}

// The PID of the Chromium this shim started for the profile, while it still runs.
export function runningChromium(profile) {
  if (!profile) return null;
  let pid;
  try {
    pid = Number(fs.readFileSync(path.join(profile, PID_FILE), 'utf8'));
  } catch {
    return null;
  }
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    if (/^\d+ \(.*\) Z/.test(stat)) return null;
    const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
    return cmdline.includes(`--user-data-dir=${profile}`) ? pid : null;
  } catch {
    return null;
  }
}

// Ends a Chromium and waits (up to 10 s) until it has gone.
async function endChromium(pid, profile) {
  try {
    process.kill(pid, 'SIGTERM');
  } catch {}
  for (let i = 0; i < 100 && runningChromium(profile) === pid; i++) await new Promise((r) => setTimeout(r, 100));
  if (runningChromium(profile) === pid) process.kill(pid, 'SIGKILL');
}

function record(stateDir, entry) {
  fs.appendFileSync(path.join(stateDir, 'calls.jsonl'), JSON.stringify({ time: new Date().toISOString(), ...entry }) + '\n');
}

function startChromium(stateDir, switches, args, profile) {
  if (profile) {
    fs.mkdirSync(profile, { recursive: true });
    fs.rmSync(devToolsPortFile(profile), { force: true });
  }
  const home = path.join(stateDir, 'home');
  fs.mkdirSync(home, { recursive: true });
  const log = fs.openSync(path.join(stateDir, 'chromium.log'), 'a');
  const root = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
  const child = spawn(CHROMIUM, [...args, ...root, ...switches], { detached: true, stdio: ['ignore', log, log], env: { ...process.env, HOME: home } });
  child.unref();
  if (profile) fs.writeFileSync(path.join(profile, PID_FILE), String(child.pid));
  fs.appendFileSync(path.join(stateDir, 'chromium.pids'), `${child.pid}\n`);
  return child.pid;
}

// The Wine prefix a process runs in, by the rule Wine itself follows: WINEPREFIX, else ~/.wine.
function winePrefixOf(env) {
  return path.resolve(env.WINEPREFIX || path.join(env.HOME || '/root', '.wine'));
}

// The Linux environment of a process: { NAME: value }; null when it cannot be read.
export function environmentOf(pid) {
  try {
    return Object.fromEntries(fs.readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0').filter((e) => e.includes('='))
      .map((e) => [e.slice(0, e.indexOf('=')), e.slice(e.indexOf('=') + 1)]));
  } catch {
    return null;
  }
}

// The Linux PID of the stand-in that started this shim: the newest live process of this shim's
// Wine prefix whose command line is the stand-in's (msedge.exe) with the same profile folder;
// null when there is none. The prefix matters: two PCs of the two-PC rig share one process list,
// and their stand-ins carry the same Windows profile path (each in its own prefix).
function standIn(programArgs, prefix) {
  const profileArg = programArgs.find((a) => a.startsWith('--user-data-dir='));
  if (!profileArg) return null;
  let newest = null;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map(Number)) {
    let line;
    let started;
    try {
      line = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ').trim();
      started = Number(fs.readFileSync(`/proc/${pid}/stat`, 'utf8').replace(/^.*\) /s, '').split(' ')[19]);
    } catch {
      continue;
    }
    if (!/^\S.*\\msedge\.exe /i.test(line) || !(line.includes(`${profileArg} `) || line.endsWith(profileArg))) continue;
    const env = environmentOf(pid);
    if (!env || winePrefixOf(env) !== prefix || !alive(pid)) continue;
    if (!newest || started >= newest.started) newest = { pid, started };
  }
  return newest && newest.pid;
}

function alive(pid) {
  try {
    return !/^\d+ \(.*\) Z/.test(fs.readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch {
    return false;
  }
}

async function runBrowser(stateDir, switches, programArgs) {
  const prefix = winePrefixOf(process.env);
  const { args, profile } = chromiumArguments(programArgs, prefix);
  const proxy = standIn(programArgs, prefix);
  const running = runningChromium(profile);
  // The stand-in starts a browser only when the program found none running: one left over is
  // ended. Started by hand, the one that runs stays and no second page opens.
  if (running && !proxy) {
    record(stateDir, { args: programArgs, profile, started: false, pid: running });
    return;
  }
  if (running) await endChromium(running, profile);
  const pid = startChromium(stateDir, switches, args, profile);
  record(stateDir, { args: programArgs, profile, started: true, pid, standIn: proxy });
  if (!proxy) return;
  while (alive(proxy)) await new Promise((r) => setTimeout(r, 250));
  const marker = path.join(profile, 'vts-window-closed');
  const closed = fs.existsSync(marker);
  fs.rmSync(marker, { force: true });
  record(stateDir, { ended: closed ? 'close' : 'kill', pid });
  if (runningChromium(profile) === pid) await endChromium(pid, profile);
}

if (process.argv[1] === SELF) {
  const [mode, ...rest] = process.argv.slice(2);
  if (mode === 'install' && rest.length >= 2) {
    process.stdout.write(installBrowserShim(rest[0], rest[1], rest.slice(2)) + '\n');
  } else if (mode === 'browser' && rest[2] === '--') {
    await runBrowser(rest[0], JSON.parse(rest[1]), rest.slice(3));
  } else {
    process.stderr.write('usage: browser_shim.mjs install <prefix> <state folder> [switch...]\n'
      + '       browser_shim.mjs browser <state folder> <switches JSON> -- <arguments>\n');
    process.exit(2);
  }
}
