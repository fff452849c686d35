// Microphone and speakers: the device choices of the settings and their tests.
//
// Not in this version yet: until the device lists land, the call card of the settings shows
// the stored choice only (so that saving keeps it), and its test buttons say so.

// The device choice of the settings as stored: one option whose value is the stored device
// and whose data-n its stored name, "default" when none is stored.
function drawCallCard() {
  const stored = (select, value, name) => {
    const option = el('option', { value: value || '', 'data-n': name || '', text: name || t('dkDef') });
    select.replaceChildren(option);
    select.value = value || '';
  };
  stored($('#s_mic'), AJ.llamada.microfono, AJ.llamada.microfono_nombre);
  stored($('#s_spk'), AJ.llamada.bocina, AJ.llamada.bocina_nombre);
  $('#s_proc').checked = yes(AJ.llamada.procesar_voz);
}

function micTest() {
  notYet();
}

function testSpeaker() {
  notYet();
}
