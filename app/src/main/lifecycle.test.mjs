// The program's life under Wine, end to end: a second start hands over to the running copy, the
// page's shell routes, and the orderly exit from the page and from the tray. Each program runs
// with an app window (the browser stand-in, installed as Microsoft Edge in a folder of the
// test's own) and with the rig's recording stand-ins for PowerShell and the web-address handler.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { APP_VERSION } from '../../../tests/rig/app_version.mjs';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';
import { WIN_BUILD, copyProgram, killProcessesUnder, readJson, runWindows, startWindows, waitFor, winPath } from '../../../tests/rig/wine.mjs';

// The answer of a POST as the page sends it.
async function post(api, route, body = {}) {
  return (await api.post(route, body)).json;
}

// Two support sessions, as the page reports them: one received with control, one given.
async function openTwoSessions(api) {
  assert.deepEqual(await post(api, '/api/sesion', { k: 'h1', activa: true, rol: 'host', con: 'Ana', id: '123456789', control: true }), { ok: true });
  assert.deepEqual(await post(api, '/api/sesion', { k: 't1', activa: true, rol: 'tech', con: 'Luis', id: '987654321' }), { ok: true });
}

// The log from "Saliendo" on: the exit's first line, then each session it ended.
function exitLines(copy) {
  // The automatic update check may log its line at any moment: it is no part of the exit.
  const lines = copy.log().split('\n').filter(Boolean).map((l) => l.slice(20))
    .filter((l) => !l.startsWith('[ACTUALIZAR] '));
  return lines.slice(lines.indexOf('Saliendo')).map((l) => l.replace(/ · \d+ s$/, '')).sort();
}
const EXIT_LINES = [
  'Saliendo',
  '[SESION] Termina (di soporte) con Luis 987654321',
  '[SESION] Termina (recibí soporte) con Ana 123456789',
].sort();

// The session history's entries: {fecha, rol, con, id, segundos, control}.
function history(copy) {
  return jsonLines(path.join(copy.dataDir, 'sesiones.jsonl')).map((e) => `${e.rol} ${e.con} ${e.id}`).sort();
}

// Lines of a JSON-lines file written by the stand-ins.
function jsonLines(file) {
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

// True while some Linux process (Wine runs each Windows process as one) has this text in its
// command line.
function running(text) {
  const needle = text.toLowerCase();
  return fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).some((pid) => {
    try {
      return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').replaceAll('\0', ' ').toLowerCase().includes(needle);
    } catch {
      return false;
    }
  });
}

// A program in a folder of its own, its data under <dir>/local, the browser stand-in as Edge
// under the same LOCALAPPDATA (Wine resets ProgramFiles for every process it starts), the
// stand-ins recording into <dir>/rec. Waits for instancia.json and the app
// window's browser.
async function startCopy(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-life-'));
  t.after(() => {
    killProcessesUnder(dir);
    fs.rmSync(dir, { recursive: true, force: true });
  });
  const exe = copyProgram(dir);
  const edge = path.join(dir, 'local', 'Microsoft', 'Edge', 'Application', 'msedge.exe');
  fs.mkdirSync(path.dirname(edge), { recursive: true });
  fs.copyFileSync(path.join(WIN_BUILD, 'standins', 'vts-browser.exe'), edge);
  for (const sub of ['local', 'none', 'rec']) fs.mkdirSync(path.join(dir, sub), { recursive: true });
  const rec = path.join(dir, 'rec');
  fs.writeFileSync(path.join(rec, 'powershell.reply.json'), JSON.stringify({ code: 0, stdout: '2\r\n' }));
  const none = winPath(path.join(dir, 'none'));
  const winEnv = { LOCALAPPDATA: winPath(path.join(dir, 'local')), ProgramFiles: none, 'ProgramFiles(x86)': none };
  const env = { VTS_PORT: '0', VTS_STANDIN_DIR: winPath(rec) };
  const dataDir = path.join(dir, 'local', 'VantriSupport', 'data');
  const start = (args) => startWindows(exe, args, { winEnv, env, timeoutMs: 120000 });
  const run = start([]);
  // The exit code as soon as the program ends: the app window it leaves open holds its output.
  const exited = new Promise((resolve) => run.child.on('exit', (code) => resolve(code)));
  const instance = await waitFor(() => readJson(path.join(dataDir, 'instancia.json')), { what: 'instancia.json' });
  const browser = await waitFor(() => jsonLines(path.join(rec, 'browser.calls.jsonl'))[0], { what: 'the app window' });
  return {
    dir, exe, dataDir, rec, instance, exited, start, edge,
    log: () => fs.readFileSync(path.join(dataDir, 'vantrisupport.log'), 'utf8'),
    api: await openLocalApi(instance.port),
    browser,
  };
}

test('a second start hands over, the shell routes answer, and the page quits leaving the window open', async (t) => {
  const copy = await startCopy(t);
  const instanceText = fs.readFileSync(path.join(copy.dataDir, 'instancia.json'), 'utf8');

  // Second starts: at logon, and by hand. Both leave the running copy in charge.
  for (const args of [['--startup'], []]) {
    const second = await copy.start(args).done;
    assert.equal(second.code, 0, `second start ${args}`);
    assert.equal(fs.readFileSync(path.join(copy.dataDir, 'instancia.json'), 'utf8'), instanceText);
  }
  // A running copy that recorded another version is named in a message box first.
  const older = JSON.stringify({ ...copy.instance, version: '0.3.9' });
  fs.writeFileSync(path.join(copy.dataDir, 'instancia.json'), older);
  const third = copy.start([]);
  const box = await runWindows(path.join(WIN_BUILD, 'standins', 'vts-dialog.exe'), [winPath(copy.dir)]);
  assert.equal(box.code, 0, 'a message box appeared');
  assert.deepEqual(JSON.parse(box.stdout), {
    caption: 'Vantri Support',
    text: `Ya hay un Vantri Support abierto (v0.3.9) y esta es la v${APP_VERSION}.\n\nCiérralo desde su ícono en la bandeja (clic derecho → Salir) y vuelve a abrir Vantri Support.`,
  });
  assert.equal((await third.done).code, 0);
  assert.equal(fs.readFileSync(path.join(copy.dataDir, 'instancia.json'), 'utf8'), older);

  // One log line per diagnostics request, whatever it holds.
  assert.deepEqual(await post(copy.api, '/api/diag', { texto: '[CONEXION] a\u0007b\nc\r\n2026-01-01 00:00:00 forjada\u0085' }), { ok: true });
  const diag = copy.log().split('\n').filter((l) => l.includes('[CONEXION]'));
  assert.equal(diag.length, 1);
  assert.equal(diag[0].slice(20), '[CONEXION] abc2026-01-01 00:00:00 forjada');

  assert.deepEqual(await post(copy.api, '/api/abrir', { what: 'url', url: 'https://example.org/ayuda' }), { ok: true });
  assert.deepEqual(await post(copy.api, '/api/abrir', { what: 'url', url: 'http://example.org/' }), { ok: false });
  assert.deepEqual(await post(copy.api, '/api/abrir', { what: 'LOG' }), { ok: false, msg: '¿qué abro?' });
  await waitFor(() => jsonLines(path.join(copy.rec, 'winebrowser.calls.jsonl')).length > 0, { what: 'the address opened' });
  assert.deepEqual(jsonLines(path.join(copy.rec, 'winebrowser.calls.jsonl')).map((c) => c.args.at(-1)), ['https://example.org/ayuda']);

  assert.deepEqual(await post(copy.api, '/api/aviso', { titulo: 5, texto: 'hola' }), { ok: true });

  const exe = winPath(copy.exe);
  assert.deepEqual(await post(copy.api, '/api/accesos'), { ok: true, ruta: exe });
  const shortcuts = jsonLines(path.join(copy.rec, 'powershell.calls.jsonl'));
  assert.equal(shortcuts.length, 1);
  assert.match(shortcuts[0].args[4], /\$l\.TargetPath = '[^']+VantriSupport\.exe'; /);
  assert.match(copy.log(), / \[ACCESOS\] creados \(2\)\n/);

  // A newer copy's instance file is not this copy's to remove.
  const newer = JSON.stringify({ port: copy.instance.port, pid: copy.instance.pid + 1, version: '0.4.3' });
  fs.writeFileSync(path.join(copy.dataDir, 'instancia.json'), newer);

  await openTwoSessions(copy.api);
  assert.deepEqual(await post(copy.api, '/api/salir'), { ok: true });
  assert.equal(await copy.exited, 0);
  assert.deepEqual(exitLines(copy), EXIT_LINES);
  assert.equal(fs.readFileSync(path.join(copy.dataDir, 'instancia.json'), 'utf8'), newer);
  assert.deepEqual(history(copy), ['di Luis 987654321', 'recibi Ana 123456789']);
  assert.ok(running(winPath(copy.edge)), 'the app window stays open after the page quits');
});

test('quit from the tray ends the sessions, closes the app window and removes the instance file', async (t) => {
  const copy = await startCopy(t);
  assert.ok(running(winPath(copy.edge)));
  await openTwoSessions(copy.api);
  const quit = await runWindows(path.join(WIN_BUILD, 'standins', 'vts-tray-quit.exe'), [winPath(copy.dir)]);
  assert.equal(quit.code, 0, 'the tray menu was found');
  assert.equal(await copy.exited, 0);
  assert.deepEqual(exitLines(copy), EXIT_LINES);
  assert.ok(!fs.existsSync(path.join(copy.dataDir, 'instancia.json')));
  assert.deepEqual(history(copy), ['di Luis 987654321', 'recibi Ana 123456789']);
  await waitFor(() => !running(winPath(copy.edge)), { what: 'the app window to close' });
});
