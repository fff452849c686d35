// The update screens: the sidebar button, the bar under the header, the update box of the help
// tab, the news dialog and the overlay shown while the program replaces itself. Checking,
// downloading and installing are the program's; the page shows the status of GET /api/update
// (kept in S.actualizacion) and sends it actions. The notes of a release come from the update
// feed: they are escaped before the few marks of their light Markdown are turned into markup.

// Phases during which an install runs; "checking", "uptodate" and "idle" are told apart too.
const UPD_BUSY = ['downloading', 'verifying', 'waiting', 'installing'];
const UPD_POLL_MS = 1000;                     // between two polls while something runs
const UPD_RETRY_MS = 1500;                    // between two polls the program did not answer
const UPD_LIMIT_MS = 3000;                    // a poll without an answer by then is given up
const UPD_CHECK_WAIT_MS = 1200;               // from asking for a check to the first poll

let UPD_TIMER = null;                         // the next poll, while polling
let UPD_RUN = 0;                              // counts polls started, so only the latest goes on

// A JSON object (isAnswer would refuse one with an "error" member, as a failed install's result).
function isObj(value) {
  return !!value && typeof value === 'object' && !Array.isArray(value);
}

// The update status, or null when the program gave none.
function updStatus() {
  return isAnswer(S.actualizacion) ? S.actualizacion : null;
}

function updIsBusy(u) {
  return !!u && UPD_BUSY.includes(u.phase);
}

// A check or an install is under way: the status is polled.
function updRunning(u) {
  return !!u && (u.phase === 'checking' || UPD_BUSY.includes(u.phase));
}

// The newer version offered, or null.
function updOffer(u) {
  return u && u.available === true && isObj(u.latest) ? u.latest : null;
}

function updVersion(latest) {
  return String(latest.version ?? '');
}

// Redraws every update screen from the status.
function renderUpdates() {
  renderUpdBar();
  renderUpd();
}

// The bar under the header: the outcome of the last install, an install under way, or an offer
// not dismissed; hidden otherwise.
function renderUpdBar() {
  const bar = $('#updBar');
  const content = updBarContent(updStatus());
  if (content) bar.replaceChildren(...content);
  else bar.replaceChildren();
  bar.classList.toggle('hide', !content);
  setHH();
}

function updBarContent(u) {
  if (!u) return null;
  const notice = (html) => {
    const span = el('span', { class: 'grow' });
    span.innerHTML = html;
    return span;
  };
  const button = (key, onclick, cls = 'btn sm') => el('button', { class: cls, text: t(key), onclick });
  const result = isObj(u.result) ? u.result : null;
  if (result && result.version !== undefined && result.version !== null) {
    const text = result.ok === true ? tHtml('updOk', result.version) : tHtml('updFail', result.error ?? '');
    return [notice(text), el('button', { class: 'btn sm', text: 'OK', onclick: () => updAct('seen') })];
  }
  if (updIsBusy(u)) {
    const pct = Math.max(0, Math.min(100, Number(u.pct) || 0));
    const fill = el('i');
    fill.style.width = pct + '%';
    return [notice(tHtml('updBusy', u.msg ?? '')), el('div', { class: 'meter updmeter' }, fill)];
  }
  const latest = updOffer(u);
  if (latest && updVersion(latest) !== String(u.dismissed ?? '')) {
    return [
      notice(tHtml('updAvail', updVersion(latest), u.current ?? '')),
      button('updNews', showNews),
      u.can_install === true ? button('updNow', doUpdate, 'btn sm pri') : button('updSite', () => openUrl(String(u.page ?? ''))),
      button('updLater', () => updAct('dismiss'), 'btn sm ghost'),
    ];
  }
  return null;
}

// The sidebar's update button: what it offers and whether it is busy.
function renderSideUpd() {
  const u = updStatus();
  const latest = updOffer(u);
  const checking = updRunning(u);
  $('#sideUpd').classList.toggle('has-upd', !!latest);
  $('#sideUpd').classList.toggle('checking', checking);
  let text;
  if (latest) text = t('sideUpdReady', updVersion(latest));
  else if (checking) text = t('sideUpdChecking');
  else if (u && u.phase === 'uptodate') text = t('sideUpdUpToDate');
  else text = t('updCheck');
  $('#sideUpdTxt').textContent = text;
  $('#sideUpdIco').textContent = latest ? '⬇' : u && u.phase === 'uptodate' ? '✓' : '↻';
}

// The sidebar's button: installs what can be installed, shows the news of what cannot, else
// looks for an update.
function sideUpdClick() {
  const u = updStatus();
  const latest = updOffer(u);
  if (latest && u.can_install === true) return doUpdate();
  if (latest) return showNews();
  $('#sideUpd').classList.add('checking');
  $('#sideUpdTxt').textContent = t('sideUpdChecking');
  return updAct('check');
}

// The update box of the help tab (and the sidebar button with it).
function renderUpd() {
  renderSideUpd();
  const box = $('#mUpd');
  const u = updStatus();
  if (!u) {
    box.replaceChildren();
    return;
  }
  const latest = updOffer(u);
  const busy = updIsBusy(u);
  const line = el('div', { class: 'updline' }, `${t('updInstalled')}: v${u.current ?? ''}`);
  if (latest) line.append(` · ${t('updNew')}: `, el('b', { class: 'updnew', text: 'v' + updVersion(latest) }));
  else if (u.msg) line.append(` · ${u.msg}`);
  if (busy && Number(u.pct)) line.append(` · ${Number(u.pct)}%`);
  line.append(` · ${t('updLast')}: ${updWhen(u.last_check)}`);
  const auto = el('input', { type: 'checkbox', onchange: (ev) => updAct('auto', { on: ev.target.checked }) });
  auto.checked = u.auto === true;
  const buttons = [];
  if (latest && u.can_install === true && !busy) {
    buttons.push(el('button', { class: 'btn sm', text: t('updNews'), onclick: showNews }));
    buttons.push(el('button', { class: 'btn sm pri', text: t('updNowBig'), onclick: doUpdate }));
  }
  const check = el('button', {
    class: latest ? 'btn sm' : 'btn sm pri',
    text: t(u.phase === 'checking' ? 'updChecking' : 'updCheck'),
    onclick: () => updAct('check'),
  });
  // Off only while an install runs; during a check it stays usable (the program runs one check
  // at a time and answers a second press with the status).
  check.disabled = busy;
  buttons.push(check);
  box.replaceChildren(
    el('div', { class: 'updhead' }, el('span', { class: 'updico', text: '⟳' }), el('h3', { text: t('updTitle') })),
    line,
    el('label', { class: 'chk' }, auto, el('span', { text: t('updAuto') })),
    el('div', { class: 'btnrow' }, ...buttons));
}

// The last check as a local date and time, or "never".
function updWhen(seconds) {
  const s = Number(seconds);
  if (!Number.isFinite(s) || s <= 0) return t('updNever');
  return new Date(s * 1000).toLocaleString(byLang('es-MX', 'en-US'));
}

// Sends an action ("check", "dismiss", "auto" with on, "seen"); the answer is the new status.
async function updAct(action, extra = {}) {
  const answer = await postOrNull('/api/update', { action, ...extra });
  if (isAnswer(answer)) S.actualizacion = answer;
  renderUpdates();
  if (action === 'check') {
    toast(t('searching'));
    updPollIn(UPD_CHECK_WAIT_MS);
  }
}

// The next poll in `ms`, in place of any pending or running one.
function updPollIn(ms) {
  clearTimeout(UPD_TIMER);
  UPD_RUN++;
  UPD_TIMER = setTimeout(updPoll, ms);
}

// GET /api/update, given up after the time limit: the status (any answer of the program), or
// undefined when the program did not answer.
async function updFetch() {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), UPD_LIMIT_MS);
  try {
    const r = await fetch('/api/update', { cache: 'no-store', signal: abort.signal });
    return await r.json();
  } catch {
    return undefined;
  } finally {
    clearTimeout(timer);
  }
}

// One poll of the status while a check or an install runs. While the program replaces itself it
// does not answer: the overlay shows, and its first answer in another phase than "installing"
// comes from the new program, so the page reloads. The new program serves before its update
// state exists and answers null until then: reloaded on that, the page would show nothing of
// the install until the next refresh of the general state, so null is waited out like silence.
async function updPoll() {
  clearTimeout(UPD_TIMER);
  UPD_TIMER = null;
  const run = ++UPD_RUN;
  const answer = await updFetch();
  if (run !== UPD_RUN) return;
  const overlay = $('#upover');
  if (answer === undefined || (answer === null && !overlay.classList.contains('hide'))) {
    overlay.classList.remove('hide');
    updPollIn(UPD_RETRY_MS);
    return;
  }
  const status = isAnswer(answer) ? answer : null;
  if (!overlay.classList.contains('hide') && (!status || status.phase !== 'installing')) {
    location.reload();
    return;
  }
  if (status) S.actualizacion = status;
  renderUpdates();
  if (!status) return;
  if (status.phase === 'installing') overlay.classList.remove('hide');
  if (updRunning(status)) updPollIn(UPD_POLL_MS);
  else if (status.msg && status.phase !== 'idle') toast(String(status.msg));
}

// Starts polling when the status says a check or an install is under way (at start-up).
function updResume() {
  if (updRunning(updStatus())) updPoll();
}

// Installs the version offered: the program downloads, checks and installs it, then restarts.
async function doUpdate() {
  const answer = await postOrNull('/api/update', { action: 'install' });
  if (!answer || answer.ok !== true) {
    toast(String((answer && answer.msg) || '…'), 6000);
    return;
  }
  toast(t('downloading'));
  updPoll();
}

// The news of the versions since this one, from the update feed.
function showNews() {
  const u = updStatus();
  const latest = updOffer(u);
  const changes = latest && Array.isArray(latest.changes) ? latest.changes.filter(isObj) : [];
  const entries = changes.map((c) => {
    const body = el('div', { class: 'newsmd' });
    body.innerHTML = mdLite(c.md);
    return el('div', { class: 'news' },
      el('div', {}, el('b', { text: 'v' + String(c.version ?? '') }), ' ', el('small', { text: String(c.date ?? '') })),
      body);
  });
  const buttons = [el('button', { class: 'btn', text: t('close'), onclick: closeModal })];
  if (latest && u.can_install === true) {
    buttons.push(el('button', {
      class: 'btn pri', text: t('updNowBig'),
      onclick: () => {
        closeModal();
        doUpdate();
      },
    }));
  }
  const box = el('div', {},
    el('h3', { text: t('newsTitle') }),
    ...(entries.length ? entries : [el('p', { text: t('noNotes') })]),
    el('div', { class: 'btnrow' }, ...buttons));
  modal(box);
}

// The light Markdown of release notes as markup: the text escaped, **bold**, and lines that
// begin with "- " as bullet lines.
function mdLite(md) {
  const bold = esc(md).replace(/\*\*(.+?)\*\*/g, '<b>$1</b>');
  return bold.split('\n').map((line) => {
    const trimmed = line.trim();
    return trimmed.startsWith('- ') ? '• ' + trimmed.slice(2) : line;
  }).join('<br>');
}
