// The local API's JSON routes, spoken to over HTTP on the real program under Wine: answers and
// their key order, the defaults of fields of the wrong type, the control guard and the session
// registry as the page sees it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { APP_VERSION } from '../../../tests/rig/app_version.mjs';
import { startProgram, waitFor, winPath } from '../../../tests/rig/wine.mjs';
import { openLocalApi } from '../../../tests/rig/local_api.mjs';

let program;
let api;
// The stand-ins of schtasks, PowerShell and the shell's browser record their calls here.
let standins;

before(async () => {
  standins = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-standins-'));
  reply('schtasks', { code: 1 }); // no logon task
  program = await startProgram({ env: { VTS_SERVER: 'http://127.0.0.1:9/', VTS_STANDIN_DIR: winPath(standins) } });
  api = await openLocalApi(program.port);
});

after(() => {
  program?.stop();
  fs.rmSync(standins, { recursive: true, force: true });
});

function reply(tool, answer) {
  fs.writeFileSync(path.join(standins, `${tool}.reply.json`), JSON.stringify(answer));
}

function calls(tool) {
  const file = path.join(standins, `${tool}.calls.jsonl`);
  if (!fs.existsSync(file)) return [];
  return fs.readFileSync(file, 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
}

const JSON_TYPE = 'application/json; charset=utf-8';
const REFUSED = '{"ok":false,"msg":"sin permiso de control"}';
const OK = '{"ok":true}';

const dataFile = (name) => path.join(program.dataDir, name);
const readData = (name) => fs.readFileSync(dataFile(name), 'utf8');

// The log entries (without their time stamps) written while fn runs; the automatic update
// check's own line, which may come at any moment, left out.
async function logged(fn) {
  const start = readData('vantrisupport.log').length;
  await fn();
  return readData('vantrisupport.log').slice(start).split('\n').filter(Boolean).map((l) => l.slice(20))
    .filter((l) => !l.startsWith('[ACTUALIZAR] '));
}

async function status() {
  return (await api.get('/api/estado')).json;
}

test('GET routes answer their documents in their key order', async () => {
  const version = await api.get('/api/version');
  assert.equal(version.type, JSON_TYPE);
  assert.equal(version.text, `{"version":"${APP_VERSION}","app":"vantrisupport"}`);

  const status = await api.get('/api/estado');
  assert.equal(status.type, JSON_TYPE);
  const s = status.json;
  assert.deepEqual(Object.keys(s), ['app', 'version', 'id', 'id_bonito', 'nombre', 'servidor', 'admin',
    'portatil', 'monitores', 'idioma', 'disponible', 'sesion', 'llamada', 'recientes', 'sesiones',
    'inicio_windows', 'actualizacion']);
  const identity = JSON.parse(readData('identidad.json'));
  assert.equal(s.app, 'vantrisupport');
  assert.equal(s.version, APP_VERSION);
  assert.equal(s.id, identity.id);
  assert.equal(s.id_bonito, `${s.id.slice(0, 3)} ${s.id.slice(3, 6)} ${s.id.slice(6)}`);
  assert.ok(typeof s.nombre === 'string' && s.nombre.length > 0 && s.nombre.length <= 32, s.nombre);
  assert.equal(s.servidor, 'http://127.0.0.1:9');
  assert.equal(s.admin, true); // Wine: every process is an administrator
  assert.equal(s.portatil, false);
  const monitors = [{ i: 0, x: 0, y: 0, w: 1280, h: 800, primary: true, name: 'DISPLAY1' }];
  assert.deepEqual(s.monitores, monitors);
  assert.equal(JSON.stringify(s.monitores), (await api.get('/api/monitores')).text);
  assert.equal(s.idioma, 'es');
  assert.equal(s.disponible, true);
  assert.equal(JSON.stringify(s.sesion), '{"activa":false,"rol":"","control":false,"con":"","lista":[],"llamadas":0}');
  assert.equal(s.llamada, false);
  assert.deepEqual(s.recientes, []);
  assert.deepEqual(s.sesiones, []);
  assert.equal(s.inicio_windows, false);
  assert.deepEqual(Object.keys(s.actualizacion), ['current', 'phase', 'pct', 'msg', 'auto', 'last_check',
    'available', 'latest', 'dismissed', 'can_install', 'portable', 'busy', 'waiting', 'result', 'page']);
  assert.equal(s.actualizacion.current, APP_VERSION);
  assert.deepEqual(Object.keys((await api.get('/api/update')).json), Object.keys(s.actualizacion));

  assert.equal((await api.get('/api/ajustes')).text,
    '{"general":{"nombre":"","idioma":"es","buscar_actualizaciones":"si","servidor":"","conexion":"auto"},' +
    '"recibir":{"disponible":"si","permitir_control":"si","compartir_audio":"si","calidad":"auto","fps":"30",' +
    '"sonido":"si","llamadas":"si","desatendido":"si","monitores":"todos"},' +
    '"llamada":{"microfono":"","bocina":"","procesar_voz":"si","microfono_nombre":"","bocina_nombre":""}}');

  // Each route is served for its own method only.
  assert.equal((await api.post('/api/version')).text, '{"ok":false,"msg":"acción desconocida"}');
  assert.equal((await api.get('/api/sesion')).status, 404);
});

test('the manual and its print page in the language asked for, Spanish for any other', async () => {
  for (const [query, lang, title] of [['?lang=en', 'en', 'User manual'], ['', 'es', 'Manual de usuario'],
    ['?lang=en-US', 'es', 'Manual de usuario']]) {
    const manual = await api.get(`/api/manual${query}`);
    assert.equal(manual.type, JSON_TYPE);
    assert.deepEqual(Object.keys(manual.json), ['ok', 'lang', 'html', 'toc', 'version', 'txt']);
    assert.equal(manual.json.lang, lang);
    assert.equal(manual.json.version, 'v0.4.2');
    assert.equal(manual.json.toc.length, 16);
    assert.equal(manual.json.txt.title, title);

    const res = await fetch(`http://127.0.0.1:${program.port}/manual/imprimir${query}`);
    assert.equal(res.headers.get('content-type'), 'text/html; charset=utf-8');
    assert.equal(res.headers.get('cache-control'), 'no-store');
    const page = await res.text();
    assert.ok(page.startsWith(`<!doctype html>\n<html lang="${lang}">`), page.slice(0, 60));
    assert.ok(page.includes(manual.json.html), query);
  }
});

test('POST /api/ajustes saves what it is given and refuses a server that is not https', async () => {
  let answer;
  assert.deepEqual(await logged(async () => {
    answer = await api.post('/api/ajustes', { recibir: { fps: 60, sonido: false } });
  }), ['[AJUSTES] 2 valores guardados']);
  assert.deepEqual(Object.keys(answer.json), ['ok', 'msg', 'ajustes']);
  assert.equal(answer.json.msg, 'Ajustes guardados');
  assert.equal(JSON.stringify(answer.json.ajustes), (await api.get('/api/ajustes')).text);
  assert.equal(answer.json.ajustes.recibir.fps, '60');
  assert.equal(answer.json.ajustes.recibir.sonido, 'no');

  // Pairs before the server are saved; the refusal stops the rest and logs nothing.
  assert.deepEqual(await logged(async () => {
    answer = await api.post('/api/ajustes', { general: { idioma: 'en', servidor: 'ftp://x', conexion: 'relevo' } });
  }), []);
  assert.equal(answer.text, '{"ok":false,"msg":"El servidor debe empezar con https://"}');
  const general = (await api.get('/api/ajustes')).json.general;
  assert.equal(general.idioma, 'en');
  assert.equal(general.servidor, '');
  assert.equal(general.conexion, 'auto');
  assert.equal((await status()).idioma, 'en');

  // Null, a section that is not an object and a body that is not an object save nothing.
  for (const body of [{ general: { nombre: null } }, { general: 'nombre' }, '[1]', '5', 'no es JSON']) {
    assert.deepEqual(await logged(async () => {
      answer = await api.post('/api/ajustes', body);
    }), ['[AJUSTES] 0 valores guardados'], JSON.stringify(body));
    assert.equal(answer.json.ok, true);
  }

  // The status reads what was saved: the name shown to peers, availability.
  await api.post('/api/ajustes', { general: { nombre: 'Mesa de ayuda' } });
  assert.equal((await status()).nombre, 'Mesa de ayuda');
  assert.equal((await api.post('/api/identidad')).json.nombre, 'Mesa de ayuda');
  for (const [setting, available] of [[' NO ', false], ['off', false], ['nunca', true], ['', true], ['0', false]]) {
    await api.post('/api/ajustes', { recibir: { disponible: setting } });
    assert.equal((await status()).disponible, available, setting);
  }
});

test('identity and password routes', async () => {
  const identity = (await api.post('/api/identidad')).json;
  assert.deepEqual(Object.keys(identity), ['id', 'id_bonito', 'llave', 'clave', 'nombre', 'servidor']);
  assert.equal(identity.id, JSON.parse(readData('identidad.json')).id);
  assert.match(identity.llave, /^[0-9a-f]{64}$/);
  assert.match(identity.clave, /^[ABCDEFGHJKMNPQRSTUVWXYZ23456789]{8}$/);
  assert.equal(identity.servidor, 'http://127.0.0.1:9');

  // A made password may be typed in lower case with separators; a wrong one is logged.
  const typed = identity.clave.toLowerCase().replace(/(....)/, '$1-');
  assert.equal((await api.post('/api/verificar', { clave: typed })).text, OK);
  for (const body of [{ clave: 'ZZZZZZZZ' }, { clave: 5 }, {}]) {
    let answer;
    assert.deepEqual(await logged(async () => {
      answer = await api.post('/api/verificar', body);
    }), ['[SESION] alguien intentó entrar con una contraseña equivocada']);
    assert.equal(answer.text, '{"ok":false}');
  }

  const renewed = (await api.post('/api/clave/nueva')).json;
  assert.deepEqual(Object.keys(renewed), ['ok', 'clave']);
  assert.equal(renewed.ok, true);
  assert.notEqual(renewed.clave, identity.clave);
  assert.equal((await api.post('/api/identidad')).json.clave, renewed.clave);

  const cases = [
    [{ clave: '  abc  ' }, '{"ok":false,"msg":"La contraseña debe tener de 6 a 32 caracteres."}'],
    [{ clave: 12345678 }, '{"ok":false,"msg":"La contraseña debe tener de 6 a 32 caracteres."}'],
    [{ clave: 'mi clave' }, '{"ok":false,"msg":"La contraseña no puede llevar espacios."}'],
    [{ clave: ' Secreto-1 ' }, '{"ok":true,"clave":"Secreto-1"}'],
  ];
  for (const [body, text] of cases) assert.equal((await api.post('/api/clave/poner', body)).text, text);
  assert.equal((await api.post('/api/verificar', { clave: 'Secreto-1' })).text, OK);
  assert.equal((await api.post('/api/verificar', { clave: 'SECRETO-1' })).text, '{"ok":false}');

  const code = (await api.post('/api/codigo_llamada')).json;
  assert.deepEqual(Object.keys(code), ['codigo']);
  assert.match(code.codigo, /^[ABCDEFGHJKLMNPQRSTUVWXYZ23456789]{6}$/);

  // A new ID keeps the password.
  const fresh = (await api.post('/api/id/nuevo')).json;
  assert.deepEqual(Object.keys(fresh), ['ok', 'id', 'id_bonito', 'llave', 'clave']);
  assert.equal(fresh.ok, true);
  assert.notEqual(fresh.id, identity.id);
  assert.notEqual(fresh.llave, identity.llave);
  assert.equal(fresh.clave, 'Secreto-1');
  assert.equal(JSON.parse(readData('identidad.json')).id, fresh.id);
  assert.equal((await status()).id, fresh.id);
});

test('session and call reports: the registry in the status, the history and the ID change', async () => {
  const LISTA_KEYS = ['k', 'rol', 'con', 'id', 'control', 'desde'];
  assert.deepEqual(await logged(async () => {
    const r = await api.post('/api/sesion', { activa: true, rol: 'host', con: 'Ana', id: '123 456 789', control: true });
    assert.equal(r.text, OK);
  }), ['[SESION] Empieza: recibo soporte de Ana 123456789']);
  let s = (await status()).sesion;
  assert.deepEqual(Object.keys(s), ['activa', 'rol', 'control', 'con', 'lista', 'llamadas']);
  assert.equal(s.activa && s.rol === 'host' && s.control && s.con === 'Ana', true);
  assert.deepEqual(Object.keys(s.lista[0]), LISTA_KEYS);
  assert.equal(s.lista[0].k, 'host');
  assert.equal(s.lista[0].id, '123456789');
  assert.equal(typeof s.lista[0].desde, 'number');

  // The ID cannot change under a support session; a call alone does not prevent it.
  const id = (await status()).id;
  assert.equal((await api.post('/api/id/nuevo')).text, '{"ok":false,"msg":"Termina las sesiones antes de cambiar tu ID"}');
  assert.equal((await status()).id, id);

  assert.deepEqual(await logged(async () => {
    assert.equal((await api.post('/api/llamada', { activa: true, k: '', tipo: 'linea', con: 'Eva' })).text, OK);
  }), ['[LLAMADA] empieza ']);
  await new Promise((r) => setTimeout(r, 20)); // a later start for the technician session
  await api.post('/api/sesion', { activa: true, rol: 'tech', k: 't1', con: 'Luis', id: 5, control: true });
  const st = await status();
  assert.equal(st.llamada, true);
  s = st.sesion;
  assert.equal(s.llamadas, 1);
  assert.deepEqual(s.lista.map((e) => [e.k, e.rol, e.con, e.id, e.control]),
    [['host', 'host', 'Ana', '123456789', true], ['t1', 'tech', 'Luis', '', false]]);

  // One technician session ends, then (activa as text is not true) every other one.
  await api.post('/api/sesion', { activa: false, k: 't1' });
  const ended = await logged(async () => {
    assert.equal((await api.post('/api/sesion', { activa: 'true' })).text, OK);
  });
  assert.equal(ended.length, 1);
  assert.match(ended[0], /^\[SESION\] Termina \(recibí soporte\) con Ana 123456789 · \d+ s$/);
  assert.equal(JSON.stringify((await status()).sesion), '{"activa":false,"rol":"","control":false,"con":"","lista":[],"llamadas":1}');

  // One history line per ended session, newest first in the status.
  const lines = readData('sesiones.jsonl').split('\n');
  assert.equal(lines.length, 3);
  assert.equal(lines[2], '');
  for (const line of lines.slice(0, 2)) assert.match(line, /^\{"fecha":"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d","rol":"(di|recibi)","con":"\w+","id":"\d*","segundos":\d+\.0,"control":(true|false)\}$/);
  const sesiones = (await status()).sesiones;
  assert.deepEqual(sesiones.map((e) => [e.rol, e.con, e.id, e.control]), [['recibi', 'Ana', '123456789', true], ['di', 'Luis', '', false]]);
  assert.deepEqual(Object.keys(sesiones[0]), ['fecha', 'rol', 'con', 'id', 'segundos', 'control']);

  // With only the call left, a new ID may be made; the call ends by its key, even the empty one.
  assert.equal((await api.post('/api/id/nuevo')).json.ok, true);
  assert.deepEqual(await logged(async () => {
    await api.post('/api/llamada', { activa: false, k: '' });
  }), ['[LLAMADA] termina ']);
  assert.equal((await status()).llamada, false);

  // The status shows the 15 newest readable history lines.
  const written = Array.from({ length: 20 }, (_, n) => JSON.stringify({ n }));
  written.splice(12, 0, '{"n":');
  fs.writeFileSync(dataFile('sesiones.jsonl'), written.join('\n') + '\n');
  assert.deepEqual((await status()).sesiones.map((e) => e.n), Array.from({ length: 15 }, (_, i) => 19 - i));
  fs.writeFileSync(dataFile('sesiones.jsonl'), '{"n":1}\n{"n":"\xff"}\n', 'latin1');
  assert.deepEqual((await status()).sesiones, []);
  fs.rmSync(dataFile('sesiones.jsonl'));
});

test('the control guard: input, display mode and clipboard', async () => {
  const guarded = [
    ['/api/input', { mon: 0, ev: [{ k: 'm', x: 0.5, y: 0.5 }] }],
    ['/api/resolucion/poner', { original: true }],
    ['/api/portapapeles/poner', { texto: 'remoto' }],
    ['/api/portapapeles/leer', {}],
    ['/api/portapapeles/leer', { propio: 'si' }],
  ];
  const allRefused = async (why) => {
    for (const [route, body] of guarded) assert.equal((await api.post(route, body)).text, REFUSED, `${route} ${why}`);
  };
  await allRefused('without a session');

  // The page's own clipboard routes need no session; the refused write above changed nothing.
  assert.equal((await api.post('/api/portapapeles/escribir_local', { texto: 'local ñ' })).text, OK);
  assert.equal((await api.post('/api/portapapeles/leer', { propio: true })).text, '{"ok":true,"texto":"local ñ"}');

  // Display-mode reading and restoring are not guarded; mon of the wrong kind is monitor 0.
  const info = await api.post('/api/resolucion', { mon: 0 });
  assert.deepEqual(Object.keys(info.json), ['ok', 'monitor', 'actual', 'original', 'cambiada', 'modos']);
  for (const mon of ['0', -1, 1.5, null]) assert.equal((await api.post('/api/resolucion', { mon })).text, info.text);
  assert.equal((await api.post('/api/resolucion', '[]')).text, info.text);
  assert.equal((await api.post('/api/resolucion/restaurar')).text, '{"ok":false}');

  // Neither a host session without control nor a technician session opens the guard.
  await api.post('/api/sesion', { activa: true, rol: 'host', control: false });
  await api.post('/api/sesion', { activa: true, rol: 'tech', k: 't', control: true });
  await allRefused('without control');

  await api.post('/api/sesion', { activa: true, rol: 'host', control: true });
  assert.equal((await api.post('/api/input', { mon: 0, ev: [{ k: 'm', x: 0.5, y: 0.5 }] })).text, '{"ok":true,"n":1}');
  for (const body of [{ mon: '7', ev: [{ k: 'm', x: 0.25, y: 0.25 }] }, { ev: 'm' }, {}, '[1]']) {
    const n = typeof body === 'object' && Array.isArray(body.ev) ? 1 : 0;
    assert.equal((await api.post('/api/input', body)).text, `{"ok":true,"n":${n}}`, JSON.stringify(body));
  }
  assert.equal((await api.post('/api/resolucion/poner', { original: true })).text, OK);
  assert.equal((await api.post('/api/portapapeles/poner', { texto: 'remoto' })).text, OK);
  assert.equal((await api.post('/api/portapapeles/leer', {})).text, '{"ok":true,"texto":"remoto"}');
  assert.equal((await api.post('/api/portapapeles/poner', { texto: 5 })).text, OK);
  assert.equal((await api.post('/api/portapapeles/leer', { propio: 'si' })).text, '{"ok":true,"texto":""}');

  // Control withdrawn: refused again.
  await api.post('/api/sesion', { activa: true, rol: 'host', control: false });
  await allRefused('after control was withdrawn');
  await api.post('/api/sesion', { activa: false });
});

test('recent peers: the routes answer the list itself', async () => {
  const add = await api.post('/api/recientes/agregar', { id: '123456789', nombre: 'Ana\nMaría' });
  assert.equal(add.type, JSON_TYPE);
  assert.equal(add.json.length, 1);
  assert.deepEqual(Object.keys(add.json[0]), ['id', 'nombre', 'fecha']);
  assert.equal(add.json[0].nombre, 'AnaMaría');
  await api.post('/api/recientes/agregar', { id: '987654321', nombre: 'Bo' });
  // An ID that is not text reads as "", which is no ID: nothing changes.
  const same = await api.post('/api/recientes/agregar', { id: 123456780, nombre: 'X' });
  assert.deepEqual(same.json.map((e) => e.id), ['987654321', '123456789']);
  assert.deepEqual((await status()).recientes, same.json);

  const removed = await api.post('/api/recientes/quitar', { id: '123456789' });
  assert.deepEqual(removed.json.map((e) => e.id), ['987654321']);
  assert.deepEqual((await api.post('/api/recientes/quitar', { id: ['987654321'] })).json.map((e) => e.id), ['987654321']);
  assert.equal((await api.post('/api/recientes/quitar', { id: '987654321' })).text, '[]');
});

test('show and ventana answer at once and start the app window', async () => {
  const page = `http://127.0.0.1:${program.port}/`;
  // No browser in the prefix: the launcher hands the page to the shell, whose browser stand-in
  // records it. A second call waits for that window in its own thread, not in the answer.
  for (const route of ['/api/show', '/api/ventana']) {
    const started = Date.now();
    assert.equal((await api.get(route)).text, OK);
    assert.ok(Date.now() - started < 2000, `${route} waited`);
  }
  await waitFor(() => calls('winebrowser').some((c) => c.args.includes(page)), { what: 'the page opened' });
});

test('start with Windows: the answer of the switch and the state found after it', async () => {
  const REGISTER_FAILED = 'No se pudo activar el inicio con Windows (requiere ejecutar Vantri Support como administrador). ';
  reply('powershell', { code: 1, stdout: '  Acceso denegado.\r\n' });
  let answer = await api.post('/api/inicio_windows', { on: true });
  assert.deepEqual(Object.keys(answer.json), ['ok', 'msg', 'on']);
  assert.equal(answer.text, JSON.stringify({ ok: false, msg: `${REGISTER_FAILED}Acceso denegado.`, on: false }));
  assert.match(calls('powershell').at(-1).cmdline, /Register-ScheduledTask -TaskName 'Vantri Support'/);

  reply('powershell', { code: 0 });
  reply('schtasks', { code: 0 }); // the task exists from now on
  answer = await api.post('/api/inicio_windows', { on: true });
  assert.equal(answer.text, '{"ok":true,"msg":"Vantri Support se abrirá en la bandeja del sistema al iniciar Windows.","on":true}');
  assert.equal((await status()).inicio_windows, true);

  // Only the literal true switches it on: 1 switches it off.
  reply('schtasks', { code: 1 });
  const before = calls('powershell').length;
  answer = await api.post('/api/inicio_windows', { on: 1 });
  assert.equal(answer.text, '{"ok":true,"msg":"Vantri Support ya no se abrirá al iniciar Windows.","on":false}');
  assert.equal(calls('powershell').length, before);
  assert.ok(calls('schtasks').some((c) => c.args.includes('/Delete')));
  assert.equal((await status()).inicio_windows, false);
});
