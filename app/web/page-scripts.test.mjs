// The page's logic as files: js/order.txt names every file of js/ once, each file ends its
// last line, the joined script is strict from its first line, and every function that the
// markup or the scripts call by name exists.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { appFiles, appScript, loadPage, readWeb, WEB } from './testing/page-sandbox.mjs';
import { calledNames, inlineHandlers } from './testing/script-calls.mjs';

test('the load order names every script of js/ exactly once', () => {
  const listed = appFiles();
  const present = fs.readdirSync(path.join(WEB, 'js')).filter((f) => f.endsWith('.js')).sort();
  assert.deepEqual([...listed].sort(), present);
  assert.equal(new Set(listed).size, listed.length, 'a file is listed twice');
});

test('every script ends its last line and says first what it holds', () => {
  for (const name of appFiles()) {
    const text = readWeb('js/' + name);
    assert.ok(text.endsWith('\n') && !text.endsWith('\n\n'), `${name} must end with exactly one line break`);
    assert.match(text, /^\/\/ \S/, `${name} begins with a comment on its job`);
  }
});

test('the joined script is strict and holds each file once, in order', () => {
  const script = appScript();
  const code = script.replace(/^(\/\/[^\n]*\n)+/, '');
  assert.ok(code.startsWith("'use strict';\n"), 'the first file turns strict mode on for the whole script');
  let at = 0;
  for (const name of appFiles()) {
    const found = script.indexOf(readWeb('js/' + name), at);
    assert.ok(found >= at, `${name} is not in its place`);
    at = found + 1;
  }
});

// Functions of the browser that the page calls and the sandbox does not stand in for.
const BROWSER_ONLY = new Set([]);

test('every function the markup and the scripts call by name is defined', () => {
  const page = loadPage();
  const defined = (name) => page.run(`typeof ${name}`) === 'function' || BROWSER_ONLY.has(name);
  const missing = [];
  const markup = [readWeb('index.html'), appScript()].flatMap(inlineHandlers);
  assert.ok(markup.length > 40, `found ${markup.length} handlers in the markup`);
  for (const handler of markup) {
    for (const name of calledNames(handler).called) if (!defined(name)) missing.push(`${name} (in "${handler}")`);
  }
  const { called, local } = calledNames(appScript());
  assert.ok(called.size > 50, `found ${called.size} names called by the scripts`);
  for (const name of called) if (!defined(name) && !local.has(name)) missing.push(name);
  assert.deepEqual(missing, []);
});

test('the check of called names finds calls in code, not in texts, comments or patterns', () => {
  const cases = [
    ['a(); b.c(); new D(); e?.f()', ['D', 'a']],
    ["x('g()'); // h()\n/* i() */ `j() ${k(`l()`)}`", ['k', 'x']],
    ['const r = /m()/g.test(n); p / q(1) / s(2)', ['q', 's']],
    ['function u(v) { return w(v); } const o = { y() { z(); } }', ['w', 'z']],
    ['if (aa(1)) { bb(); } for (const cc of dd()) ee(cc)', ['aa', 'bb', 'dd', 'ee']],
  ];
  for (const [code, called] of cases) assert.deepEqual([...calledNames(code).called].sort(), called, code);
  assert.deepEqual([...calledNames('const f = (g, { h }) => g(h); function i(j = 1) {}').local].sort(), ['f', 'g', 'h', 'j']);
  assert.deepEqual(inlineHandlers('<b onclick="go(1)" title="x" oninput="fmt(this)">'), ['go(1)', 'fmt(this)']);
});
