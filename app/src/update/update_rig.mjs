// The in-app update under Wine, for its end-to-end test and its benchmark: a local server for
// the feed and the package, a release of the next version signed with a key pair made for the
// run, and the old build started in a folder of its own with that key beside it. The test
// builds carry no built-in key, so they trust the key file (clave_actualizaciones.pub).
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';
import { APP_VERSION } from '../../../tests/rig/app_version.mjs';
import { WIN_BUILD, killProcessesUnder, readJson, startWindows, waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { makeKeyPair, makeRelease } from '../../../tools/release/release.mjs';

export const OLD_EXE = path.join(WIN_BUILD, 'update-test', 'old', 'VantriSupport.exe');
export const NEW_EXE = path.join(WIN_BUILD, 'update-test', 'new', 'VantriSupport.exe');
export const NEW_VERSION = APP_VERSION.replace(/\d+$/, (patch) => String(Number(patch) + 1));
export { APP_VERSION };

// The feed and the package of a release of NEW_VERSION made of `inputs`, on 127.0.0.1. A test
// may publish another release (publish()), hold the package back (hold()) or answer other bytes
// in its place (packageBody).
export async function startUpdateServer(inputs = [NEW_EXE]) {
  const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-update-release-'));
  const site = { packageRequests: 0, gate: null, packageBody: null };
  const server = http.createServer(async (req, res) => {
    if (req.url === '/version.json') {
      res.end(fs.readFileSync(site.release.feedPath));
    } else if (req.url === `/${path.basename(site.release.packagePath)}`) {
      site.packageRequests++;
      if (site.gate) await site.gate;
      res.end(site.packageBody ?? fs.readFileSync(site.release.packagePath));
    } else {
      res.statusCode = 404;
      res.end('no');
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  const port = server.address().port;
  const keyFile = path.join(work, 'signing.pem');
  site.publicKeyHex = makeKeyPair(keyFile);
  let releases = 0;
  // Puts a release of `version` made of `files`, with the notes `changes`, on the feed in place
  // of the one there.
  site.publish = ({ version = NEW_VERSION, files = inputs, changes = [{ version, date: '2025-02-01', md: 'Arreglos' }] } = {}) => {
    site.release = makeRelease({
      version, inputs: files, baseUrl: `http://127.0.0.1:${port}/`, keyFile,
      outDir: path.join(work, `release-${++releases}`), date: '2025-02-01', changes,
    });
  };
  site.publish();
  site.feedUrl = `http://127.0.0.1:${port}/version.json`;
  // Holds the package's answer until the returned function is called.
  site.hold = () => {
    let open;
    site.gate = new Promise((resolve) => (open = resolve));
    return () => {
      site.gate = null;
      open();
    };
  };
  site.close = () => {
    server.close();
    fs.rmSync(work, { recursive: true, force: true });
  };
  return site;
}

// The old build in a folder of its own with the run's key beside it, its data under
// <dir>/local, the browser stand-in as Edge there (the new version opens its app window).
// `cleanup` receives the function that ends its processes and removes the folder; `env` adds to
// its environment (VTS_PORT: a port of the test's choosing, which the new version takes too).
// The copy starts as one that checked the feed a moment ago (its `checkedAt`, seconds since
// 1970), so every check it makes is the caller's: its own check, 8 s after a start with no check
// in a day, would come at a moment that depends on the machine's load.
export async function startOldVersion(site, cleanup, env = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-update-'));
  cleanup(() => {
    killProcessesUnder(dir);
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 5 });
  });
  const exe = path.join(dir, 'VantriSupport.exe');
  fs.copyFileSync(OLD_EXE, exe);
  fs.writeFileSync(path.join(dir, 'clave_actualizaciones.pub'), site.publicKeyHex + '\n');
  const edge = path.join(dir, 'local', 'Microsoft', 'Edge', 'Application', 'msedge.exe');
  fs.mkdirSync(path.dirname(edge), { recursive: true });
  fs.copyFileSync(path.join(WIN_BUILD, 'standins', 'vts-browser.exe'), edge);
  fs.mkdirSync(path.join(dir, 'none'));
  const none = winPath(path.join(dir, 'none'));
  const winEnv = { LOCALAPPDATA: winPath(path.join(dir, 'local')), ProgramFiles: none, 'ProgramFiles(x86)': none };
  const dataDir = path.join(dir, 'local', 'VantriSupport', 'data');
  const updates = path.join(dataDir, 'actualizacion');
  const checkedAt = Date.now() / 1000;
  fs.mkdirSync(updates, { recursive: true });
  fs.writeFileSync(path.join(updates, 'estado.json'), JSON.stringify({ last_check: checkedAt }));
  const run = startWindows(exe, ['--no-tray'], { winEnv, env: { VTS_PORT: '0', VANTRI_UPDATE_URL: site.feedUrl, ...env }, timeoutMs: 300000 });
  const exited = new Promise((resolve) => run.child.on('exit', (code) => resolve(code)));
  const instance = await waitFor(() => readJson(path.join(dataDir, 'instancia.json')), { what: 'instancia.json', timeoutMs: 60000 });
  return {
    dir, exe, dataDir, instance, exited, checkedAt, updates,
    log: () => fs.readFileSync(path.join(dataDir, 'vantrisupport.log'), 'utf8'),
    api: await openLocalApi(instance.port),
  };
}

export async function updateStatus(api) {
  return (await api.get('/api/update')).json;
}

// The new version's instancia.json, once the new process has written it.
export async function newInstance(copy) {
  return waitFor(() => {
    const i = readJson(path.join(copy.dataDir, 'instancia.json'));
    return i && i.version === NEW_VERSION && i;
  }, { what: 'the new version\'s instancia.json', timeoutMs: 60000, intervalMs: 10 });
}
