// This PC's identity card: its ID and password, shown, changed, regenerated and copied.

let ID = null;                                // answer of POST /api/identidad
let ME_SHOW = false;                          // the identity card shows the password

async function loadIdentity() {
  const answer = await post('/api/identidad', {});
  if (!isAnswer(answer) || typeof answer.id !== 'string') throw new Error('no identity');
  ID = answer;
  renderMe();
}

function renderMe() {
  if (!ID) return;
  $('#myId').textContent = ID.id_bonito || prettyId(ID.id);
  const key = $('#myKey');
  key.textContent = ME_SHOW ? String(ID.clave ?? '') : '••••••••';
  key.classList.toggle('oculta', !ME_SHOW);
  $('#keyEye').textContent = ME_SHOW ? '🙈' : '👁';
}

function toggleKey() {
  ME_SHOW = !ME_SHOW;
  renderMe();
}

function editKey() {
  if (!ID) return;
  modal(`<h3>${esc(t('keyEditT'))}</h3><p>${esc(t('keyEditTxt'))}</p>` +
    `<input id="keyNew" class="idin" maxlength="32" autocomplete="off" value="${esc(ID.clave)}">` +
    `<div class="btnrow"><button class="btn" onclick="closeModal()">${esc(t('close'))}</button>` +
    `<button class="btn pri" onclick="saveKey()">${esc(t('keySave'))}</button></div>`);
  setTimeout(() => {
    const field = $('#keyNew');
    if (field) {
      field.focus();
      field.select();
    }
  }, 50);
}

async function saveKey() {
  const field = $('#keyNew');
  if (!field) return;
  const r = await postOrNull('/api/clave/poner', { clave: field.value });
  if (!r || r.ok !== true) {
    toast((r && r.msg) || '…', 6000);
    return;
  }
  ID.clave = r.clave;
  closeModal();
  ME_SHOW = true;
  renderMe();
  toast(t('keySaved'));
}

async function newKey() {
  if (!confirm(t('newKeyAsk'))) return;
  const r = await postOrNull('/api/clave/nueva', {});
  if (!r || typeof r.clave !== 'string') return;
  ID.clave = r.clave;
  ME_SHOW = true;
  renderMe();
  toast(t('newKeyDone', r.clave), 6000);
}

function copyBoth() {
  if (!ID) return;
  copyText(t('copyBothTxt', ID.id_bonito, ID.clave));
}
