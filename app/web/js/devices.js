// Speakers and microphones: the browser's lists, the chosen devices found again by name when
// Windows gives them a new identifier, every sound element sent to the chosen speaker, and the
// device choices of the call tab and of the settings.
//
// The choices are kept in the settings of [llamada]: microfono and bocina (the browser's device
// identifiers), microfono_nombre and bocina_nombre (their names, by which a device that comes
// back under another identifier is recognised).

let DEVS = { mics: [], outs: [], labels: false, defMic: '' };
let SPKWARN = '';                              // the missing speaker already told about

const DEVICE_KEYS = {
  mic: { id: 'microfono', name: 'microfono_nombre', list: 'mics', tag: '[MICROFONO]' },
  spk: { id: 'bocina', name: 'bocina_nombre', list: 'outs', tag: '[BOCINA]' },
};

// A device's name without the "Default - " or "Communications - " that Windows puts before the
// device it currently uses for that role.
function devName(label) {
  return String(label ?? '').trim().replace(/^(default|predeterminad[oa]|communications|comunicaciones)\s*-\s*/i, '').trim();
}

// The device with that identifier, else the one with the same name.
function devFind(list, id, name) {
  if (!id) return null;
  const exact = list.find((d) => d.deviceId === id);
  if (exact) return exact;
  const wanted = devName(name);
  return wanted ? list.find((d) => devName(d.label) === wanted) || null : null;
}

// The chosen device of a kind ("mic" or "spk"), or the one forced: its identifier now (empty
// for the Windows default, or when it is missing), whether one is wanted, whether it is
// missing, and its name. Without labels (before the microphone was ever allowed) nothing can
// be looked up, and the saved choice is taken as it is.
function devState(kind, forced) {
  const keys = DEVICE_KEYS[kind];
  const call = AJ.llamada || {};
  const saved = String(call[keys.id] ?? '');
  const id = forced === undefined || forced === null ? saved : String(forced);
  const savedName = id === saved ? String(call[keys.name] ?? '') : '';
  if (!id) return { id: '', want: false, missing: false, name: '' };
  if (!DEVS.labels) return { id, want: true, missing: false, name: savedName };
  const found = devFind(DEVS[keys.list], id, savedName);
  return { id: found ? found.deviceId : '', want: true, missing: !found, name: found ? devName(found.label) : savedName };
}

// The browser's devices, without its "default" and "communications" aliases.
async function loadDevs() {
  let list = [];
  try {
    list = await navigator.mediaDevices.enumerateDevices();
  } catch {}
  const real = (d) => d.deviceId && d.deviceId !== 'default' && d.deviceId !== 'communications';
  const def = list.find((d) => d.kind === 'audioinput' && d.deviceId === 'default');
  DEVS = {
    mics: list.filter((d) => d.kind === 'audioinput' && real(d)),
    outs: list.filter((d) => d.kind === 'audiooutput' && real(d)),
    labels: list.some((d) => d.label),
    defMic: def ? devName(def.label) : '',
  };
  await devHeal();
  return DEVS;
}

// A chosen device found only by name gets its new identifier saved, and a changed name too.
async function devHeal() {
  if (!DEVS.labels) return;
  const call = (AJ.llamada = AJ.llamada || {});
  const changes = {};
  for (const keys of Object.values(DEVICE_KEYS)) {
    const id = String(call[keys.id] ?? '');
    if (!id) continue;
    const found = devFind(DEVS[keys.list], id, call[keys.name]);
    if (!found) continue;
    const name = devName(found.label);
    if (found.deviceId !== id) {
      changes[keys.id] = found.deviceId;
      diag(`${keys.tag} «${name}» volvió con otro identificador; lo actualizo`);
    }
    if (name !== String(call[keys.name] ?? '')) changes[keys.name] = name;
  }
  if (!Object.keys(changes).length) return;
  Object.assign(call, changes);
  await postOrNull('/api/ajustes', { llamada: changes });
}

// A new audio element that plays on the chosen speaker (or says that it is gone).
function audioOut() {
  const audio = new Audio();
  audio.autoplay = true;
  applySink(audio, false);
  return audio;
}

// Every audio element of the page: the sessions', the voice lines' and the group call's.
function audioEls() {
  const list = [];
  for (const s of TS.values()) list.push(s.aud, s.vaud);
  if (HSES) list.push(HSES.vaud);
  for (const line of LINES.values()) list.push(line.audio);
  if (CALLX) for (const peer of Object.values(CALLX.peers || {})) list.push(peer.audio);
  return list.filter(Boolean);
}

// Sends an element to the chosen speaker; a speaker that is gone or refused leaves the sound
// on the Windows default. That a chosen speaker is gone is said once per speaker, and never by
// the re-apply after a change of devices (quiet): the person is told when sound next starts.
async function applySink(media, quiet) {
  if (!media || typeof media.setSinkId !== 'function') return;
  const st = devState('spk');
  if (st.missing && !quiet && SPKWARN !== st.name) {
    SPKWARN = st.name;
    toast(t('spkFallback', st.name), 8000);
  }
  if (media.sinkId === st.id) return;
  try {
    await media.setSinkId(st.id);
  } catch (e) {
    diag(`[BOCINA] «${st.name}» no se pudo usar: ${e && e.name}; uso la predeterminada`);
    try {
      await media.setSinkId('');
    } catch {}
  }
}

// Saves a chosen device of a kind with its name (kept as it was for an identifier not in the
// list, empty for the Windows default).
function saveDevice(kind, id) {
  const keys = DEVICE_KEYS[kind];
  const call = (AJ.llamada = AJ.llamada || {});
  const found = DEVS[keys.list].find((d) => d.deviceId === id);
  const name = !id ? '' : found ? devName(found.label) : String(call[keys.name] ?? '');
  call[keys.id] = id;
  call[keys.name] = name;
  return postOrNull('/api/ajustes', { llamada: { [keys.id]: id, [keys.name]: name } });
}

// A speaker chosen by the person. The confirmation comes before the elements move, so that a
// chosen speaker that is not connected leaves its warning on screen instead.
function setSpeaker(id) {
  saveDevice('spk', id);
  SPKWARN = '';
  toast(t('spkSet'));
  for (const media of audioEls()) applySink(media, false);
  if (RING && RING.ac.setSinkId) RING.ac.setSinkId(devState('spk').id).catch(() => {});
  renderAudioDevs();
}

function setMicDev(id) {
  saveDevice('mic', id);
  renderAudioDevs();
  swapAll(false);
  toast(t('micSet'));
}

// The options of a device choice: the Windows default (for microphones with the name of the
// device it is now), the chosen device when it is gone or not listed, then every device.
function devOpts(list, kind) {
  const st = devState(kind);
  const keys = DEVICE_KEYS[kind];
  const saved = String((AJ.llamada || {})[keys.id] ?? '');
  const short = (id) => String(id).slice(0, 10);
  const opts = [el('option', { value: '', 'data-n': '', text: t('dkDef') + (kind === 'mic' && DEVS.defMic ? ` (${DEVS.defMic})` : '') })];
  let selected = st.want ? null : '';
  if (st.want && st.missing) {
    opts.push(el('option', { value: saved, 'data-n': st.name, text: `⚠ ${st.name || short(saved)} — ${t('devGone')}` }));
    selected = saved;
  } else if (st.want && !list.some((d) => d.deviceId === st.id)) {
    opts.push(el('option', { value: st.id, 'data-n': st.name, text: st.name || short(st.id) }));
    selected = st.id;
  }
  for (const d of list) opts.push(el('option', { value: d.deviceId, 'data-n': devName(d.label), text: d.label || short(d.deviceId) }));
  if (selected === null) selected = st.id;
  return { opts, selected };
}

function fillChoice(select, list, kind) {
  const { opts, selected } = devOpts(list, kind);
  select.replaceChildren(...opts);
  select.value = selected;
}

// The speaker and microphone of the call tab, with their tests; without devices, the hint that
// their names come once the microphone was allowed.
function renderAudioDevs() {
  const box = $('#audioDevs');
  if (!box) return;
  if (!DEVS.mics.length && !DEVS.outs.length) {
    box.replaceChildren(el('p', { class: 'hint', text: t('devsHint') }));
    return;
  }
  const spk = el('select', { id: 'dSpk', onchange: (ev) => setSpeaker(ev.target.value) });
  fillChoice(spk, DEVS.outs, 'spk');
  const mic = el('select', { id: 'dMic', onchange: (ev) => setMicDev(ev.target.value) });
  fillChoice(mic, DEVS.mics, 'mic');
  box.replaceChildren(
    el('label', { class: 'lbl', for: 'dSpk', text: t('dkSpk') }),
    el('div', { class: 'btnrow' }, spk, el('button', { class: 'btn sm', text: t('spkTest'), onclick: () => testSpeaker() })),
    el('label', { class: 'lbl', for: 'dMic', text: t('dkMic') }),
    el('div', { class: 'btnrow' }, mic, el('button', { id: 'dMicTest', class: 'btn sm', text: t('sMicTest'), onclick: () => micTest2() })),
    el('div', { id: 'dMeter', class: 'meter' }, el('i')),
    el('p', { id: 'dMicRes', class: 'hint' }));
}

// The device choices of the settings' call card, drawn at once from what is known and again
// once the list is read.
function drawCallCard() {
  const draw = () => {
    fillChoice($('#s_mic'), DEVS.mics, 'mic');
    fillChoice($('#s_spk'), DEVS.outs, 'spk');
  };
  draw();
  $('#s_proc').checked = yes((AJ.llamada || {}).procesar_voz);
  loadDevs().then(draw);
}
