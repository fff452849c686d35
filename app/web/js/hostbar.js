// The bar under the header while this PC gets support: who is connected and since when, the
// connection's figures, and what the person here may change: control, the PC's sound, voice,
// chat, a file, the monitor shown, and the end of the session. The technician's name is
// placed as text.

function renderHostbar() {
  const bar = $('#hostbar');
  const s = HSES;
  if (!s) {
    bar.classList.add('hide');
    bar.replaceChildren();
    return;
  }
  const onOff = (id, key, on, action) => el('button', {
    id, class: 'btn sm ' + (on ? 'on' : 'off'), text: `${t(key)}: ${t(on ? 'yes' : 'no')}`, onclick: action,
  });
  const chat = el('button', { id: 'hbChat', class: 'btn sm', text: t('hbChat'), onclick: () => toggleChat(true) });
  if (s.unread > 0) chat.append(el('span', { class: 'badge', text: String(s.unread) }));
  bar.replaceChildren(
    el('div', { class: 'hbinfo' },
      el('div', { class: 'hbline' },
        el('i', { class: 'dot' + (s.connected ? ' ok' : '') }),
        el('b', { id: 'hbWho', text: t('hbLive', s.peer) }),
        el('span', { id: 'hbT', class: 'mono', text: s.started ? mmss((Date.now() - s.started) / 1000) : '…' })),
      el('span', { id: 'hbS', class: 'mono', text: s.statTxt || '' })),
    el('div', { class: 'hbctl' },
      onOff('hbCtl', 'hbCtl', s.control, () => hostSetControl(!HSES.control)),
      onOff('hbAud', 'hbAudio', s.audio, () => hostSetAudio(!HSES.audio)),
      el('button', { id: 'hbCall', class: 'btn sm' + (s.line ? ' on' : ''), text: voiceBtnTxt(s), onclick: () => sessionCallBtn(HSES) }),
      chat,
      el('button', { id: 'hbFile', class: 'btn sm', text: t('hbFile'), onclick: () => pickFile(HSES) }),
      hostMonChoice(s),
      el('button', { id: 'hbEnd', class: 'btn sm red', text: t('hbEnd'), onclick: () => endSession(HSES, 'local') })));
  bar.classList.remove('hide');
}

// The choice of the monitor shown, only when more than one is allowed.
function hostMonChoice(s) {
  if (s.mons.length < 2) return null;
  const select = el('select', { id: 'hbMon', onchange: () => hostSetMon(Number(select.value)) },
    ...s.mons.map((m) => el('option', { value: String(m.i), text: hostMonLabel(m) })));
  select.value = String(s.mon);
  return el('label', { class: 'hbmon' }, el('span', { text: t('hbScreen') }), select);
}
