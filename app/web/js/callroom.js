// The group call on the call tab: the set-up card while no call runs; during a call the tab's
// dot, the code, the number of people, the mute and deaf buttons and the people, this PC
// first, each member with the call's host mark, muted mark, connection state, volume and, for
// the host, a remove button. Names are placed as text. A member's row is kept and updated in
// place, so a volume slider being dragged stays under the pointer.

function renderCall() {
  const c = CALLX;
  $('#callSetup').classList.toggle('hide', !!c);
  $('#callRoom').classList.toggle('hide', !c);
  $('#calldot').classList.toggle('hide', !c);
  if (!c) {
    $('#callPeople').replaceChildren();
    return;
  }
  const peers = Object.values(c.peers);
  $('#callCodeBig').textContent = c.code;
  $('#callInfo').textContent = t('callPeople', peers.length + 1);
  $('#callMuteBtn').textContent = t(c.muted ? 'callMuted' : 'callUnmuted');
  $('#callDeafBtn').textContent = t(c.deaf ? 'callDeafOn' : 'callDeafOff');
  keepChildren($('#callPeople'), [callSelfRow(c), ...peers.map((peer) => callPeerRow(c, peer))]);
}

// " · host" after the call's host.
function hostMark(c, id) {
  return id && id === c.host ? ' · ' + t('callHost') : '';
}

function callSelfRow(c) {
  if (!c.row) c.row = { box: el('div'), name: el('b'), info: el('span', { class: 'hint' }), mic: el('span') };
  const row = c.row;
  row.box.className = 'cperson me' + (c.talk ? ' talk' : '');
  row.name.textContent = ID.nombre;
  row.info.textContent = ' ' + t('callYou') + hostMark(c, c.me);
  row.mic.textContent = c.muted ? '🔇' : '🎙';
  keepChildren(row.box, [row.name, row.info, el('span', { class: 'grow' }), row.mic]);
  return row.box;
}

function callPeerRow(c, peer) {
  if (!peer.row) {
    const vol = el('input', { type: 'range', min: '0', max: '100', oninput: () => callVol(peer.id, vol.value) });
    vol.value = String(Math.round(peer.vol * 100));
    peer.row = {
      box: el('div'), name: el('b'), info: el('span', { class: 'hint' }), vol,
      kick: el('button', { class: 'btn sm red', onclick: () => callKick(peer.id) }),
    };
  }
  const row = peer.row;
  row.box.className = 'cperson' + (peer.talk ? ' talk' : '');
  row.name.textContent = peer.name;
  const states = t('pcState');
  row.info.textContent = hostMark(c, peer.id) + ' · ' + (peer.muted ? '🔇 ' : '') + (states[peer.pc.connectionState] || '');
  row.kick.textContent = t('callKick');
  keepChildren(row.box, [row.name, row.info, el('span', { class: 'grow' }), row.vol, c.host === c.me ? row.kick : null]);
  return row.box;
}

// Puts these nodes into a box, unless the box's elements already are the same ones (spacers
// and new nodes aside), so that nothing moves under the pointer.
function keepChildren(box, nodes) {
  const wanted = nodes.filter(Boolean);
  const now = [...box.children];
  const kept = (list) => list.filter((n) => !n.classList.contains('grow'));
  const same = kept(now).length === kept(wanted).length && kept(now).every((n, i) => n === kept(wanted)[i]);
  if (!same) box.replaceChildren(...wanted);
}
