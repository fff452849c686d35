// The peer connection of a phone call: one audio track each way (this PC's side is the line's
// mixer output) and the "ph" channel, on which each side tells the other that it holds, mutes
// or hangs up. The caller offers; its signalling goes on its "/ring/" socket, the callee's on
// the registration socket.

const PHONE_CONNECT_MS = 40000;
const PHONE_GRACE_MS = 12000;
const PHONE_STATS_MS = 2000;

async function phonePC(line, offer) {
  const list = Array.isArray(line.ice) && line.ice.length ? line.ice : await iceServers();
  if (!lineAlive(line)) return;
  const pc = new RTCPeerConnection({ iceServers: list, bundlePolicy: 'max-bundle' });
  line.pc = pc;
  pc.addTrack(line.track, line.dest.stream);
  pc.ontrack = (ev) => {
    if (lineAlive(line) && line.pc === pc) lineRemote(line, (ev.streams && ev.streams[0]) || new MediaStream([ev.track]));
  };
  pc.onicecandidate = (ev) => {
    if (ev.candidate && ev.candidate.candidate) phoneSig(line, { ice: ev.candidate.toJSON ? ev.candidate.toJSON() : ev.candidate });
  };
  pc.onconnectionstatechange = () => phoneState(line, pc);
  line.connT = setTimeout(() => {
    if (!lineAlive(line) || line.state === 'active') return;
    toast(t('phFail') + ' · ' + line.peer, 8000);
    lineEnd(line, 'failed');
  }, PHONE_CONNECT_MS);
  line.statT = setInterval(() => phoneStats(line, pc), PHONE_STATS_MS);
  for (const data of line.sigq.splice(0)) phoneSignal(line, data);
  if (!offer) {
    pc.ondatachannel = (ev) => {
      if (ev.channel.label === 'ph') wireLineDC(line, ev.channel);
    };
    return;
  }
  wireLineDC(line, pc.createDataChannel('ph'));
  try {
    const made = await pc.createOffer();
    if (!lineAlive(line) || line.pc !== pc) return;
    await pc.setLocalDescription({ type: 'offer', sdp: mungeVoice(made.sdp) });
    if (!lineAlive(line) || line.pc !== pc) return;
    phoneSig(line, { sdp: { type: 'offer', sdp: pc.localDescription.sdp } });
  } catch (e) {
    console.warn('the call offer failed', e);
  }
}

function phoneState(line, pc) {
  if (!lineAlive(line) || line.pc !== pc) return;
  const state = pc.connectionState;
  if (state === 'connected') {
    clearTimeout(line.lostT);
    clearTimeout(line.connT);
    if (line.state === 'active') return;
    line.state = 'active';
    line.started = Date.now();
    linesChanged();
  } else if (state === 'failed') {
    toast(t(line.state === 'active' ? 'phLost' : 'phFail') + ' · ' + line.peer, 8000);
    lineEnd(line, 'failed');
  } else if (state === 'disconnected') {
    clearTimeout(line.lostT);
    line.lostT = setTimeout(() => {
      if (!lineAlive(line) || line.pc !== pc || pc.connectionState === 'connected') return;
      toast(t('phLost') + ' · ' + line.peer, 7000);
      lineEnd(line, 'lost');
    }, PHONE_GRACE_MS);
  }
}

// The "ph" channel: the other side's hang-up, mute and hold. A channel that opens while this
// side holds or is muted tells it at once.
function wireLineDC(line, dc) {
  line.dc = dc;
  dc.onopen = () => {
    if (lineAlive(line) && (line.held || (MIX && MIX.muted))) lineNotify(line);
  };
  dc.onmessage = (ev) => {
    if (!lineAlive(line)) return;
    const m = readFrame(ev.data);
    if (!m) return;
    if (m.t === 'bye') {
      lineEnd(line, 'peer', false);
    } else if (m.t === 'mute') {
      line.peerMuted = m.on === true;
      renderDock();
    } else if (m.t === 'hold') {
      line.peerHold = m.on === true;
      renderDock();
    }
  };
}

// Sends a signalling payload: the caller on its socket, the callee on the registration socket.
function phoneSig(line, data) {
  if (!lineAlive(line)) return;
  if (line.role === 'caller') wsSend(line.ws, { t: 'signal', data });
  else hsend({ t: 'csignal', cid: line.cid, data });
}

// A received signalling payload, applied one at a time in the order they came; before the peer
// connection exists it waits.
function phoneSignal(line, data) {
  if (!lineAlive(line) || !data || typeof data !== 'object') return;
  if (!line.pc) {
    line.sigq.push(data);
    return;
  }
  line.signals = line.signals.then(() => applyPhoneSignal(line, data));
  return line.signals;
}

async function applyPhoneSignal(line, data) {
  const pc = line.pc;
  if (!lineAlive(line) || !pc) return;
  try {
    if (data.sdp) {
      await pc.setRemoteDescription(data.sdp);
      if (!lineAlive(line) || line.pc !== pc) return;
      for (const candidate of line.iceq.splice(0)) await pc.addIceCandidate(candidate).catch(() => {});
      if (data.sdp.type !== 'offer') return;
      const answer = await pc.createAnswer();
      if (!lineAlive(line) || line.pc !== pc) return;
      await pc.setLocalDescription({ type: 'answer', sdp: mungeVoice(answer.sdp) });
      if (!lineAlive(line) || line.pc !== pc) return;
      phoneSig(line, { sdp: { type: 'answer', sdp: pc.localDescription.sdp } });
    } else if (data.ice) {
      if (!pc.remoteDescription) line.iceq.push(data.ice);
      else await pc.addIceCandidate(data.ice).catch(() => {});
    }
  } catch (e) {
    console.warn('call signalling failed', e);
  }
}

// The round trip and whether the call goes through the relay, from the nominated pair that
// succeeded.
async function phoneStats(line, pc) {
  let stats;
  try {
    stats = await pc.getStats();
  } catch {
    return;
  }
  if (!lineAlive(line) || line.pc !== pc) return;
  const list = [...stats.values()];
  const pair = list.find((r) => r.type === 'candidate-pair' && r.nominated && r.state === 'succeeded');
  if (!pair) return;
  const byId = (id) => list.find((r) => r.id === id) || {};
  if (typeof pair.currentRoundTripTime === 'number') line.rtt = pair.currentRoundTripTime;
  line.relay = byId(pair.localCandidateId).candidateType === 'relay' || byId(pair.remoteCandidateId).candidateType === 'relay';
}
