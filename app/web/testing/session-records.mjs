// Connected support sessions made straight in a started sandbox page, for the features that
// run on their data channels (chat, files): a record of either role with its "ctl" and
// "file" channels open, without the signalling that would lead to it.
import { startedPage } from './signal-fixture.mjs';

// A started page holding the sessions asked for: `host` (the technician's name, when this PC
// gets support) and `techs` (the names of the PCs this PC gives support to; the last one is
// in view). page.ses maps each name to its record.
export async function pageWithSessions({ host = null, techs = [], routes } = {}) {
  const page = await startedPage({ routes });
  page.ses = {};
  const add = (role, name) => {
    page.ses[name] = page.run(`(() => {
      const s = newSession('${role}', { peer: ${JSON.stringify(name)}, peerId: '305118442', accepted: true, connected: true, started: Date.now() });
      s.pc = new RTCPeerConnection({});
      for (const label of ['ctl', 'file']) {
        const dc = s.pc.createDataChannel(label);
        wireDC(s, dc);
        dc.open();
      }
      if (s.role === 'host') HSES = s;
      else TS.set(s.k, s), (CUR = s.k);
      return s;
    })()`);
  };
  if (host !== null) add('host', host);
  for (const name of techs) add('tech', name);
  page.run('sessionsChanged()');
  // What a session's channel sent: JSON texts parsed, binary pieces as they are.
  page.sent = (name, label) => page.ses[name].dc[label].sent;
  page.frames = (name) => page.sent(name, 'file').filter((m) => typeof m.t === 'string');
  page.pieces = (name) => page.sent(name, 'file').filter((m) => typeof m.t !== 'string');
  page.xfer = () => [...page.$('#xfer').children].map((box) => box.textContent);
  return page;
}
