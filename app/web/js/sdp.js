// Session descriptions: the video codecs preferred for the screen, and the Opus parameters
// written into every offer and answer (the PC's sound in stereo at a high bit rate, the voice
// in short packets), since the browser offers neither by itself.

// Codec ranks for the screen: H.264 that packs frames into several packets first, then other
// H.264, VP9, AV1 and VP8; retransmission, redundancy and error-correction entries last.
function codecRank(codec) {
  const type = String(codec.mimeType || '').toLowerCase();
  if (type === 'video/h264') return /packetization-mode=1/.test(codec.sdpFmtpLine || '') ? 0 : 1;
  return { 'video/vp9': 2, 'video/av1': 3, 'video/vp8': 4 }[type] ?? 9;
}

function prefCodecs(transceiver) {
  try {
    const caps = RTCRtpReceiver.getCapabilities('video');
    if (!caps || !Array.isArray(caps.codecs)) return;
    // Array sort is stable: codecs of one rank keep the browser's order.
    transceiver.setCodecPreferences([...caps.codecs].sort((a, b) => codecRank(a) - codecRank(b)));
  } catch (e) {
    console.warn('codec preferences refused', e);
  }
}

const OPUS_PC_SOUND = [['stereo', '1'], ['sprop-stereo', '1'], ['maxaveragebitrate', '192000'], ['useinbandfec', '1']];
const OPUS_VOICE = [['minptime', '10'], ['useinbandfec', '1'], ['usedtx', '0']];

// Writes the Opus parameters into every audio section: the first audio section of a session
// is the PC's sound, every other one a voice; with `voiceOnly` every audio section is a voice.
function mungeOpus(sdp, voiceOnly = false) {
  let audioSections = 0;
  return String(sdp).split(/(?=\r\nm=)/).map((part) => {
    if (!/^(\r\n)?m=audio/.test(part)) return part;
    const position = voiceOnly ? 1 : audioSections++;
    return opusSection(part, position === 0 ? OPUS_PC_SOUND : OPUS_VOICE);
  }).join('');
}

function mungeVoice(sdp) {
  return mungeOpus(sdp, true);
}

// One audio section with `wanted` set on its Opus format line: existing values replaced in
// place, missing ones appended; a section without Opus at 48 kHz is left as it is.
function opusSection(part, wanted) {
  const rtpmap = /a=rtpmap:(\d+) opus\/48000[^\r\n]*/i.exec(part);
  if (!rtpmap) return part;
  const pt = rtpmap[1];
  const fmtp = new RegExp(`a=fmtp:${pt} ([^\\r\\n]*)`).exec(part);
  if (!fmtp) {
    const line = `\r\na=fmtp:${pt} ${wanted.map(([k, v]) => `${k}=${v}`).join(';')}`;
    const end = rtpmap.index + rtpmap[0].length;
    return part.slice(0, end) + line + part.slice(end);
  }
  const pairs = fmtp[1].split(';').filter((p) => p.trim() !== '').map((p) => {
    const fields = p.split('=');
    return [fields[0].trim(), fields[1]];
  });
  for (const [name, value] of wanted) {
    const found = pairs.find((p) => p[0] === name);
    if (found) found[1] = value;
    else pairs.push([name, value]);
  }
  const text = pairs.map(([k, v]) => (v === undefined ? k : `${k}=${v}`)).join(';');
  return part.slice(0, fmtp.index) + `a=fmtp:${pt} ${text}` + part.slice(fmtp.index + fmtp[0].length);
}
