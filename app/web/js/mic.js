// The microphone: opening it with fallbacks and retries, reopening it in every conversation at
// once when the devices change or it is lost, level meters, the watch for a microphone that
// gives only silence, and the microphone tests of the call tab and the settings.
//
// Every noteworthy event goes to the program's log with the tag [MICROFONO].

let METERS = new Map();                        // level meters by stream id
let MICW = null;                               // the silent-microphone watch
let MICFIX = null;                             // a pending repair after a lost microphone
let SWAPQ = Promise.resolve(true);             // microphone swaps, one after another
let TEST2 = null;                              // the call tab's microphone test
let MICTEST = null;                            // the settings' microphone test
let DEVCHANGE_T = null;

const MIC_RETRY_MS = 800;
const MIC_TRIES_EACH = 3;
const REPAIR_AFTER_MS = 900;
const SILENT_AFTER_MS = 6000;
const SILENT_BELOW = 0.6;

// What a failure to open the microphone tells the person, by the error's name.
const MIC_FAIL = {
  NotAllowedError: 'micDenied2', SecurityError: 'micDenied2', NotFoundError: 'micNone', OverconstrainedError: 'micNone',
  NotReadableError: 'micBusy', AbortError: 'micBusy',
};

function micLog(text) {
  return diag('[MICROFONO] ' + text);
}

// Opens the microphone: the chosen device, else the Windows default with the same processing,
// else with no constraints at all. A busy device is tried again (twice, 800 ms apart); a refused
// permission stops at once. Options: `proc` (voice processing, else the setting), `id` (a device
// instead of the chosen one), `quiet` (no toast about a fallback), `silent` (no toast about a
// failure). Resolves to the stream, or null.
async function getMic(opts = {}) {
  const proc = opts.proc === undefined ? yes((AJ.llamada || {}).procesar_voz) : !!opts.proc;
  const base = { echoCancellation: proc, noiseSuppression: proc, autoGainControl: proc };
  const hadLabels = DEVS.labels;
  if (!hadLabels) await loadDevs();
  const st = devState('mic', opts.id);
  const tries = [];
  if (st.want && st.id && !st.missing) tries.push({ name: 'elegido', audio: { ...base, deviceId: { exact: st.id } } });
  tries.push({ name: 'predeterminado', audio: base }, { name: 'sin opciones', audio: true });
  let last = null;
  for (const attempt of tries) {
    for (let n = 1; n <= MIC_TRIES_EACH; n++) {
      try {
        const stream = await navigator.mediaDevices.getUserMedia({ audio: attempt.audio });
        return await micOpened(stream, attempt.name, st, last, opts, hadLabels);
      } catch (e) {
        last = e || {};
        const who = attempt.name === 'elegido' ? ` «${st.name}»` : '';
        micLog(`no abrió (${attempt.name}${who}): ${last.name} ${last.message}`);
        if (last.name === 'NotAllowedError' || last.name === 'SecurityError') return micFailed(last, opts);
        if ((last.name === 'NotReadableError' || last.name === 'AbortError') && n < MIC_TRIES_EACH) {
          await sleep(MIC_RETRY_MS);
          continue;
        }
        break;
      }
    }
  }
  return micFailed(last, opts);
}

async function micOpened(stream, tryName, st, last, opts, hadLabels) {
  const track = stream.getAudioTracks()[0];
  if (last) micLog(`abierto con «${track ? track.label : ''}» (${tryName}) después de: ${last.name}`);
  if (st.want && tryName !== 'elegido' && !opts.quiet) toast(t('micFallback', st.name), 8000);
  if (!hadLabels) {
    await loadDevs();
    renderDock();
    renderAudioDevs();
  }
  watchMic(stream);
  return stream;
}

function micFailed(e, opts) {
  if (!opts.silent) {
    const name = e && e.name;
    const key = MIC_FAIL[name];
    toast(key ? t(key) : t('micErr', (e && (e.message || e.name)) || '?'), 9000);
  }
  return null;
}

// The microphone streams in use: the voice lines' mixer and the group call.
function micInUse() {
  return (MIX && MIX.mic) || (CALLX && CALLX.mic) || null;
}

function isMicInUse(stream) {
  return !!stream && ((MIX && MIX.mic === stream) || (CALLX && CALLX.mic === stream));
}

// Opens the microphone again for every conversation that uses one, one run at a time.
// Resolves to whether every reopening succeeded.
function swapAll(quiet) {
  SWAPQ = SWAPQ.catch(() => false).then(() => swapNow(quiet));
  return SWAPQ;
}

async function swapNow(quiet) {
  let ok = true;
  if (MIX && MIX.mic) {
    const stream = await getMic({ quiet, silent: quiet });
    if (stream) setMixMic(stream);
    else ok = false;
  }
  if (CALLX && CALLX.mic) {
    const stream = await getMic({ quiet, silent: quiet });
    if (stream && CALLX && CALLX.mic) {
      const old = CALLX.mic;
      const track = stream.getAudioTracks()[0];
      const oldTrack = old.getAudioTracks()[0];
      if (track && oldTrack) track.enabled = oldTrack.enabled;
      for (const peer of Object.values(CALLX.peers || {})) {
        const sender = peer.pc && peer.pc.getSenders().find((x) => x.track && x.track.kind === 'audio');
        if (sender) sender.replaceTrack(track).catch(() => {});
      }
      dropMeter(old.id);
      CALLX.mic = stream;
      stopTracks(old);
      callMeter();
    } else {
      ok = false;
    }
  }
  return ok;
}

// After a lost microphone or a change of devices, the toast for a reopening that worked.
function micBackToast(ms) {
  const st = devState('mic');
  toast(st.missing ? t('micFallback', st.name) : t('micBack'), ms);
}

// The browser's device-change event, 900 ms after the last one: the lists again, every element
// on the chosen speaker, and a microphone in use that is not the wanted one is reopened.
function onDevChange() {
  clearTimeout(DEVCHANGE_T);
  DEVCHANGE_T = setTimeout(devChanged, REPAIR_AFTER_MS);
}

async function devChanged() {
  await loadDevs();
  for (const media of audioEls()) applySink(media, true);
  renderAudioDevs();
  const stream = micInUse();
  if (!stream || MICFIX) return;
  const track = stream.getAudioTracks()[0];
  const st = devState('mic');
  const wanted = st.want ? st.name : DEVS.defMic;
  const using = track ? devName(track.label) : '';
  const ended = !track || track.readyState === 'ended';
  if (!ended && using === wanted) return;
  micLog(`cambio de dispositivos: en uso «${using || '-'}»${ended ? ' (caído)' : ''}, toca «${wanted || '-'}»`);
  if (await swapAll(true)) micBackToast(7000);
}

function watchDevices() {
  const media = navigator.mediaDevices;
  if (media && media.addEventListener) media.addEventListener('devicechange', onDevChange);
}

// A microphone track that ends: a test stops; a microphone in use is reopened once the
// devices have settled.
function watchMic(stream) {
  const track = stream.getAudioTracks()[0];
  if (!track) return;
  track.addEventListener('ended', () => {
    const test = [CALL_MIC_TEST, SETTINGS_MIC_TEST].find((kind) => kind.running() && kind.running().stream === stream);
    if (test) return stopMicTest(test);
    if (!isMicInUse(stream)) return;
    micLog(`«${track.label}» se cerró (desconectado o Windows lo quitó)`);
    if (MICFIX) return;
    MICFIX = setTimeout(async () => {
      try {
        await loadDevs();
        if (!isMicInUse(stream)) return;
        if (await swapAll(true)) micBackToast(8000);
        else toast(t('micLost'), 8000);
      } finally {
        MICFIX = null;
      }
    }, REPAIR_AFTER_MS);
  });
}

// The level of a stream, 0 to 100: the root mean square of 512 samples, times 400.
function levelOf(stream) {
  try {
    let meter = METERS.get(stream.id);
    if (!meter) {
      const ac = new AudioContext();
      const analyser = ac.createAnalyser();
      analyser.fftSize = 512;
      ac.createMediaStreamSource(stream).connect(analyser);
      meter = { ac, analyser, samples: new Float32Array(512) };
      METERS.set(stream.id, meter);
    }
    meter.analyser.getFloatTimeDomainData(meter.samples);
    let sum = 0;
    for (const v of meter.samples) sum += v * v;
    return Math.min(100, Math.sqrt(sum / meter.samples.length) * 400);
  } catch {
    return 0;
  }
}

function dropMeter(id) {
  const meter = METERS.get(id);
  if (!meter) return;
  METERS.delete(id);
  meter.ac.close().catch(() => {});
}

// Watches the voice lines' microphone (every 200 ms while lines exist): 6 s after it opened,
// one log line on what it gives; when its level never passed 0.6 in that time it is silent, and
// the calls panel warns (micWarning) until the level passes 2.
function micWatch(stream, level) {
  const track = stream && stream.getAudioTracks()[0];
  if (!track || !track.enabled || (MIX && MIX.muted)) {
    MICW = null;
    return;
  }
  const now = Date.now();
  if (!MICW || MICW.id !== stream.id) MICW = { id: stream.id, since: now, max: 0, silent: false, logged: false, label: track.label, muted: track.muted };
  MICW.muted = track.muted;
  if (MICW.silent && level > 2) {
    MICW = { id: stream.id, since: now, max: level, silent: false, logged: true, label: track.label, muted: track.muted };
    renderDock();
    return;
  }
  MICW.max = Math.max(MICW.max, level);
  if (now - MICW.since < SILENT_AFTER_MS) return;
  if (!MICW.logged) {
    MICW.logged = true;
    const set = track.getSettings ? track.getSettings() : {};
    const call = AJ.llamada || {};
    micLog(`«${MICW.label}» · ${track.readyState}${track.muted ? ' · SIN DATOS DE WINDOWS (muted)' : ''}` +
      ` · nivel máx ${Math.round(MICW.max * 10) / 10} en 6 s · ${set.sampleRate || '?'} Hz · canales ${set.channelCount || '?'}` +
      ` · elegido ${call.microfono ? 'sí' : 'predeterminado'} · procesar ${call.procesar_voz ?? ''}`);
  }
  if (!MICW.silent && MICW.max < SILENT_BELOW) {
    MICW.silent = true;
    renderDock();
  }
}

// The warning of a silent microphone, or the empty text.
function micWarning() {
  if (!MICW || !MICW.silent) return '';
  return '⚠ ' + t('micSilent', MICW.label) + (MICW.muted ? ' ' + t('micBlocked') : '');
}

// The two microphone tests, the call tab's and the settings', run in toggleMicTest; each names
// what is its own: its meter, how often it reads the level, how it opens the microphone, what
// it redraws once the microphone is open, and the result line that says from 5 s on whether
// sound comes (the call tab's only). A running test is kept in a global of its own (`TEST2`,
// `MICTEST`), where the watch of an ending track finds it.
//
// The call tab's test: the chosen microphone, and the tab's device lists again, now with names.
const CALL_MIC_TEST = {
  meter: '#dMeter', result: '#dMicRes', everyMs: 120,
  running: () => TEST2, keep: (test) => (TEST2 = test),
  mic: () => ({}),
  opened: async () => {
    await loadDevs();
    renderAudioDevs();
  },
};
// The settings' test: the device and processing chosen in the form, and the form's lists again
// when they held one microphone at most (no names before the microphone was allowed).
const SETTINGS_MIC_TEST = {
  meter: '#testMeter', result: null, everyMs: 100,
  running: () => MICTEST, keep: (test) => (MICTEST = test),
  mic: () => ({ id: $('#s_mic').value, proc: $('#s_proc').checked, quiet: true }),
  opened: (micsBefore) => {
    if (micsBefore <= 1) drawCallCard();
  },
};
const MIC_TEST_MS = 15000;
const MIC_RESULT_AFTER_MS = 5000;

function micTest2() {
  return toggleMicTest(CALL_MIC_TEST);
}

function micTest() {
  return toggleMicTest(SETTINGS_MIC_TEST);
}

// A microphone test: a second press stops it, and so do 15 s.
async function toggleMicTest(kind) {
  if (kind.running()) return stopMicTest(kind);
  kind.keep({ stream: null });
  const micsBefore = DEVS.mics.length;
  const stream = await getMic(kind.mic());
  if (!stream || !kind.running()) {
    stopTracks(stream);
    kind.keep(null);
    return;
  }
  await kind.opened(micsBefore);
  const test = { stream, since: Date.now(), max: 0 };
  kind.keep(test);
  test.timer = setInterval(() => showMicTest(kind, test), kind.everyMs);
  test.stop = setTimeout(() => stopMicTest(kind), MIC_TEST_MS);
}

// The level on the test's meter and, from 5 s on, whether sound comes.
function showMicTest(kind, test) {
  const level = levelOf(test.stream);
  test.max = Math.max(test.max, level);
  setMeter($(kind.meter), level);
  if (!kind.result || Date.now() - test.since < MIC_RESULT_AFTER_MS) return;
  const track = test.stream.getAudioTracks()[0];
  const text = test.max < SILENT_BELOW
    ? t('micSilent', track ? track.label : '') + (track && track.muted ? ' ' + t('micBlocked') : '')
    : t('micOk');
  const line = $(kind.result);
  if (line) line.textContent = text;
}

function stopMicTest(kind) {
  const test = kind.running();
  kind.keep(null);
  if (!test || !test.stream) return;
  clearInterval(test.timer);
  clearTimeout(test.stop);
  dropMeter(test.stream.id);
  stopTracks(test.stream);
  setMeter($(kind.meter), 0);
}

function setMeter(meter, level) {
  const bar = meter && meter.querySelector('i');
  if (bar) bar.style.width = Math.round(level) + '%';
}
