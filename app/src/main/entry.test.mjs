// The program's entry under Wine: version print, data folder choice and migration.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { APP_VERSION } from '../../../tests/rig/app_version.mjs';
import { EXE, copyProgram, killProcessesUnder, runWindows, startWindows, tempFolder, waitFor, winPath } from '../../../tests/rig/wine.mjs';

test('--version prints the version on standard output and ends', async () => {
  for (const args of [['--version'], ['--version', '--uninstall'], ['--no-tray', '--version']]) {
    const r = await runWindows(EXE, args);
    assert.equal(r.code, 0);
    assert.equal(r.stdout, `Vantri Support v${APP_VERSION}\n`);
  }
});

// Starts the program copied into `programDir` with LOCALAPPDATA as given (through the launcher)
// and waits for the data folder it chooses to appear.
async function startAndFindDataFolder(t, programDir, localAppData, expectedFolder) {
  const exe = copyProgram(programDir);
  t.after(() => killProcessesUnder(programDir));
  // Any free port: the program serves its page once started.
  startWindows(exe, ['--no-window', '--no-tray'], { winEnv: { LOCALAPPDATA: localAppData }, env: { VTS_PORT: '0' } });
  await waitFor(() => fs.existsSync(expectedFolder), { what: expectedFolder });
}

test('a blank LOCALAPPDATA keeps the data beside the program', async (t) => {
  const dir = tempFolder(t);
  await startAndFindDataFolder(t, dir, '   ', path.join(dir, 'data'));
});

test('LOCALAPPDATA puts the data under it and migrates the old folder once', async (t) => {
  const dir = tempFolder(t);
  const local = tempFolder(t);
  const old = path.join(dir, 'data');
  fs.mkdirSync(old);
  const identity = JSON.stringify({ id: '123456789', llave: 'ab'.repeat(32), clave_cif: '', _nota: '' });
  fs.writeFileSync(path.join(old, 'identidad.json'), identity);
  fs.writeFileSync(path.join(old, 'vantrisupport.ini'), '[general]\r\n');
  fs.writeFileSync(path.join(old, 'recientes.json'), '[]');
  const fresh = path.join(local, 'VantriSupport', 'data');
  await startAndFindDataFolder(t, dir, winPath(local), path.join(fresh, 'recientes.json'));
  assert.equal(fs.readFileSync(path.join(fresh, 'identidad.json'), 'utf8'), identity);
  assert.equal(fs.readFileSync(path.join(fresh, 'vantrisupport.ini'), 'utf8'), '[general]\r\n');
  assert.ok(!fs.existsSync(path.join(fresh, 'sesiones.jsonl')));
  assert.ok(fs.existsSync(path.join(old, 'identidad.json')), 'the old files stay');
});
