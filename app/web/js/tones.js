// Tones on the chosen speaker: the ring of an incoming call and the ring-back of an outgoing
// one (440 Hz and 480 Hz together), and the three notes of the speaker test.

let RING = null;                               // the tone playing: { ac, kind, timer }

// Each kind: its loudness, how often it repeats and its bursts (start and end, in seconds).
const TONES = {
  in: { gain: 0.2, every: 3000, bursts: [[0, 0.4], [0.6, 1]] },
  out: { gain: 0.06, every: 6000, bursts: [[0, 2]] },
};

function sinkContext() {
  const ac = new AudioContext();
  const id = devState('spk').id;
  if (id && ac.setSinkId) ac.setSinkId(id).catch(() => {});
  return ac;
}

// One tone at a time; asking for the one already playing changes nothing.
function ringStart(kind) {
  const tone = TONES[kind];
  if (!tone || (RING && RING.kind === kind)) return;
  ringStop();
  let ac;
  try {
    ac = sinkContext();
  } catch {
    return;
  }
  const play = () => {
    const t0 = ac.currentTime + 0.05;
    const gain = ac.createGain();
    gain.gain.setValueAtTime(0, t0);
    for (const [from, to] of tone.bursts) {
      gain.gain.setValueAtTime(tone.gain, t0 + from);
      gain.gain.setValueAtTime(0, t0 + to);
    }
    gain.connect(ac.destination);
    const end = t0 + tone.bursts.at(-1)[1];
    for (const hz of [440, 480]) {
      const osc = ac.createOscillator();
      osc.frequency.value = hz;
      osc.connect(gain);
      osc.start(t0);
      osc.stop(end);
    }
  };
  play();
  RING = { ac, kind, timer: setInterval(play, tone.every) };
}

function ringStop() {
  if (!RING) return;
  clearInterval(RING.timer);
  RING.ac.close().catch(() => {});
  RING = null;
}

// Three rising notes on the chosen speaker, so the person hears where the sound comes out.
function testSpeaker() {
  let ac;
  try {
    ac = sinkContext();
  } catch {
    return;
  }
  const gain = ac.createGain();
  gain.gain.value = 0.15;
  gain.connect(ac.destination);
  [523, 659, 784].forEach((hz, i) => {
    const osc = ac.createOscillator();
    const at = ac.currentTime + i * 0.18;
    osc.frequency.value = hz;
    osc.connect(gain);
    osc.start(at);
    osc.stop(at + 0.16);
  });
  setTimeout(() => ac.close().catch(() => {}), 1200);
}
