// The statistics line of a session, read from its peer connection every 2 s: the path (relay
// or direct), the round trip, the picture's frame rate and size, and the bit rate. The host's
// line shows in the host bar (#hbS), the technician's in the viewer's bar (#vStat) for the
// session in view.

const STATS_EVERY_MS = 2000;

function startStats(s) {
  clearInterval(s.statT);
  s.lastB = null;
  s.lastT = 0;
  s.statT = setInterval(() => stats(s), STATS_EVERY_MS);
}

async function stats(s) {
  const pc = s.pc;
  if (s.dead || !pc) return;
  let reports;
  try {
    reports = await pc.getStats();
  } catch {
    return;
  }
  if (s.dead || s.pc !== pc) return;
  s.statTxt = statLine(s, [...reports.values()], Date.now());
  if (s.role === 'host') {
    const line = $('#hbS');
    if (line && HSES === s) line.textContent = s.statTxt;
  } else if (CUR === s.k) {
    $('#vStat').textContent = s.statTxt;
  }
}

// The line from one reading; remembers the byte count for the next one's bit rate.
function statLine(s, reports, now) {
  const byId = new Map(reports.map((r) => [r.id, r]));
  const pair = reports.find((r) => r.type === 'candidate-pair' && (r.nominated || r.selected) && r.state === 'succeeded');
  const video = reports.find((r) => r.type === (s.role === 'host' ? 'outbound-rtp' : 'inbound-rtp') && (r.kind || r.mediaType) === 'video');
  const parts = [];
  if (pair) {
    const relay = [pair.localCandidateId, pair.remoteCandidateId].some((id) => (byId.get(id) || {}).candidateType === 'relay');
    parts.push(relay ? 'TURN' : 'P2P');
    if (typeof pair.currentRoundTripTime === 'number') parts.push(Math.round(pair.currentRoundTripTime * 1000) + ' ms');
  }
  if (video) {
    if (typeof video.framesPerSecond === 'number') parts.push(Math.round(video.framesPerSecond) + ' fps');
    if (video.frameWidth && video.frameHeight) parts.push(`${video.frameWidth}×${video.frameHeight}`);
    const bytes = Number(s.role === 'host' ? video.bytesSent : video.bytesReceived);
    if (Number.isFinite(bytes)) {
      if (s.lastB !== null && now > s.lastT) {
        const kbps = ((bytes - s.lastB) * 8) / (now - s.lastT);
        if (kbps >= 0) parts.push(kbps >= 1000 ? (kbps / 1000).toFixed(1) + ' Mbps' : Math.round(kbps) + ' kbps');
      }
      s.lastB = bytes;
      s.lastT = now;
    }
  }
  return parts.join(' · ');
}
