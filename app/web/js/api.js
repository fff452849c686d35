// The local-API client: GET and token-carrying POST to the program that serves this page,
// the reload after a refused token, the lines for the program's log, and the opening and
// copying helpers that go through it.

const RELOAD_KEY = 'vantri403';
const RELOAD_GAP_MS = 60000;

async function get(path) {
  const r = await fetch(path, { cache: 'no-store' });
  return r.json();
}

async function post(path, body) {
  const r = await fetch(path, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json', 'X-Token': TOKEN },
    body: JSON.stringify(body === undefined ? {} : body),
  });
  if (r.status === 403) reloadForNewToken();
  return r.json();
}

// A POST whose failure (no answer, or not JSON) reads as no answer: null.
async function postOrNull(path, body) {
  try {
    return await post(path, body);
  } catch {
    return null;
  }
}

// A line for the program's log, which says what went wrong where the person cannot see it.
function diag(text) {
  return postOrNull('/api/diag', { texto: text });
}

// A refused POST means the program was restarted (an update, say) and this page holds the old
// token: reloading fetches the page with the new one. Once a minute at most, so a lasting
// refusal cannot loop, and never during a session, which a reload would cut.
function reloadForNewToken() {
  if (anySes()) return;
  let last = 0;
  try {
    last = Number(sessionStorage.getItem(RELOAD_KEY)) || 0;
  } catch {}
  if (Date.now() - last <= RELOAD_GAP_MS) return;
  try {
    sessionStorage.setItem(RELOAD_KEY, String(Date.now()));
  } catch {}
  location.reload();
}

function openUrl(url) {
  return post('/api/abrir', { what: 'url', url }).catch(() => {});
}

function openWhat(what) {
  return post('/api/abrir', { what }).catch(() => {});
}

// A JSON object that is not the server's answer to an unknown path.
function isAnswer(value) {
  return !!value && typeof value === 'object' && !Array.isArray(value) && !('error' in value);
}

async function copyText(text) {
  if (!text) return;
  try {
    await navigator.clipboard.writeText(text);
    toast(t('copied'));
    return;
  } catch {}
  try {
    const r = await post('/api/portapapeles/escribir_local', { texto: text });
    toast(t(r && r.ok === true ? 'copied' : 'copyFail'));
  } catch {
    toast(t('copyFail'));
  }
}
