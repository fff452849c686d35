// A started page in the sandbox for the tests of signalling and sessions: the program's
// answers (settings, identity, state, monitors, password check) and the signalling server's
// (/health, /ice) from a table the test may change, the registration socket at hand.
import { loadPage } from './page-sandbox.mjs';

export const SERVER = 'https://senal.example.net';
export const IDENTITY = { id: '482915736', id_bonito: '482 915 736', llave: 'LLAVE-1', clave: 'KX7P2MQA', nombre: 'RECEPCION', servidor: SERVER };
export const MONITORS = [
  { i: 0, x: 0, y: 0, w: 1920, h: 1080, primary: true, name: 'DISPLAY1' },
  { i: 1, x: 1920, y: 0, w: 1280, h: 1024, primary: false, name: 'DISPLAY2' },
];
export const TURN_ICE = [{ urls: 'stun:stun.example.net:3478' }, { urls: ['turn:turn.example.net:3478?transport=udp', 'turns:turn.example.net:443'], username: 'u', credential: 'c' }];
export const STUN_ICE = [{ urls: ['stun:stun.example.net:3478'] }];

// Lets the page's pending promises and their follow-ups run.
export async function settle() {
  for (let i = 0; i < 8; i++) await new Promise((r) => setImmediate(r));
}

export const plain = (value) => JSON.parse(JSON.stringify(value));

// The page, started, with `settings` (sections merged over available defaults) and `routes`
// ("METHOD path" to an answer, or to a function of the parsed body; a thrown error is a failed
// request). `ready` opens the registration socket and has the server say "ready". `local` holds
// what the browser's local storage holds at the start.
export async function startedPage({ settings = {}, routes = {}, ready = true, local = new Map() } = {}) {
  const doc = {
    general: { idioma: 'es', ...settings.general },
    recibir: { disponible: 'si', desatendido: 'no', ...settings.recibir },
    llamada: { ...settings.llamada },
  };
  const answers = {
    'GET /api/ajustes': doc,
    'POST /api/identidad': IDENTITY,
    'GET /api/estado': { admin: true, recientes: [], sesiones: [], monitores: MONITORS },
    'GET /api/monitores': MONITORS,
    'POST /api/verificar': (body) => ({ ok: body.clave === IDENTITY.clave }),
    [`GET ${SERVER}/health`]: { app: 'vantrisupport', v: '1.0.0', turn: 'si' },
    [`GET ${SERVER}/ice`]: { iceServers: TURN_ICE },
    [`GET /api/audio?t=${PAGE_TOKEN}`]: pcmStream([]),
    ...routes,
  };
  const page = loadPage({
    local,
    fetch: async (path, init = {}) => {
      let answer = answers[`${init.method || 'GET'} ${path}`];
      if (answer === undefined) return { body: { ok: true } };
      if (typeof answer === 'function') answer = await answer(init.body === undefined ? undefined : JSON.parse(init.body));
      if (answer instanceof Error) throw answer;
      return answer && answer.chunks ? answer : { body: answer };
    },
  });
  page.answers = answers;
  await page.run('startPage()');
  await settle();
  page.reg = page.world.sockets[0] || null;
  if (ready && page.reg) {
    page.reg.open();
    page.reg.receive({ t: 'ready' });
  }
  page.toast = () => ({ text: page.$('#toast').textContent, ms: page.timers.pending.get(page.run('toastTimer'))?.ms ?? null });
  page.posted = (path) => page.requests.filter((r) => r.method === 'POST' && r.path === path).map((r) => r.body);
  page.diags = () => page.posted('/api/diag').map((b) => b.texto);
  page.t = (key, ...values) => page.run(`t(${[key, ...values].map((v) => JSON.stringify(v)).join(',')})`);
  return page;
}

// The token the sandbox's page holds.
export const PAGE_TOKEN = '0123456789abcdef0123456789abcdef';

// The program's PC-sound stream: raw PCM in these pieces, at `hz`.
export function pcmStream(chunks, hz = '48000') {
  return { headers: { 'Content-Type': 'application/octet-stream', 'X-Hz': hz }, chunks };
}

// A request as the server delivers it on the registration socket.
export function request(fields = {}) {
  return { t: 'req', sid: 's1', name: 'Técnico Ana', pass: '', iceServers: TURN_ICE, ...fields };
}
