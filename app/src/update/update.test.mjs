// The in-app update end to end under Wine: a build of this version updates itself to a build
// of the next one, published with the release tool on a local server (plain HTTP on 127.0.0.1,
// named by VANTRI_UPDATE_URL) and signed with a key pair made for the run.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';
import { waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { APP_VERSION, NEW_EXE, NEW_VERSION, OLD_EXE, newInstance, startOldVersion, startUpdateServer, updateStatus } from './update_rig.mjs';

let site;
before(async () => (site = await startUpdateServer()));
after(() => site.close());

async function checkAndSeeTheOffer(copy) {
  assert.equal((await copy.api.post('/api/update', { action: 'check' })).status, 200);
  const offered = await waitFor(async () => {
    const s = await updateStatus(copy.api);
    return s.phase === 'available' && s;
  }, { what: 'the offer' });
  assert.equal(offered.latest.version, NEW_VERSION);
  assert.equal(offered.latest.signed, true);
  assert.equal(offered.can_install, true);
  assert.deepEqual(offered.latest.changes, [{ version: NEW_VERSION, date: '2025-02-01', md: 'Arreglos' }]);
}

// The old process has left, the new one answers; the result was reported once and the old
// executable cleared away.
async function expectTheNewVersion(copy) {
  assert.equal(await copy.exited, 0);
  const instance = await newInstance(copy);
  assert.notEqual(instance.pid, copy.instance.pid);
  const api = await openLocalApi(instance.port);
  assert.deepEqual((await api.get('/api/version')).json, { version: NEW_VERSION, app: 'vantrisupport' });
  assert.ok(copy.log().includes(`[ACTUALIZAR] .exe reemplazado: v${APP_VERSION} → v${NEW_VERSION}\n`), copy.log());
  assert.ok(copy.log().includes(`[ACTUALIZAR] Instalada la v${NEW_VERSION} (antes v${APP_VERSION})\n`), copy.log());
  assert.equal(fs.existsSync(path.join(copy.updates, 'resultado.json')), false);
  assert.deepEqual((await updateStatus(api)).result, { ok: true, version: NEW_VERSION, from: APP_VERSION });
  await waitFor(() => !fs.existsSync(path.join(copy.dir, 'VantriSupport.old.exe')), { what: 'the old executable removed' });
  assert.ok(fs.readFileSync(copy.exe).equals(fs.readFileSync(NEW_EXE)), 'the new build is in place');
}

test('a signed update replaces the running program and the new version starts', async (t) => {
  const copy = await startOldVersion(site, (f) => t.after(f));
  await checkAndSeeTheOffer(copy);
  assert.equal((await copy.api.post('/api/update', { action: 'install', modo: 'app' })).json.ok, true);
  await expectTheNewVersion(copy);
});

test('the install waits while a support session runs', async (t) => {
  const copy = await startOldVersion(site, (f) => t.after(f));
  await checkAndSeeTheOffer(copy);
  const release = site.hold();
  const before = site.packageRequests;
  assert.equal((await copy.api.post('/api/update', { action: 'install' })).json.ok, true);
  await waitFor(() => site.packageRequests > before, { what: 'the package requested' });
  const session = { k: 's1', activa: true, rol: 'host', con: 'Ana', id: '123456789', control: true };
  assert.deepEqual((await copy.api.post('/api/sesion', session)).json, { ok: true });
  release();
  const waiting = await waitFor(async () => {
    const s = await updateStatus(copy.api);
    return s.phase === 'waiting' && s;
  }, { what: 'the phase "waiting"' });
  assert.match(waiting.msg, /^Lista para instalar: esperando a que termine «.+»…$/);
  assert.equal(waiting.pct, 100);
  assert.deepEqual((await copy.api.get('/api/version')).json, { version: APP_VERSION, app: 'vantrisupport' });
  assert.deepEqual((await copy.api.post('/api/sesion', { k: 's1', activa: false })).json, { ok: true });
  await expectTheNewVersion(copy);
  assert.ok(copy.log().includes('[ACTUALIZAR] Lista para instalar; esperando a que termine la sesión o la llamada\n'));
});

test('installs that fail leave the running version as it was', async (t) => {
  const copy = await startOldVersion(site, (f) => t.after(f));
  await checkAndSeeTheOffer(copy);
  const victim = path.join(copy.dir, 'victim');
  fs.mkdirSync(victim);
  fs.writeFileSync(path.join(victim, 'keep.txt'), 'precious');
  const cases = [
    {
      name: 'a package that is not the one signed',
      arrange: () => (site.packageBody = Buffer.from('PK not the signed package')),
      msg: 'No se pudo actualizar: el archivo descargado no coincide con el publicado (SHA-256 distinto)',
    },
    {
      // Wine shows a Unix link to a folder as a reparse point, as Windows shows a junction.
      name: 'a link in the update folder',
      arrange: () => {
        site.packageBody = null;
        fs.rmSync(path.join(copy.updates, 'nuevo'), { recursive: true, force: true });
        fs.symlinkSync(victim, path.join(copy.updates, 'nuevo'));
      },
      msg: `No se pudo actualizar: no se toca un enlace en la carpeta de actualización: ${winPath(path.join(copy.updates, 'nuevo'))}`,
    },
  ];
  for (const c of cases) {
    c.arrange();
    assert.equal((await copy.api.post('/api/update', { action: 'install' })).json.ok, true, c.name);
    const failed = await waitFor(async () => {
      const s = await updateStatus(copy.api);
      return s.phase === 'error' && !s.waiting && s;
    }, { what: `the failure of ${c.name}` });
    assert.equal(failed.msg, c.msg, c.name);
    assert.equal(failed.pct, 0, c.name);
    assert.deepEqual((await copy.api.get('/api/version')).json, { version: APP_VERSION, app: 'vantrisupport' }, c.name);
    assert.ok(fs.readFileSync(copy.exe).equals(fs.readFileSync(OLD_EXE)), `${c.name}: the running build stays`);
    assert.equal(fs.existsSync(path.join(copy.dir, 'VantriSupport.old.exe')), false, c.name);
    assert.ok(copy.log().includes(`[ACTUALIZAR] ${c.msg}\n`), c.name);
  }
  assert.deepEqual(fs.readdirSync(victim), ['keep.txt']);
  assert.equal(fs.readFileSync(path.join(victim, 'keep.txt'), 'utf8'), 'precious');
});
