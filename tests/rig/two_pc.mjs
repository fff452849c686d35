// Two PCs in one test file's own network: two copies of the program under Wine, each with its
// own Wine prefix (and so its own data folder), X display and app window in Debian's Chromium,
// the signalling server, and coturn as the TURN relay whose secret the server's ICE lists carry.
//
// A test file starts one rig and shares it between its scenarios:
//
//   import { runInOwnNetwork } from '../../tests/rig/own_network.mjs';
//   import { startTwoPcRig } from '../../tests/rig/two_pc.mjs';
//   await runInOwnNetwork();
//   let rig;
//   before(async () => { rig = await startTwoPcRig(); });
//   after(() => rig?.stop());
//
// Each PC (rig.a, rig.b) is the program started as a user starts it (app window and tray), its
// page opened by the program itself through the browser stand-in and shim (browser_shim.mjs)
// and attached with playwright-core over the remote-debugging port: pc.page is that page.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn } from 'node:child_process';
import { afterEach } from 'node:test';
import { chromium } from 'playwright-core';
import { devToolsPortFile, installBrowserShim, runningChromium } from './browser_shim.mjs';
import { ownWinePrefix, startDummyDisplay, startXvfb } from './displays.mjs';
import { openLocalApi } from './local_api.mjs';
import {
  allowDirectPaths, blockAllPaths, blockDirectMedia, blockDirectPaths, blockedPackets, inOwnNetwork, killNamespaceProcesses, onNetworkExit, strayPackets,
} from './own_network.mjs';
import { startSignalServer } from './signal_process.mjs';
import { startTurnServer } from './turn_server.mjs';
import { EXE, ROOT, readJson, waitFor, winPath } from './wine.mjs';

// The IDs the two copies take unless a test gives others.
export const RIG_IDS = { a: '381204577', b: '562019384' };

// Chromium switches the rig adds to the program's own: the port the test attaches to (Chromium
// writes the one it took into DevToolsActivePort) and those a headless machine needs.
const RIG_SWITCHES = ['--remote-debugging-port=0', '--disable-gpu', '--password-store=basic', '--disable-component-update'];

const START_MS = 180000;
const SCREENSHOTS = path.join(ROOT, 'build/test-results/screenshots');

// The rigs of this file that run now. A scenario that fails prints what each PC's program
// logged last (the pages' connection lines among it), so that a failure in CI can be read
// without the run's folders, which are removed. Only a test file registers the hook: a
// benchmark's script starts the rig too, and a hook would make its run a test run, whose harness
// turns any error of the script into exit code 7 with its message cut.
const RUNNING = new Set();
if (/\.test\.mjs$/.test(process.argv[1] ?? '')) {
  afterEach((t) => {
    if (t.passed) return;
    for (const rig of RUNNING) {
      for (const pc of rig.pcs) process.stderr.write(`rig: after "${t.name}", PC ${pc.name}:${logTail(pc)}\n`);
    }
  });
}

// Starts the rig. Options:
//   monitors: 1 (Xvfb) or 2 (Xorg with the dummy driver: DUMMY0 1280x800 and DUMMY1 1024x768);
//   a, b: per PC { id, files (name -> text, put into the data folder first), args (the
//         program's), env (Linux variables for it), switches (more Chromium switches) };
//   signalEnv: VTS_SIGNAL_* settings of the signalling server.
// VTS_RIG_HOLD=1 in the environment prints where to watch the displays and keeps everything
// running at the end until the run is interrupted (Ctrl-C).
export async function startTwoPcRig({ monitors = 1, a = {}, b = {}, signalEnv = {} } = {}) {
  if (!inOwnNetwork()) throw new Error('the two-PC rig runs only inside the test file\'s own network: await runInOwnNetwork() first');
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-rig-'));
  const ends = [];
  const life = { after: (fn) => ends.push(fn) };
  life.after(() => fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5 }));
  // On an interrupt: everything of the namespace goes at once, then the folders.
  onNetworkExit(() => {
    killNamespaceProcesses();
    while (ends.length) {
      try {
        ends.pop()();
      } catch {}
    }
  });
  const stop = async () => {
    if (process.env.VTS_RIG_HOLD === '1') {
      process.stderr.write('rig: holding everything open; interrupt (Ctrl-C) to end it\n');
      await new Promise(() => {});
    }
    // One step at a time, so that an interrupt meanwhile finds the steps still to do.
    while (ends.length) {
      try {
        await ends.pop()();
      } catch (e) {
        process.stderr.write(`rig: clean-up step failed: ${e.message}\n`);
      }
    }
  };

  try {
    const turn = await startTurnServer(path.join(dir, 'turn'));
    life.after(() => turn.stop());
    const signal = await startSignalServer(path.join(dir, 'signal'), {
      VTS_SIGNAL_STUN_URLS: turn.stun,
      VTS_SIGNAL_TURN_URLS: turn.urls.join(','),
      VTS_SIGNAL_TURN_SECRET: turn.secret,
      ...signalEnv,
    });
    life.after(() => signal.stop());
    const [pcA, pcB] = await Promise.all([
      startPc(life, dir, 'a', { monitors, signal, id: RIG_IDS.a, ...a }),
      startPc(life, dir, 'b', { monitors, signal, id: RIG_IDS.b, ...b }),
    ]);
    if (process.env.VTS_RIG_HOLD === '1') {
      for (const pc of [pcA, pcB]) process.stderr.write(`rig: PC ${pc.name} (ID ${pc.id}) on display ${pc.display}, page ${pc.url}\n`);
    }
    const rig = {
      dir, turn, signal, a: pcA, b: pcB, pcs: [pcA, pcB], stop,
      blockDirectPaths, blockDirectMedia, blockAllPaths, allowDirectPaths, blockedPackets, strayPackets,
    };
    RUNNING.add(rig);
    life.after(() => RUNNING.delete(rig));
    return rig;
  } catch (e) {
    await stop();
    throw e;
  }
}

// One copy of the program with its display, prefix, browser shim and attached page.
async function startPc(life, rigDir, name, { monitors, signal, id, files = {}, args = [], env = {}, switches = [] }) {
  const dir = path.join(rigDir, name);
  const shimState = path.join(dir, 'browser');
  const rec = path.join(dir, 'rec');
  fs.mkdirSync(rec, { recursive: true });
  const { display } = monitors === 2 ? await startDummyDisplay(life) : await startXvfb(life);
  const wine = await ownWinePrefix(life, display, {
    // The rig's recording stand-ins replace PowerShell, schtasks and the web-address handler.
    WINEDLLOVERRIDES: 'mscoree,mshtml=;powershell.exe,schtasks.exe,winebrowser.exe=n',
    VTS_STANDIN_DIR: winPath(rec),
  });
  installBrowserShim(wine.prefix, shimState, [...RIG_SWITCHES, ...switches]);
  const exe = path.join(dir, 'VantriSupport.exe');
  fs.copyFileSync(EXE, exe);
  const dataDir = path.join(wine.prefix, 'drive_c', 'users', os.userInfo().username, 'AppData', 'Local', 'VantriSupport', 'data');
  fs.mkdirSync(dataDir, { recursive: true });
  for (const [file, text] of Object.entries(files)) fs.writeFileSync(path.join(dataDir, file), text);

  const out = fs.openSync(path.join(dir, 'program.out'), 'a');
  const program = spawn('wine', [exe, ...args], {
    env: {
      ...wine.env, VTS_PORT: '0', VTS_ID: id, VTS_SERVER: signal.url, VANTRI_UPDATE_URL: 'https://127.0.0.1:9/feed', ...env,
    },
    stdio: ['ignore', out, out],
  });
  fs.closeSync(out);
  const exited = new Promise((resolve) => program.on('exit', (code) => resolve(code)));

  const pc = {
    name, id, display, dir, exe, dataDir, prefix: wine.prefix, wine, exited,
    // The browser shim's records, one per start of the "browser" by the program.
    shimCalls: () => jsonLines(path.join(shimState, 'calls.jsonl')),
    log: () => readText(path.join(dataDir, 'vantrisupport.log')),
    history: () => jsonLines(path.join(dataDir, 'sesiones.jsonl')),
    estado: async () => (await pc.api.get('/api/estado')).json,
    screenshot: (label) => {
      fs.mkdirSync(SCREENSHOTS, { recursive: true });
      return pc.page.screenshot({ path: path.join(SCREENSHOTS, `${path.basename(process.argv[1], '.test.mjs')}-${name}-${label}.png`) });
    },
    pageErrors: [],
    // After the program started its browser again (it had closed or ended it): attaches to the
    // new one; pc.page and pc.browser are then its.
    attach: () => attachPage(pc),
  };
  // Registered before anything can fail, so that the browser goes with the rest.
  life.after(() => closeBrowser(pc));

  const instance = await explained(pc, waitFor(() => readJson(path.join(dataDir, 'instancia.json')) || program.exitCode !== null,
    { timeoutMs: START_MS, what: `PC ${name}: instancia.json` }));
  if (instance === true) throw new Error(`PC ${name}: the program ended (${program.exitCode})${startReport(pc)}`);
  pc.port = instance.port;
  pc.url = `http://127.0.0.1:${instance.port}/`;
  pc.api = await openLocalApi(instance.port);
  await explained(pc, attachPage(pc));
  return pc;
}

// A start step's failure with what the PC left behind, so that a failure in CI can be read
// without the run's folders (they are removed).
async function explained(pc, step) {
  try {
    return await step;
  } catch (e) {
    throw new Error(`${e.message}${startReport(pc)}`, { cause: e });
  }
}

// The tails of the program's output (Wine's own messages land there), its log, and the browser
// shim's records and Chromium's output.
function startReport(pc) {
  const shim = path.join(pc.dir, 'browser');
  return [
    fileTail('program output', path.join(pc.dir, 'program.out'), 2000),
    logTail(pc, 1500),
    fileTail('browser starts', path.join(shim, 'calls.jsonl'), 1500),
    fileTail('Chromium output', path.join(shim, 'chromium.log'), 1000),
  ].join('');
}

function logTail(pc, chars = 3000) {
  return fileTail('program log', path.join(pc.dataDir, 'vantrisupport.log'), chars);
}

function fileTail(label, file, chars) {
  const text = readText(file).trimEnd();
  return `\n--- ${label} (${file})${text ? `\n${text.slice(-chars)}` : ': empty'}`;
}

// Waits for the browser the program started last through the shim, attaches to it and finds
// the program's page in it.
async function attachPage(pc) {
  const first = await waitFor(() => pc.shimCalls().findLast((c) => c.started && c.pid !== pc.chromiumPid),
    { timeoutMs: START_MS, what: `PC ${pc.name}: the program to start its browser` });
  pc.profile = first.profile;
  pc.chromiumPid = first.pid;
  const portFile = devToolsPortFile(first.profile);
  const port = await waitFor(() => Number(readText(portFile).split('\n')[0]) || null,
    { timeoutMs: 60000, what: `PC ${pc.name}: Chromium's remote-debugging port` });
  pc.browser = await chromium.connectOverCDP(`http://127.0.0.1:${port}`);
  const context = pc.browser.contexts()[0];
  pc.page = await waitFor(() => context.pages().find((p) => p.url().startsWith(pc.url)),
    { timeoutMs: 60000, what: `PC ${pc.name}: the page ${pc.url}` });
  pc.page.on('pageerror', (e) => pc.pageErrors.push(e.message));
  await pc.page.waitForLoadState('load');
}

// Ends the real browser with the DevTools command Browser.close (disconnecting alone would
// leave it running), and waits until it has gone; a browser that stays is killed.
export async function closeBrowser(pc) {
  if (pc.browser) {
    try {
      const session = await pc.browser.newBrowserCDPSession();
      await session.send('Browser.close').catch(() => {});
    } catch {}
    pc.browser = null;
  }
  if (!pc.profile) return;
  try {
    await waitFor(() => !runningChromium(pc.profile), { timeoutMs: 10000, what: 'Chromium to end' });
  } catch {
    const pid = runningChromium(pc.profile);
    if (pid) process.kill(pid, 'SIGKILL');
  }
}

function readText(file) {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return '';
  }
}

function jsonLines(file) {
  return readText(file).split('\n').filter(Boolean).map((l) => JSON.parse(l));
}
