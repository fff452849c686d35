// The installer mode end to end under Wine: a running copy of this version in an install folder
// of the test's own is replaced through "--apply-update" by a package of the next version made
// with the release tool (from the test build of the next version that the in-app update uses);
// and a run that cannot move a file rolls back and starts this version again. The program that
// starts afterwards reads the installer's result file and reports it.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { EXE, WIN_BUILD, readJson, startWindows, tempFolder, waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';
import { makeKeyPair, makeRelease } from '../../../tools/release/release.mjs';
import { APP_VERSION, NEW_EXE, NEW_VERSION } from '../../../app/src/update/update_rig.mjs';

const HOLD = path.join(WIN_BUILD, 'standins/vts-hold.exe');
// The data folder beside the program (LOCALAPPDATA not set), where the installer leaves its log
// and result file.
const WIN_ENV = { LOCALAPPDATA: '' };

// An install folder with this version, its data folder and the installer's notes, and the
// program running from it on a free port.
async function runningOldVersion(t) {
  const root = tempFolder(t, 'vts-apply-');
  const install = path.join(root, 'VantriSupport');
  fs.mkdirSync(path.join(install, 'data'), { recursive: true });
  fs.copyFileSync(EXE, path.join(install, 'VantriSupport.exe'));
  fs.writeFileSync(path.join(install, 'version.txt'), APP_VERSION);
  fs.writeFileSync(path.join(install, 'notas_para_orvel.md'), 'the installer\'s notes');
  const env = { VTS_PORT: '0' };
  startWindows(path.join(install, 'VantriSupport.exe'), ['--no-window', '--no-tray'], { winEnv: WIN_ENV, env, timeoutMs: 300000 });
  const instance = await waitFor(() => readJson(path.join(install, 'data/instancia.json')), { timeoutMs: 120000, what: 'this version running' });
  const api = await openLocalApi(instance.port);
  assert.equal((await api.get('/api/version')).json.version, APP_VERSION);
  return { root, install, instance, api, env };
}

// The package of the next version made by the release tool with a key pair of the test's own;
// it carries notes of its own, which must not replace the install folder's.
function packageOfNextVersion(root) {
  const keyFile = path.join(root, 'signing.pem');
  makeKeyPair(keyFile);
  const files = path.join(root, 'files');
  fs.mkdirSync(files);
  fs.copyFileSync(NEW_EXE, path.join(files, 'VantriSupport.exe'));
  fs.writeFileSync(path.join(files, 'version.txt'), NEW_VERSION);
  fs.writeFileSync(path.join(files, 'notas_para_orvel.md'), 'the package\'s notes');
  return makeRelease({
    version: NEW_VERSION, inputs: [files], baseUrl: 'http://127.0.0.1/', keyFile, outDir: path.join(root, 'release'),
  }).packagePath;
}

// Starts the installer as an update launcher would: the next version's program from a folder of
// its own, told the package, the install folder and the old process. Resolves to its exit code.
function startInstaller(old, packagePath) {
  const launcher = path.join(old.root, 'launcher');
  fs.mkdirSync(launcher);
  fs.copyFileSync(NEW_EXE, path.join(launcher, 'VantriSupport.exe'));
  const { child } = startWindows(path.join(launcher, 'VantriSupport.exe'), [
    '--apply-update', winPath(packagePath), winPath(old.install), String(old.instance.pid),
    '--version', NEW_VERSION, '--from-version', APP_VERSION, '--quiet',
  ], { winEnv: WIN_ENV, env: old.env, timeoutMs: 180000 });
  // Its end, not the end of its output: under Wine the program it starts again holds that open.
  return new Promise((resolve) => child.on('exit', (code) => resolve(code)));
}

// The installer's log lines without their time.
function installerLog(install) {
  const log = path.join(install, 'data/actualizacion/actualizacion.log');
  return fs.existsSync(log) ? fs.readFileSync(log, 'utf8').split('\n').filter(Boolean).map((l) => l.slice(20)) : [];
}

// The installer has started and waits for the old process: it has logged its first line and
// moved nothing. Then the old process is told to quit.
async function quitWhileTheInstallerWaits(old) {
  await waitFor(() => installerLog(old.install).length > 0, { timeoutMs: 120000, what: 'the installer to start' });
  assert.deepEqual(installerLog(old.install), [`Instalando v${NEW_VERSION} sobre v${APP_VERSION} en ${winPath(old.install)}`]);
  assert.equal(fs.readFileSync(path.join(old.install, 'version.txt'), 'utf8'), APP_VERSION);
  assert.equal((await old.api.post('/api/salir')).json.ok, true);
}

// The program started again from the install folder, once it answers: its version and the
// update status it reports.
async function startedAgain(old) {
  const instance = await waitFor(() => {
    const i = readJson(path.join(old.install, 'data/instancia.json'));
    return i && i.pid !== old.instance.pid && i;
  }, { timeoutMs: 120000, what: 'the program started again' });
  const api = await openLocalApi(instance.port);
  return { version: (await api.get('/api/version')).json.version, update: (await api.get('/api/update')).json };
}

function programLog(install) {
  return fs.readFileSync(path.join(install, 'data/vantrisupport.log'), 'utf8');
}

test('a running copy is replaced by the package of the next version, which starts and reports the install', async (t) => {
  const old = await runningOldVersion(t);
  const installer = startInstaller(old, packageOfNextVersion(old.root));
  await quitWhileTheInstallerWaits(old);
  assert.equal(await installer, 0);

  assert.deepEqual(installerLog(old.install).slice(1), [
    'Listo: instalación limpia, 3 archivo(s); se quitaron 2 elemento(s) de la versión anterior.',
  ]);
  const again = await startedAgain(old);
  assert.equal(again.version, NEW_VERSION);
  assert.deepEqual(Object.keys(again.update.result), ['ok', 'version', 'from', 'time', 'files', 'clean']);
  assert.deepEqual({ ...again.update.result, time: 0 }, { ok: true, version: NEW_VERSION, from: APP_VERSION, time: 0, files: 3, clean: true });
  assert.ok(programLog(old.install).includes(`[ACTUALIZAR] Instalada la v${NEW_VERSION} (antes v${APP_VERSION})\n`));

  assert.ok(fs.readFileSync(path.join(old.install, 'VantriSupport.exe')).equals(fs.readFileSync(NEW_EXE)), 'the new build is in place');
  assert.equal(fs.readFileSync(path.join(old.install, 'version.txt'), 'utf8'), NEW_VERSION);
  assert.equal(fs.readFileSync(path.join(old.install, 'notas_para_orvel.md'), 'utf8'), 'the installer\'s notes');
  // The result was read once and removed; neither the backup nor the extracted package is left.
  assert.deepEqual(fs.readdirSync(path.join(old.install, 'data/actualizacion')).filter((n) => n !== 'estado.json').sort(), ['actualizacion.log']);
  assert.deepEqual(fs.readdirSync(old.install).sort(), ['VantriSupport.exe', 'data', 'notas_para_orvel.md', 'version.txt']);
});

test('a file held open through every attempt: the run rolls back and this version starts again', async (t) => {
  const old = await runningOldVersion(t);
  const packagePath = packageOfNextVersion(old.root);
  const hold = startWindows(HOLD, ['120000', winPath(path.join(old.install, 'version.txt'))], { timeoutMs: 180000 });
  t.after(() => hold.child.kill('SIGKILL'));
  let held = false;
  hold.child.stdout.on('data', (d) => (held ||= String(d).includes('held')));
  await waitFor(() => held || hold.child.exitCode !== null, { what: 'the file held' });
  assert.ok(held, 'vts-hold could not open the file');

  const installer = startInstaller(old, packagePath);
  await quitWhileTheInstallerWaits(old);
  assert.equal(await installer, 0);
  hold.child.kill('SIGKILL');

  const log = installerLog(old.install);
  assert.equal(log.length, 3, log.join('\n'));
  assert.match(log[1], /^No se pudo mover version\.txt: .* \(os error 32\)$/);
  assert.match(log[2], /^ERROR: .* \(os error 32\)\. Restaurando la versión anterior…$/);
  const again = await startedAgain(old);
  assert.equal(again.version, APP_VERSION);
  assert.deepEqual(Object.keys(again.update.result), ['ok', 'version', 'from', 'time', 'error']);
  assert.equal(again.update.result.ok, false);
  assert.equal(`ERROR: ${again.update.result.error}. Restaurando la versión anterior…`, log[2]);
  assert.ok(programLog(old.install).includes(`[ACTUALIZAR] La instalación falló y se regresó todo: ${again.update.result.error}\n`));

  assert.ok(fs.readFileSync(path.join(old.install, 'VantriSupport.exe')).equals(fs.readFileSync(EXE)), 'this build is back in place');
  assert.equal(fs.readFileSync(path.join(old.install, 'version.txt'), 'utf8'), APP_VERSION);
  assert.deepEqual(fs.readdirSync(old.install).sort(), ['VantriSupport.exe', 'data', 'notas_para_orvel.md', 'version.txt']);
  // The backup folder stays after a rollback; nothing was left in it.
  assert.deepEqual(fs.readdirSync(path.join(old.install, 'data/actualizacion/respaldo')), []);
});
