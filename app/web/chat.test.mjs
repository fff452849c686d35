// The chat of the sessions, in the page sandbox: where a message goes (the panel, an unread
// count with a toast), the 300-message history, sending, and text placed as text.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { pageWithSessions } from './testing/session-records.mjs';

const HOST = 'Técnico Ana';
const TECH = 'Caja 2';

const panelOpen = (page) => !page.$('#chat').classList.contains('hide');
const lines = (page) => [...page.$('#chatlog').children].map((line) => line.textContent);

// This PC gets support from HOST and gives support to TECH (the one in view).
async function twoSessions({ viewer = false, panelOn = null } = {}) {
  const page = await pageWithSessions({ host: HOST, techs: [TECH] });
  page.run(viewer ? 'openViewer()' : 'minViewer()');
  if (panelOn) page.run(`openChatFor(sesByK('${page.ses[panelOn].k}'))`);
  page.$('#toast').textContent = '';
  return page;
}

test('a message from the other side opens the panel, or counts as unread with a toast, by where it is shown', async () => {
  const cases = [
    { name: 'viewer hidden, panel closed: the host session is the target and its chat opens', viewer: false, from: HOST, open: HOST, unread: 0, toast: false },
    { name: 'viewer hidden, panel closed: a technician session is not the target', viewer: false, from: TECH, open: null, unread: 1, toast: true },
    { name: 'viewer shown, panel closed: the session in view is the target and its chat opens', viewer: true, from: TECH, open: TECH, unread: 0, toast: false },
    { name: 'viewer shown, panel on the session in view: the host session counts', viewer: true, panelOn: TECH, from: HOST, open: TECH, unread: 1, toast: true },
    { name: 'panel open on that session: shown, not counted', viewer: false, panelOn: HOST, from: HOST, open: HOST, unread: 0, toast: false },
    { name: 'panel open on the target while another session writes: counted', viewer: false, panelOn: HOST, from: TECH, open: HOST, unread: 1, toast: true },
  ];
  for (const c of cases) {
    const page = await twoSessions(c);
    const s = page.ses[c.from];
    page.run(`chatAdd(sesByK('${s.k}'), ${JSON.stringify(c.from)}, 'hola', false)`);
    assert.equal(panelOpen(page) ? page.run('CHATS.peer') : null, c.open, c.name);
    assert.equal(s.unread || 0, c.unread, c.name);
    assert.equal(page.$('#toast').textContent, c.toast ? `💬 ${c.from}: hola` : '', c.name);
    if (c.toast) assert.equal(page.toast().ms, 5000);
    if (c.open === c.from) assert.deepEqual(lines(page).slice(-1), [c.from + 'hola'], c.name);
  }
});

test('opening the chat of a session clears its unread count and shows its history', async () => {
  const page = await twoSessions();
  const tech = page.ses[TECH];
  page.run(`chatAdd(sesByK('${tech.k}'), '${TECH}', 'uno', false); chatAdd(sesByK('${tech.k}'), '${TECH}', 'dos', false)`);
  assert.equal(tech.unread, 2);
  page.run(`showSes('${tech.k}'); toggleChat(true)`);
  assert.equal(page.$('#chatWho').textContent, '💬 ' + TECH);
  assert.equal(tech.unread, 0);
  assert.deepEqual(lines(page), [TECH + 'uno', TECH + 'dos']);
  page.run('toggleChat()');
  assert.equal(panelOpen(page), false);
});

test('the toast shows the first 80 characters of a message', async () => {
  const page = await twoSessions();
  const text = '€'.repeat(79) + '😀' + 'x'.repeat(50);
  page.run(`chatAdd(sesByK('${page.ses[TECH].k}'), '${TECH}', ${JSON.stringify(text)}, false)`);
  assert.equal(page.$('#toast').textContent, `💬 ${TECH}: ${'€'.repeat(79)}😀`);
});

test('each session keeps its last 300 messages', async () => {
  const page = await twoSessions({ panelOn: HOST });
  const s = page.ses[HOST];
  page.run(`for (let i = 1; i <= 301; i++) chatAdd(HSES, '${HOST}', 'm' + i, i % 2 === 0)`);
  assert.equal(s.chat.length, 300);
  assert.equal(s.chat[0].text, 'm2', 'the 301st message dropped the first');
  assert.equal(s.chat.at(-1).text, 'm301');
  assert.equal(lines(page).length, 300);
  assert.deepEqual(page.ses[TECH].chat || [], [], 'another session keeps its own');
});

test('what the other side writes is shown as text, markup and all', async () => {
  const page = await twoSessions({ panelOn: HOST });
  const text = '<img src=x onerror="alert(1)"><b>negrita</b> & <script>x()</script>';
  page.run(`HSES.peer = '<i>Ana</i>'; chatAdd(HSES, HSES.peer, ${JSON.stringify(text)}, false); renderChat()`);
  assert.deepEqual(lines(page).slice(-1), ['<i>Ana</i>' + text]);
  assert.equal(page.$('#chatWho').textContent, '💬 <i>Ana</i>');
  assert.equal(page.$('#chatlog').querySelectorAll('img, b, script, i').length, 0);
});

test('sending: the typed text, trimmed, goes on "ctl" and shows as own; nothing empty or without a session', async () => {
  const page = await twoSessions({ panelOn: HOST });
  const ctlOf = () => page.sent(HOST, 'ctl').filter((m) => m.t === 'chat');
  page.$('#chatIn').value = '  hola, ¿me ves?  ';
  page.run('sendChat()');
  assert.deepEqual(ctlOf(), [{ t: 'chat', text: 'hola, ¿me ves?' }]);
  assert.equal(page.$('#chatIn').value, '');
  assert.deepEqual(lines(page).slice(-1), [page.t('you') + 'hola, ¿me ves?']);
  page.$('#chatIn').value = '   ';
  page.run('sendChat()');
  page.$('#chatIn').value = 'y'.repeat(2500);
  page.run('sendChat()');
  assert.equal(ctlOf().length, 2);
  assert.equal(ctlOf()[1].text.length, 2000);
  // The session ends: the panel closes with the last session gone, nothing more is sent.
  page.run('endSession(HSES, "local"); for (const s of [...TS.values()]) endSession(s, "local")');
  assert.equal(panelOpen(page), false);
  page.$('#chatIn').value = 'tarde';
  page.run('sendChat()');
  assert.equal(ctlOf().length, 2);
});

test('a session start adds its line; the line of a session shown in the panel appears at once', async () => {
  const page = await twoSessions({ panelOn: HOST });
  page.run(`chatSys(HSES); chatSys(HSES, 'otra línea')`);
  assert.deepEqual(lines(page).slice(-2), [page.t('chatSys', HOST), 'otra línea']);
  assert.equal(page.$('#chatlog').children[0].className, 'cm sys');
});

// Where the keys go: a message that opens the panel leaves them where the person was typing
// (in the viewer, perhaps a password for the other PC); a press of a chat button puts them in
// the chat box.
test('a message opens the panel without taking the keyboard; the chat buttons focus the chat box', async () => {
  const cases = [
    { name: 'a message from the session in view', viewer: true, typing: 'vlayer', act: (p) => p.run(`chatAdd(curS(), '${TECH}', 'hola', false)`), focus: 'vlayer' },
    { name: 'a message from the host session', viewer: false, typing: 'tId', act: (p) => p.run(`chatAdd(HSES, '${HOST}', 'hola', false)`), focus: 'tId' },
    { name: 'the viewer bar\'s chat button', viewer: true, typing: 'vlayer', act: (p) => p.$('#vChat').click(), focus: 'chatIn' },
    { name: 'the host bar\'s chat button', viewer: false, typing: 'tId', act: (p) => p.$('#hbChat').click(), focus: 'chatIn' },
  ];
  for (const c of cases) {
    const page = await twoSessions(c);
    page.$('#' + c.typing).focus();
    c.act(page);
    page.timers.advance(1000);
    assert.equal(panelOpen(page), true, c.name);
    assert.equal(page.document.activeElement?.id, c.focus, c.name);
  }
});
