// The page's logic as files: js/order.txt names every file of js/ once, each file ends its
// last line, and the joined script is strict from its first line.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { appFiles, appScript, readWeb, WEB } from './testing/page-sandbox.mjs';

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
