// The names received files are saved under, and which names are programs or scripts, in the
// page sandbox; sizes as people read them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { loadPage } from './testing/page-sandbox.mjs';

const page = loadPage();
const clean = (name) => page.ctx.cleanName(name);

test('a received name becomes a plain Windows file name', () => {
  const cases = [
    // Path, wildcard and quoting characters and every control character become "_".
    ['a:b*c?.txt', 'a_b_c_.txt'],
    ['..\\..\\Windows/System32\\x.dll', '.._.._Windows_System32_x.dll'],
    ['"q" <t> |p|.txt', '_q_ _t_ _p_.txt'],
    ['tab\there\nline\u0000end\u001f.txt', 'tab_here_line_end_.txt'],
    ['del\u007f and c1\u0085.txt', 'del_ and c1_.txt'],
    // Nothing usable: the default name.
    [undefined, 'archivo'],
    [42, 'archivo'],
    ['', 'archivo'],
    ['...', 'archivo'],
    [' . . ', 'archivo'],
    // Windows drops dots and spaces at the end, which would turn "a.exe." into a program.
    ['setup.exe.', 'setup.exe'],
    ['informe.pdf . . ', 'informe.pdf'],
    ['  lead stays.txt', '  lead stays.txt'],
    // Device names, alone or before an extension, any case.
    ['CON', '_CON'],
    ['nul.txt', '_nul.txt'],
    ['Com1.tar.gz', '_Com1.tar.gz'],
    ['LPT9 .log', '_LPT9 .log'],
    ['aux.', '_aux'],
    ['conin$.txt', '_conin$.txt'],
    ['COM¹.txt', '_COM¹.txt'],
    ['console.txt', 'console.txt'],
    ['CON1.txt', 'CON1.txt'],
    ['my.con', 'my.con'],
    // Invisible format characters go: a right-to-left override, zero widths, a soft hyphen.
    ['factura\u202Efdp.exe', 'facturafdp.exe'],
    ['\u200Bho\u00ADla\u2066\u2069\uFEFF.txt', 'hola.txt'],
    ['\u202Etxt.exe', 'txt.exe'],
    // Half of a character pair cannot be a file name.
    ['\uD800abc.txt', '\uFFFDabc.txt'],
    // Names with letters of any language stay.
    ['Año 2024 — informe ñandú.xlsx', 'Año 2024 — informe ñandú.xlsx'],
    // A long name is cut to 180 characters and keeps its extension.
    ['a'.repeat(300) + '.docx', 'a'.repeat(175) + '.docx'],
    ['b'.repeat(200), 'b'.repeat(180)],
    ['c'.repeat(200) + '.' + 'x'.repeat(20), 'c'.repeat(180)],
    ['d'.repeat(200) + '. .txt', 'd'.repeat(176) + '.txt'],
    // A character made of two units is not split at the cut.
    ['x' + '😀'.repeat(100) + '.txt', 'x' + '😀'.repeat(87) + '.txt'],
    // The cut does not leave a trailing dot or space.
    ['e'.repeat(179) + ' ggggg', 'e'.repeat(179)],
  ];
  for (const [name, want] of cases) {
    const got = clean(name);
    assert.equal(got, want, JSON.stringify(name));
    assert.ok(got.length <= 180, JSON.stringify(name));
  }
});

test('programs and scripts are told apart by their last extension, in any case', () => {
  const risky = ['x.exe', 'x.EXE', 'a.b.ps1', 'x.msi', 'x.bat', 'x.cmd', 'x.vbs', 'x.js', 'x.jse', 'x.scr', 'x.com', 'x.lnk', 'x.reg',
    'x.hta', 'x.jar', 'x.dll', 'x.msc', 'x.cpl', 'x.pif', 'x.wsf', 'x.vbe', 'x.psm1', 'x.iso', 'x.url', 'x.Lnk', 'x.appref-ms'];
  const harmless = ['x.txt', 'exe', 'x.exe.txt', 'x.jpeg', 'x.json', 'x.isox', 'x.', 'archivo', 'x.docx'];
  for (const name of risky) assert.equal(page.ctx.isRiskyName(name), true, name);
  for (const name of harmless) assert.equal(page.ctx.isRiskyName(name), false, name);
  // What the warning looks at is the cleaned name.
  for (const name of ['setup.exe. ', 'x.ps1\u200B', 'foto\u202Egnp.scr']) assert.equal(page.ctx.isRiskyName(clean(name)), true, name);
});

test('sizes read as KB, MB or GB', () => {
  const cases = [[0, '1 KB'], [1, '1 KB'], [1499, '1 KB'], [1500, '2 KB'], [999999, '1000 KB'], [1e6, '1.0 MB'],
    [52428800, '52.4 MB'], [999999999, '1000.0 MB'], [1e9, '1.00 GB'], [2e9, '2.00 GB'], ['x', '1 KB']];
  for (const [bytes, text] of cases) assert.equal(page.ctx.fsz(bytes), text, String(bytes));
});
