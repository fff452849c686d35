// The help tab: the user manual in either language, rendered by the program, with its contents
// list, and its printable version.

let MAN = null;                               // the last manual shown (the program's answer)
let MANLANG = null;                           // the language asked for last
let MAN_ASKED = 0;                            // counts requests, so a late answer is not shown
let MAN_WAIT = null;                          // the language of the request under way

// Shows the manual in `lang`; without one, in the language asked for last (else the page's),
// unless the manual shown, or the one on its way, is already in it.
async function loadManual(lang) {
  const want = lang || MANLANG || LANG;
  if (!lang && (MAN_WAIT === want || (MAN && MAN.lang === want))) return;
  MANLANG = want;
  const asked = ++MAN_ASKED;
  MAN_WAIT = want;
  $('#manEs').classList.toggle('on', want === 'es');
  $('#manEn').classList.toggle('on', want === 'en');
  let reply;
  try {
    reply = await get('/api/manual?lang=' + encodeURIComponent(want));
  } catch {
    reply = null;
  }
  if (asked !== MAN_ASKED) return;
  MAN_WAIT = null;
  $('#manBody').classList.remove('hide');
  if (!reply || reply.ok !== true) {
    $('#manDoc').replaceChildren(el('div', { class: 'empty', text: String((reply && reply.msg) || '…') }));
    return;
  }
  MAN = reply;
  const txt = isAnswer(reply.txt) ? reply.txt : {};
  $('#manTitle').textContent = txt.title ?? '';
  $('#manVer').textContent = `${txt.ver ?? ''} ${reply.version ?? ''}`;
  $('#manTocT').textContent = txt.toc ?? '';
  $('#manToc').replaceChildren(tocList(reply.toc, 'ul'));
  // The program's renderer escapes the manual's text: its HTML is placed as it comes.
  $('#manDoc').innerHTML = String(reply.html ?? '');
}

// The contents: a link per chapter, with a numbered list of its sections.
function tocList(entries, tag) {
  return el(tag, { class: 'toc' }, ...(Array.isArray(entries) ? entries : []).map((entry) => el('li', {},
    el('a', { href: '#' + String(entry.id ?? ''), 'data-id': String(entry.id ?? ''), text: String(entry.title ?? '') }),
    Array.isArray(entry.sub) && entry.sub.length ? tocList(entry.sub, 'ol') : null)));
}

// Links of the manual and its contents never leave the page: "#id" scrolls to that heading,
// any other address opens outside.
function manualClick(ev) {
  const link = ev.target.closest ? ev.target.closest('a') : null;
  if (!link) return;
  ev.preventDefault();
  const href = link.getAttribute('href') || '';
  const id = link.dataset.id || (href.startsWith('#') ? href.slice(1) : null);
  if (id !== null) {
    const target = document.getElementById(id);
    if (target) target.scrollIntoView({ behavior: 'smooth', block: 'start' });
  } else if (href) {
    openUrl(href);
  }
}

function printManual() {
  window.open('/manual/imprimir?lang=' + encodeURIComponent(MANLANG || LANG), '_blank');
}
