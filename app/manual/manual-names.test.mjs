// The manuals name the page as it is. Every name a manual writes in bold ("**Conectar**", a
// path "**Ajustes → Recibir soporte**") is something the person sees on screen: a text of the
// page's text table in the manual's language whose key the markup or the scripts use, or a
// fixed text of the markup or the scripts. Emphasis in the manuals is italic, never bold, so a
// renamed or removed button fails here with the name the manual still uses. Both manuals also
// name every tab and every settings card of the page.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { appScript, loadPage, parseDocument, readWeb } from '../web/testing/page-sandbox.mjs';

const HERE = path.dirname(fileURLToPath(import.meta.url));
const MANUALS = { es: 'manual_es.md', en: 'manual_en.md' };
const I18N = JSON.parse(JSON.stringify(loadPage().run('I18N')));
const HTML = readWeb('index.html');
const SCRIPT = appScript();

// A name as it is compared: without the pictograms and marks in front of it ("📞 Llamar",
// "＋ Nueva conexión"), the dots or colon after it, and outer spaces.
export function bare(name) {
  return String(name).trim().replace(/^[^\p{L}\p{N}]+/u, '').replace(/[\s.:…]+$/u, '');
}

// The names written in bold in a manual, with their line numbers; comment lines say nothing.
export function boldNames(markdown) {
  const names = [];
  let inComment = false;
  markdown.split('\n').forEach((line, i) => {
    const trimmed = line.trim();
    if (inComment || trimmed.startsWith('<!--')) {
      inComment = !trimmed.includes('-->');
      return;
    }
    for (const [, bold] of trimmed.matchAll(/\*\*(.+?)\*\*/g))
      for (const part of bold.split(' → ')) names.push({ line: i + 1, name: part });
  });
  return names;
}

// The page as the check sees it: its text table, markup and scripts.
export function pageOf(i18n, html, script) {
  // Whether the markup or a script asks for a key of the text table.
  const used = (key) => new RegExp(`(data-i[pt]?="${key}")|(['"\`]${key}['"\`])`).test(html + script);

  // Fixed texts of the markup by language: an element's own text (Spanish, and English too
  // when it has no English form in "data-en") and its title, with their English forms.
  const markupTexts = (lang) => {
    const texts = new Set();
    const walk = (node) => {
      if (node.nodeType !== 1) return;
      const own = node.childNodes.filter((c) => c.nodeType === 3).map((c) => c.data).join('').trim();
      const english = node.getAttribute('data-en');
      if (own && !node.hasAttribute('data-i')) texts.add(lang === 'en' && english !== null ? english : own);
      const title = lang === 'en' ? node.getAttribute('data-en-title') ?? node.getAttribute('title') : node.getAttribute('title');
      if (title) texts.add(title);
      node.childNodes.forEach(walk);
    };
    walk(parseDocument(html).body);
    return texts;
  };

  // Every text literal of the scripts (labels built in code, such as the update bar's "OK").
  const scriptTexts = [...script.matchAll(/'([^'\\\n]+)'|"([^"\\\n]+)"/g)].map((m) => m[1] ?? m[2]);

  // The page's names in one language: bare name to the table keys that give it ("" for a
  // fixed text of the markup or the scripts).
  const names = (lang) => {
    const found = new Map();
    const add = (text, key) => {
      const name = bare(text);
      if (name) found.set(name, [...(found.get(name) || []), key]);
    };
    for (const [key, text] of Object.entries(i18n[lang])) {
      // A text with a count or a name in it is also named by what stands before that
      // ("📞 Llamadas ({0})" is the panel "📞 Llamadas").
      if (typeof text === 'string') {
        add(text, key);
        if (text.includes('{')) add(text.slice(0, text.indexOf('{')).replace(/[\s(]+$/, ''), key);
      } else for (const label of Object.values(text)) add(label, key);
    }
    for (const text of markupTexts(lang)) add(text, '');
    for (const text of scriptTexts) add(text, '');
    return found;
  };
  return { used, names };
}

// What is wrong with a manual's names: one line per name the page does not show.
export function missingNames(page, markdown, lang, file) {
  const names = page.names(lang);
  const wrong = [];
  for (const { line, name } of boldNames(markdown)) {
    const keys = names.get(bare(name));
    if (!keys) wrong.push(`${file}:${line}: "${name}" is no name of the page (${lang})`);
    else if (!keys.some((key) => key === '' || page.used(key)))
      wrong.push(`${file}:${line}: "${name}" is text ${keys.join(', ')} of the table, which the page never shows`);
  }
  return wrong;
}

test('the check finds a name the page lacks, and one whose key the page never shows', () => {
  const page = pageOf(
    { es: { call: '📞 Llamar', save: 'Guardar', hidden: 'Oculto', lines: '📞 Llamadas ({0})' },
      en: { call: '📞 Call', save: 'Save', hidden: 'Hidden', lines: '📞 Calls ({0})' } },
    '<html><body><button data-i="save">Guardar</button><button data-en="🌐 Website">🌐 Sitio web</button>' +
      '<button title="Atrás" data-en-title="Back">◀</button></body></html>',
    "ringBtn.textContent = t('call'); bar.add(el('button', { text: 'OK' })); head.textContent = t('lines', n);");
  const manual = '<!-- manual-version: 1 -->\n# M\n\nUse **Guardar → Llamar**, **📞 Llamar**, **Sitio web**, **Atrás** and **OK**.\n' +
    '<!-- **Nada** -->\nPress **Botón inventado** or **Oculto**.\n';
  assert.deepEqual(missingNames(page, manual, 'es', 'm.md'), [
    'm.md:6: "Botón inventado" is no name of the page (es)',
    'm.md:6: "Oculto" is text hidden of the table, which the page never shows']);
  assert.deepEqual(missingNames(page, '**Save → Call**, **Website**, **Back**, **OK**, **📞 Calls**', 'en', 'm.md'), []);
  assert.deepEqual(missingNames(page, '**Guardar**\n**Sitio web**', 'en', 'm.md'), [
    'm.md:1: "Guardar" is no name of the page (en)', 'm.md:2: "Sitio web" is no name of the page (en)']);
  assert.equal(bare('  ＋ Nueva conexión… '), 'Nueva conexión');
});

const PAGE = pageOf(I18N, HTML, SCRIPT);

for (const [lang, file] of Object.entries(MANUALS)) {
  const markdown = fs.readFileSync(path.join(HERE, file), 'utf8');

  test(`${file}: every button, tab and screen it names is in the page`, () => {
    assert.ok(boldNames(markdown).length > 50, 'the manual names the page in bold');
    assert.deepEqual(missingNames(PAGE, markdown, lang, file), []);
  });

  // The renderer knows no nested lists: an indented item would close the list around it and
  // start the numbering again after it.
  test(`${file}: keeps its lists flat`, () => {
    const nested = markdown.split('\n').flatMap((line, i) => (/^\s{2,}([-*] |\d+\. )/.test(line) ? [`${file}:${i + 1}`] : []));
    assert.deepEqual(nested, []);
  });

  test(`${file}: names every tab and every settings card`, () => {
    const doc = parseDocument(HTML);
    const tabs = [...doc.querySelectorAll('button[data-tab]')].map((tab) => tab.querySelector('span[data-i]'));
    const cards = [...doc.querySelectorAll('form')].map((form) => form.querySelector('h2[data-i]')).filter(Boolean);
    const keys = [...tabs, ...cards].map((e) => e.getAttribute('data-i'));
    assert.equal(keys.length, 8);
    const named = new Set(boldNames(markdown).map(({ name }) => bare(name)));
    assert.deepEqual(keys.filter((key) => !named.has(bare(I18N[lang][key]))), []);
  });
}
