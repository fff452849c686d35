// The help tab: the user manual in either language and its printable version.
//
// Not in this version yet: until the manual is built into the program, the help tab says so.

let MANLANG = null;                           // the language of the manual shown, once shown

function loadManual(lang) {
  MANLANG = lang || MANLANG || LANG;
  $('#manBody').classList.remove('hide');
  $('#manDoc').replaceChildren(el('div', { class: 'empty', text: t('notYet') }));
}

function printManual() {
  notYet();
}
