// The general state of GET /api/estado and what the connect tab draws from it: the status
// pills, the recent peers and the history of sessions.

let S = {};                                   // last answer of GET /api/estado

const STATE_EVERY_MS = 30000;

async function loadState() {
  let answer;
  try {
    answer = await get('/api/estado');
  } catch {
    return;
  }
  if (!isAnswer(answer)) return;
  S = answer;
  $('#adminNote').classList.toggle('hide', S.admin === true);
  renderRecents();
  renderHistory();
  renderPills();
  if (S.actualizacion) renderUpdates();
}

function pill(cls, text, title) {
  return el('span', { class: 'pill' + (cls ? ' ' + cls : ''), title }, el('i', { class: 'dot' }), text);
}

function renderPills() {
  const list = [];
  const state = HOST.state;
  list.push(pill(state === 'online' ? 'ok' : state === 'off' ? '' : 'bad', t(state === 'online' ? 'pillSrvOk' : 'pillSrvBad')));
  list.push(S.admin === true ? pill('ok', t('pillAdmin')) : pill('warn', t('pillNoAdmin'), t('adminNote')));
  if (S.portatil === true) list.push(pill('ok', t('pillPortable'), t('portTip')));
  if (SRV.turn !== undefined) {
    if (SRV.turn === 'si') list.push(pill('ok', t('pillRelay'), t('relayTip')));
    else list.push(pill(SRV.turn === 'no' ? 'warn' : 'bad', t('pillNoRelay'), t('noRelayTip')));
  }
  $('#pills').replaceChildren(...list);
}

// Fills a list box with what `build` makes of the items, or with the text for none.
function fillList(box, items, emptyKey, build) {
  const list = Array.isArray(items) ? items : [];
  if (!list.length) box.replaceChildren(el('div', { class: 'empty', text: t(emptyKey) }));
  else box.replaceChildren(...build(list));
}

function renderRecents() {
  fillList($('#recents'), S.recientes, 'noRecents', (list) => list.map(recentRow));
}

function recentRow(peer) {
  const id = String(peer.id ?? '');
  const remove = el('button', {
    class: 'icon x', title: t('removeRecent'), text: '✕',
    onclick: (ev) => {
      ev.stopPropagation();
      removeRecent(id);
    },
  });
  return el('div', { class: 'rec', onclick: () => fillConnectForm(id) },
    el('span', { class: 'rid', text: prettyId(id) }),
    el('span', { class: 'rtx' },
      el('span', { class: 'rname', text: String(peer.nombre ?? '') }),
      el('span', { class: 'rdate', text: String(peer.fecha ?? '').slice(0, 16) })),
    remove);
}

// Puts an ID into the connect form, ready to press Connect.
function fillConnectForm(id) {
  $('#tId').value = prettyId(id);
  $('#tKey').value = '';
  $('#btnConnect').focus();
}

async function removeRecent(id) {
  try {
    const list = await post('/api/recientes/quitar', { id });
    if (Array.isArray(list)) S.recientes = list;
  } catch {}
  renderRecents();
}

function renderHistory() {
  fillList($('#history'), S.sesiones, 'noHistory', (list) => {
    const head = el('tr', {}, ...[t('histDate'), '', t('histWho'), t('histLength'), ''].map((h) => el('th', { text: h })));
    return [el('table', { class: 'htable' }, el('thead', {}, head), el('tbody', {}, ...list.map(historyRow)))];
  });
}

function historyRow(line) {
  const received = line.rol === 'recibi';
  const name = String(line.con ?? '');
  const id = String(line.id ?? '');
  let last = null;
  if (received) last = el('span', { class: 'tag' + (line.control ? ' ok' : ''), text: t(line.control ? 'histCtl' : 'histView') });
  else if (/^\d{9}$/.test(id)) last = el('button', { class: 'btn sm ghost', title: t('reconTip'), text: t('recon'), onclick: () => reconnectTo(id, name) });
  return el('tr', {},
    el('td', { class: 'hdate', text: String(line.fecha ?? '') }),
    el('td', { class: 'hrol', text: t(received ? 'histRecv' : 'histGave') }),
    el('td', { class: 'hwho' }, el('b', { text: name }), el('span', { class: 'mono', text: prettyId(id) })),
    el('td', { class: 'hdur', text: mmss(line.segundos) }),
    el('td', {}, last));
}

// From the history: back to the connect form with the ID filled in.
function reconnectTo(id, name) {
  showTab('conectar');
  fillConnectForm(id);
  $('#btnConnect').scrollIntoView({ behavior: 'smooth', block: 'center' });
  toast(t('reconAsk', name || prettyId(id)), 7000);
}
