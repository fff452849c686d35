#!/usr/bin/env node
// The app window's browser under Wine: Debian's Chromium, started in place of a Windows browser.
//
// Wine runs a Linux executable that CreateProcessW names (any file name, with its run bit), with
// the arguments intact. `install` puts a small script at the place where the program looks for
// Microsoft Edge in a Wine prefix; the program then starts it with its own arguments (app mode,
// window size, profile folder, automatic capture source...), and the script hands them to
// `browser`, which starts Chromium headed on the program's display (DISPLAY passes through Wine)
// with the profile folder turned into its Linux path, plus the switches a Linux run needs
// (--no-sandbox as root) and those given at install (a remote-debugging port for tests).
//
//   node browser_shim.mjs install <wine prefix> <state folder> [chromium switch...]
//   node browser_shim.mjs browser <state folder> <switches as JSON> -- <program's arguments>
//
// The state folder gets one JSON line per start in calls.jsonl ({args, profile, started, pid}),
// the PID of every Chromium started in chromium.pids (what tools/run ends), Chromium's output in
// chromium.log and Chromium's HOME. The program cannot see a Linux
// process or its windows (Wine lists neither), so it takes the browser for closed and starts it
// again when it wants the window shown: a start for a profile whose Chromium still runs is
// recorded (started false) and does nothing else, rather than opening a second page.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

export const CHROMIUM = process.env.VTS_CHROMIUM || '/usr/bin/chromium';
const SELF = fileURLToPath(import.meta.url);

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
  fs.mkdirSync(path.dirname(target), { recursive: true });
  fs.mkdirSync(stateDir, { recursive: true });
  const script = [
    '#!/bin/sh',
    '# Vantri Support: the app window opens in Debian\'s Chromium (tests/rig/browser_shim.mjs).',
    `exec ${quote(process.execPath)} ${quote(SELF)} browser ${quote(path.resolve(stateDir))} ${quote(JSON.stringify(switches))} -- "$@"`,
    '',
  ].join('\n');
  fs.writeFileSync(target, script, { mode: 0o755 });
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

function runBrowser(stateDir, switches, programArgs) {
  const prefix = process.env.WINEPREFIX || path.join(process.env.HOME || '/root', '.wine');
  const { args, profile } = chromiumArguments(programArgs, prefix);
  const record = { time: new Date().toISOString(), args: programArgs, profile, started: false, pid: null };
  const running = runningChromium(profile);
  if (running) {
    record.pid = running;
  } else {
    if (profile) {
      fs.mkdirSync(profile, { recursive: true });
      fs.rmSync(devToolsPortFile(profile), { force: true });
    }
    const home = path.join(stateDir, 'home');
    fs.mkdirSync(home, { recursive: true });
    const log = fs.openSync(path.join(stateDir, 'chromium.log'), 'a');
    const root = process.getuid?.() === 0 ? ['--no-sandbox'] : [];
    const child = spawn(CHROMIUM, [...args, ...root, ...switches], {
      detached: true,
      stdio: ['ignore', log, log],
      env: { ...process.env, HOME: home },
    });
    child.unref();
    record.started = true;
    record.pid = child.pid;
    if (profile) fs.writeFileSync(path.join(profile, PID_FILE), String(child.pid));
    fs.appendFileSync(path.join(stateDir, 'chromium.pids'), `${child.pid}\n`);
  }
  fs.appendFileSync(path.join(stateDir, 'calls.jsonl'), JSON.stringify(record) + '\n');
}

if (process.argv[1] === SELF) {
  const [mode, ...rest] = process.argv.slice(2);
  if (mode === 'install' && rest.length >= 2) {
    process.stdout.write(installBrowserShim(rest[0], rest[1], rest.slice(2)) + '\n');
  } else if (mode === 'browser' && rest[2] === '--') {
    runBrowser(rest[0], JSON.parse(rest[1]), rest.slice(3));
  } else {
    process.stderr.write('usage: browser_shim.mjs install <prefix> <state folder> [switch...]\n'
      + '       browser_shim.mjs browser <state folder> <switches JSON> -- <arguments>\n');
    process.exit(2);
  }
}
