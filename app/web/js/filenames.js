// The names under which received files are saved, and which of them are programs or scripts.
//
// A name comes from the other PC and becomes a file in the Downloads folder of this one, so it
// is made a plain Windows file name: no path or wildcard characters, no control or invisible
// format characters (a right-to-left override can make "cod.exe" read as "exe.doc"), no
// trailing dots or spaces (Windows drops them, so "a.exe." would be saved as a program), no
// device name (CON, NUL, COM1...), and at most 180 characters with the extension kept.

const NAME_MAX = 180;
const NAME_DEFAULT = 'archivo';

// Extensions of files that run, install, mount or open something when opened.
const RISKY_EXT = new Set([
  'exe', 'msi', 'bat', 'cmd', 'ps1', 'vbs', 'js', 'jse', 'scr', 'com', 'lnk', 'reg', 'hta', 'jar', 'dll',
  'msc', 'cpl', 'pif', 'wsf', 'wsh', 'ws', 'wsc', 'vbe', 'psm1', 'psd1', 'ps1xml', 'psc1', 'msp', 'mst', 'msh',
  'iso', 'img', 'vhd', 'vhdx', 'url', 'scf', 'inf', 'sys', 'chm', 'hlp', 'gadget', 'application', 'appref-ms',
  'appx', 'appxbundle', 'msix', 'msixbundle', 'jnlp', 'diagcab', 'settingcontent-ms', 'library-ms', 'search-ms',
]);

// Device names that Windows reserves, alone or before an extension.
const RESERVED_NAME = /^(con|prn|aux|nul|conin\$|conout\$|com[0-9¹²³]|lpt[0-9¹²³])$/i;

// The name a received file is saved under.
function cleanName(name) {
  let text = typeof name === 'string' && name ? name : NAME_DEFAULT;
  text = text.toWellFormed()
    .replace(/[\\/:*?"<>|]/g, '_')
    .replace(/\p{Cc}/gu, '_')
    .replace(/\p{Cf}/gu, '');
  text = trimName(cutName(trimName(text)));
  if (!text) return NAME_DEFAULT;
  const stem = text.split('.')[0].replace(/ +$/, '');
  return RESERVED_NAME.test(stem) ? '_' + text : text;
}

// Windows ignores dots and spaces at the end of a name.
function trimName(text) {
  return text.replace(/[. ]+$/, '');
}

// At most NAME_MAX UTF-16 units, without splitting a character; a short extension stays.
function cutName(text) {
  if (text.length <= NAME_MAX) return text;
  const dot = text.lastIndexOf('.');
  const ext = dot > 0 && text.length - dot <= 16 ? text.slice(dot) : '';
  return cutUnits(ext ? text.slice(0, dot) : text, NAME_MAX - ext.length) + ext;
}

function cutUnits(text, units) {
  const code = text.charCodeAt(units - 1);
  const splitsPair = code >= 0xd800 && code <= 0xdbff;
  return text.slice(0, splitsPair ? units - 1 : units);
}

// Whether a (cleaned) name is a program or script: its last extension is one of RISKY_EXT.
function isRiskyName(name) {
  const dot = name.lastIndexOf('.');
  return dot >= 0 && RISKY_EXT.has(name.slice(dot + 1).toLowerCase());
}
