// The tabs of the sidebar with their navigation history.

let NAV_HIST = [];                            // tabs to go back to, oldest first
let CUR_TAB = 'conectar';

const NAV_MAX = 20;
const TAB_I18N = { conectar: 'tabConnect', llamada: 'tabCall', ajustes: 'tabSettings', ayuda: 'tabHelp' };

function showTab(name, push = true) {
  if (push && CUR_TAB !== name) {
    NAV_HIST.push(CUR_TAB);
    if (NAV_HIST.length > NAV_MAX) NAV_HIST.shift();
  }
  CUR_TAB = name;
  for (const tab of document.querySelectorAll('.tab[data-tab]')) tab.classList.toggle('on', tab.dataset.tab === name);
  for (const section of document.querySelectorAll('section[id^="tab-"]')) section.classList.toggle('hide', section.id !== 'tab-' + name);
  renderTopTitle();
  if (name === 'ayuda') loadManual();
  else if (name === 'ajustes') loadSettings();
  window.scrollTo(0, 0);
}

function renderTopTitle() {
  $('#topTitle').textContent = t(TAB_I18N[CUR_TAB] || 'tabConnect');
  $('#navBack').disabled = NAV_HIST.length === 0;
}

function navBack() {
  if (NAV_HIST.length) showTab(NAV_HIST.pop(), false);
}

// Reloads the state, then what the tab shown draws.
async function navRefresh() {
  await loadState();
  if (CUR_TAB === 'ajustes') await loadSettings();
  else if (CUR_TAB === 'ayuda') loadManual(LANG);
  toast(t('viewRefreshed'));
}
