// The chat of each support session, on its "ctl" channel ({"t":"chat", text}), shown in one
// panel that follows the session in view. Every session keeps its last 300 messages and
// counts those not yet seen. Messages are placed as text.

let CHATS = null;                             // the session whose chat the panel shows

const CHAT_KEEP = 300;
const CHAT_MAX = 2000;                        // characters of one message typed here
const CHAT_TOAST_CHARS = 80;
const CHAT_TOAST_MS = 5000;

// The session the chat is about: the one in view when the viewer shows one, else the host
// session, else the one in view, else none.
function chatTarget() {
  const inView = curS();
  if (inView && !viewerHidden()) return inView;
  return HSES || inView || null;
}

function viewerHidden() {
  return $('#viewer').classList.contains('hide');
}

function chatOpen() {
  return !$('#chat').classList.contains('hide');
}

// Opens (true), closes (false) or flips (nothing given) the panel; it opens on the target.
// The person pressed a chat button, so the keys go to the chat box.
function toggleChat(on) {
  const open = on === undefined ? !chatOpen() : !!on;
  if (!open) {
    $('#chat').classList.add('hide');
    return;
  }
  const target = chatTarget();
  if (!target) return;
  openChatFor(target);
  setTimeout(() => $('#chatIn').focus(), 30);
}

// Shows the panel on a session. Focus stays where it is: a message that opens the panel must
// not take the keys of someone typing elsewhere (on the other PC, perhaps a password, whose
// Enter would then send the rest as a chat message).
function openChatFor(s) {
  CHATS = s;
  $('#chat').classList.remove('hide');
  renderChat();
}

// The panel keeps its session while that lives and is the target or the viewer is hidden;
// otherwise it follows the target. With no session left it closes.
function chatSession() {
  if (!CHATS || CHATS.dead || (CHATS !== chatTarget() && !viewerHidden())) CHATS = chatTarget();
  return CHATS;
}

function renderChat() {
  const s = chatSession();
  if (!chatOpen()) return;
  if (!s) {
    $('#chat').classList.add('hide');
    return;
  }
  $('#chatWho').textContent = '💬 ' + (s.peer || 'Chat');
  if (s.unread) {
    s.unread = 0;
    renderChatBars();
  }
  const log = $('#chatlog');
  log.replaceChildren(...chatList(s).map(chatLine));
  log.scrollTop = log.scrollHeight;
}

function chatLine(m) {
  if (m.sys) return el('div', { class: 'cm sys', text: m.text });
  return el('div', { class: 'cm' + (m.me ? ' me' : '') },
    el('small', { text: m.me ? t('you') : m.who }),
    el('div', { class: 'ctext', text: m.text }));
}

// The bars that show unread counts: the viewer's, the host bar and the session list.
function renderChatBars() {
  renderViewer();
  renderHostbar();
  renderSessions();
}

function chatList(s) {
  if (!Array.isArray(s.chat)) s.chat = [];
  return s.chat;
}

function chatKeep(s, message) {
  const list = chatList(s);
  list.push(message);
  if (list.length > CHAT_KEEP) list.splice(0, list.length - CHAT_KEEP);
}

// A message of a session: own (`me`) or from the other side. One that arrives unseen opens the
// panel on the session in view, or counts as unread with a toast for any other session.
function chatAdd(s, who, text, me) {
  if (!s) return;
  chatKeep(s, { who: String(who ?? ''), text: String(text ?? ''), me: !!me });
  const shown = chatOpen() && chatSession() === s;
  if (!me && !shown) {
    if (s === chatTarget() && !chatOpen()) {
      openChatFor(s);
      return;
    }
    s.unread = (s.unread || 0) + 1;
    toast(t('sesNewChat', s.peer, Array.from(String(text ?? '')).slice(0, CHAT_TOAST_CHARS).join('')), CHAT_TOAST_MS);
    renderChatBars();
  }
  if (shown) renderChat();
}

// A line of the session's own, such as who connected.
function chatSys(s, text) {
  if (!s) return;
  chatKeep(s, { sys: true, text: text === undefined ? t('chatSys', s.peer) : String(text) });
  if (chatOpen() && chatSession() === s) renderChat();
}

function sendChat() {
  const input = $('#chatIn');
  const text = String(input.value).slice(0, CHAT_MAX).trim();
  const s = chatSession();
  if (!text || !s || s.dead) return;
  ctl(s, { t: 'chat', text });
  chatAdd(s, '', text, true);
  input.value = '';
}
