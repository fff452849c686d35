// Technician sessions in the page sandbox, taken as far as a test needs: asked for through the
// connect form, accepted by the host PC, its offer applied, its three channels open, connected,
// and greeted by the host's "hello".
import { SESSION_SDP } from './browser-fakes.mjs';
import { STUN_ICE, settle, startedPage } from './signal-fixture.mjs';

export const PEERS = ['305118442', '305118443', '305118444', '305118445'];

// Opens a session to `id`: { s (the record), ws, pc, dc: { ctl, mov, file } }. `hello` is the
// host's greeting (fields over a default that allows control), or false for none.
export async function openSession(page, id, { control = true, pass = '', name = 'Caja ' + id.slice(-1), hello = {}, connected = true } = {}) {
  page.$('#tId').value = id;
  page.$('#tKey').value = pass;
  page.$('#tCtl').checked = control;
  page.run('connectTo()');
  await settle();
  const ws = page.world.sockets.at(-1);
  ws.open();
  ws.receive({ t: 'accepted', name, iceServers: STUN_ICE });
  ws.receive({ t: 'signal', data: { sdp: { type: 'offer', sdp: SESSION_SDP } } });
  await settle();
  const pc = page.world.pcs.at(-1);
  const dc = {};
  for (const label of ['ctl', 'file', 'mov']) {
    dc[label] = pc.offerChannel(label);
    dc[label].open();
  }
  if (connected) pc.setState('connected');
  const s = page.run('curS()');
  if (hello) dc.ctl.receive({ t: 'hello', name, control: true, audio: true, hasAudio: true, mons: [], mon: 0, monsw: true, surface: 'monitor', quality: 'auto', fps: 30, ...hello });
  await settle();
  return { s, ws, pc, dc };
}

// A started page with `count` sessions open (the last one in view).
export async function techPage(count = 1, options = {}) {
  const page = await startedPage(options.page);
  const sessions = [];
  for (let i = 0; i < count; i++) sessions.push(await openSession(page, PEERS[i], options));
  page.$('#toast').textContent = '';
  return { page, sessions };
}

// The input messages a session's channel carried since `from`.
export function inputs(dc, from = 0) {
  return dc.sent.slice(from).filter((m) => m.t === 'in').map((m) => m.ev);
}
