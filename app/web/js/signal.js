// The signalling server: this PC's registration under its ID and the status box that shows it.

let SRV = {};                                 // signalling server health: turn, v
let ICE = { at: 0, list: [] };                // ICE server list and when it was fetched
let HOST = { ws: null, state: 'off', retry: 0, timer: null, ping: null, stop: false, req: null }; // registration

// The registration status box: class and text by state; the switch follows the setting.
const HOST_STATES = {
  online: ['ok', 'online'],
  connecting: ['warn', 'connecting'],
  error: ['bad', 'offlineSrv'],
  off: ['', 'unavailable'],
  taken: ['bad', 'srvTaken'],
  replaced: ['bad', 'srvReplaced'],
};
function renderHostStatus() {
  const [cls, key] = HOST_STATES[HOST.state] || HOST_STATES.off;
  const box = $('#hostStatus');
  box.className = 'status' + (cls ? ' ' + cls : '');
  const parts = [el('i', { class: 'dot' }), el('span', { class: 'grow', text: t(key) })];
  if (HOST.state === 'replaced') parts.push(el('button', { class: 'btn sm', text: t('reconnect'), onclick: () => hostConnect() }));
  box.replaceChildren(...parts);
  $('#avail').checked = yes(AJ.recibir && AJ.recibir.disponible);
  renderPills();
}

// The application word that this program's signalling server gives in its health answer.
const APP_ID = 'vantrisupport';

// The availability switch: saved, then the registration follows it.
async function setAvail(on) {
  AJ.recibir.disponible = on ? 'si' : 'no';
  try {
    await post('/api/ajustes', { recibir: { disponible: AJ.recibir.disponible } });
  } catch {}
  if (on) hostConnect();
  else hostDisconnect();
}

// Not in this version yet: the registration with the signalling server.
function hostConnect() {
  renderHostStatus();
}

function hostDisconnect() {
  renderHostStatus();
}

function checkServer() {}
