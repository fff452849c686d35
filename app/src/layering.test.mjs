// The rows of app/src, checked: a folder includes and links only folders of the rows below its
// own, never one of its own row or above, so no include runs back up and the libraries form no
// cycle. Every folder has all of app/src on its include path, so the compiler would take an
// upward include of a header without complaint; this check reads every include of the folders'
// C++ files (tests too) and every link in their CMakeLists.txt, and names each that breaks a row.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');

// The rows, the entry on top and the local state at the bottom; folders of one row may not use
// each other. This is the one place the rows are written: DEVELOPING.md tells each folder's job.
const ROWS = [
  ['main'],
  ['api'],
  ['update'],
  ['session'],
  ['shell', 'audio', 'manual'],
  ['capture'],
  ['app_window'],
  ['http'],
  ['input'],
  ['display', 'clipboard'],
  ['base'],
];

// Where a quoted include may also be found, outside the rows: every row may use them.
const OUTSIDE_ROWS = ['core/src', 'update/src', 'update/fuzz', 'tests/support'];

// Headers the build writes (vts_embed_files, cmake/embed.cmake), found in no source folder.
// They hold the files built into the program and stand outside the rows, like core/src; a
// folder that includes one links its library, so CMake sees that dependency on its own.
const GENERATED = new Set(['embedded_files.h']);

const SOURCE = /\.(h|hh|hpp|c|cc|cpp|cxx|inc|ipp)(\.in)?$/;
const INCLUDE = /^\s*#\s*include\s*(["<])([^">]+)[">]/;
// The commands through which a folder's CMakeLists.txt links a library: each argument after the
// first (the target itself) that names a folder's library is a link of that folder.
const LINK_COMMANDS = new Set(['target_link_libraries', 'vts_app_folder', 'vts_gtest']);

function filesUnder(dir) {
  const entries = fs.readdirSync(dir, { withFileTypes: true }).sort((a, b) => (a.name < b.name ? -1 : 1));
  return entries.flatMap((entry) => {
    const full = path.join(dir, entry.name);
    return entry.isDirectory() ? filesUnder(full) : [full];
  });
}

// CMake text without its comments (a # outside a quoted argument runs to the end of the line),
// line breaks kept so offsets still give line numbers.
function withoutComments(text) {
  return text.replace(/"(?:\\.|[^"\\])*"|#[^\n]*/g, (m) => (m.startsWith('"') ? m : ''));
}

// Each command of a CMake file as its name and its arguments, each argument with its line.
function cmakeCommands(text) {
  const code = withoutComments(text);
  const lineAt = (offset) => code.slice(0, offset).split('\n').length;
  const commands = [];
  const start = /\b([A-Za-z_]\w*)\s*\(/g;
  for (let m; (m = start.exec(code)); ) {
    let depth = 1;
    let end = start.lastIndex;
    while (end < code.length && depth > 0) {
      if (code[end] === '(') depth++;
      else if (code[end] === ')') depth--;
      end++;
    }
    const args = [];
    const word = /[^\s()]+/g;
    const inside = code.slice(start.lastIndex, end - 1);
    for (let a; (a = word.exec(inside)); ) args.push({ text: a[0], line: lineAt(start.lastIndex + a.index) });
    commands.push({ name: m[1].toLowerCase(), args });
    start.lastIndex = end;
  }
  return commands;
}

// The rows as a lookup: where a folder stands, and what a use of one folder by another breaks.
function rowLookup(rows) {
  const rowOf = new Map();
  rows.forEach((folders, i) => folders.forEach((folder) => rowOf.set(folder, i)));
  const RULE = 'a folder uses only the rows below its own';
  // The fault of `from` using `to`, or null when the rows allow it.
  const broken = (from, to) => {
    const [a, b] = [rowOf.get(from), rowOf.get(to)];
    if (from === to || b > a) return null;
    if (b === undefined) return `${to} stands in no row`;
    if (b === a) return `${to} shares row ${a + 1} with ${from} (${RULE})`;
    return `${to} stands in row ${b + 1}, above ${from} in row ${a + 1} (${RULE})`;
  };
  return { has: (folder) => rowOf.has(folder), broken };
}

// The table against the tree: every folder of app/src in exactly one row, every row's folder
// in app/src.
function rowTableFaults(folders, rows) {
  const named = rows.flat();
  return [
    ...folders.filter((f) => !named.includes(f))
      .map((f) => `app/src/${f}: stands in no row; give it its row in ROWS (app/src/layering.test.mjs)`),
    ...named.filter((f, i) => named.indexOf(f) !== i).map((f) => `ROWS names ${f} in more than one row`),
    ...named.filter((f) => !folders.includes(f)).map((f) => `ROWS names ${f}, which app/src does not hold`),
  ];
}

const OUTSIDE = 'outside the rows';

// The app/src folder an include of `file` reaches; OUTSIDE for core/src, update/src, the test
// helpers, a generated header or the system; null when nothing holds it.
function includedFolder(root, file, name, quoted, rows) {
  const appSrc = path.join(root, 'app/src');
  const first = name.split('/')[0];
  if (!quoted) {
    // <...> names a system or library header, unless it names a file of app/src (the same
    // include path finds it): that one is held to the rows as a quoted one would be.
    return rows.has(first) && fs.existsSync(path.join(appSrc, name)) ? first : OUTSIDE;
  }
  // A quoted include is looked for beside the including file first.
  const beside = path.relative(appSrc, path.resolve(path.dirname(file), name));
  if (fs.existsSync(path.join(appSrc, beside))) return beside.startsWith('..') ? OUTSIDE : beside.split(path.sep)[0];
  if (name.includes('/') && rows.has(first)) return first;
  if (OUTSIDE_ROWS.some((dir) => fs.existsSync(path.join(root, dir, name))) || GENERATED.has(name)) return OUTSIDE;
  return null;
}

// Each include of the C++ files of app/src/<folder> as the folder it reaches, with its line.
function includesOf(root, folder, rows) {
  const files = filesUnder(path.join(root, 'app/src', folder)).filter((f) => SOURCE.test(f));
  return files.flatMap((file) => fs.readFileSync(file, 'utf8').split('\n').flatMap((line, i) => {
    const m = INCLUDE.exec(line);
    if (!m) return [];
    const [, bracket, name] = m;
    const quoted = bracket === '"';
    return [{
      where: `${path.relative(root, file)}:${i + 1}`,
      shown: quoted ? `"${name}"` : `<${name}>`,
      to: includedFolder(root, file, name, quoted, rows),
    }];
  }));
}

function cmakeListsOf(root, folder) {
  return filesUnder(path.join(root, 'app/src', folder)).filter((f) => path.basename(f) === 'CMakeLists.txt');
}

// Each folder's library, by the name its CMakeLists.txt gives vts_app_folder (vts_updater is
// update/'s, while vts_update is update/src).
function folderLibraries(root, folders) {
  const folderOf = new Map();
  for (const folder of folders) {
    for (const file of cmakeListsOf(root, folder)) {
      for (const c of cmakeCommands(fs.readFileSync(file, 'utf8'))) {
        if (c.name === 'vts_app_folder' && c.args.length) folderOf.set(c.args[0].text, folder);
      }
    }
  }
  return folderOf;
}

// Each link to a folder's library in app/src/<folder>'s CMakeLists.txt, with its line.
function linksOf(root, folder, libraries) {
  return cmakeListsOf(root, folder).flatMap((file) =>
    cmakeCommands(fs.readFileSync(file, 'utf8')).filter((c) => LINK_COMMANDS.has(c.name)).flatMap((c) =>
      c.args.slice(1).flatMap((arg) => (arg.text.match(/\w+/g) ?? []).filter((name) => libraries.has(name)).map((library) => ({
        where: `${path.relative(root, file)}:${arg.line}`,
        library,
        to: libraries.get(library),
      })))));
}

// Reads app/src under `root` against `rows`: one line for each include or link that breaks
// them, and how many includes and links it read.
function layeringFaults(root, rows = ROWS) {
  const folders = fs.readdirSync(path.join(root, 'app/src'), { withFileTypes: true })
    .filter((e) => e.isDirectory()).map((e) => e.name).sort();
  const lookup = rowLookup(rows);
  const placed = folders.filter((f) => lookup.has(f));
  const faults = rowTableFaults(folders, rows);
  const counted = { includes: 0, links: 0 };
  for (const folder of placed) {
    for (const { where, shown, to } of includesOf(root, folder, lookup)) {
      counted.includes++;
      if (to === null) {
        faults.push(`${where}: ${folder} includes ${shown}, which no folder of app/src, ${OUTSIDE_ROWS.join(', ')} holds ` +
          'and no generated header is named so (GENERATED in app/src/layering.test.mjs)');
      } else if (to !== OUTSIDE) {
        const fault = lookup.broken(folder, to);
        if (fault) faults.push(`${where}: ${folder} includes ${shown}: ${fault}`);
      }
    }
  }
  const libraries = folderLibraries(root, placed);
  for (const folder of placed) {
    for (const { where, library, to } of linksOf(root, folder, libraries)) {
      counted.links++;
      const fault = lookup.broken(folder, to);
      if (fault) faults.push(`${where}: ${folder} links ${library}: ${fault}`);
    }
  }
  return { faults, counted };
}

test('every include and link of app/src runs down the rows', () => {
  const { faults, counted } = layeringFaults(ROOT);
  assert.ok(counted.includes > 500, `read ${counted.includes} includes`);
  assert.ok(counted.links > 30, `read ${counted.links} links of the folders' libraries`);
  assert.equal(faults.length, 0, `\n${faults.join('\n')}\n`);
});

test('the check names each include and link that runs up a row or across one', () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-layering-'));
  try {
    const rows = [['update'], ['session'], ['shell', 'audio'], ['http'], ['base']];
    const files = {
      'core/src/sys/text.h': '',
      'tests/support/test_support/log_tail.h': '',
      'app/src/base/log.h': '',
      'app/src/base/log.cpp': '#include "log.h"\n#include "http/fields.h"\n',
      'app/src/base/CMakeLists.txt':
        '# links vts_http only in this comment\nvts_app_folder(vts_base\n  SOURCES log.cpp\n  LIBS vts_core vts_http)\n',
      'app/src/http/fields.h': '#include "base/log.h"\n#include <string>\n',
      'app/src/http/gate.cpp':
        '#include "http/fields.h"\n#include "../session/registry.h"\n#include <session/registry.h>\n#include "fields_old.h"\n',
      'app/src/http/CMakeLists.txt':
        'vts_app_folder(vts_http LIBS vts_base)\ntarget_link_libraries(http_probe PRIVATE vts_http\n  $<$<BOOL:WIN32>:vts_updater>)\n',
      'app/src/audio/stream.cpp': '#include "audio/stream.h"\n  #  include "shell/notes.h"\n',
      'app/src/audio/stream.h': '',
      'app/src/audio/CMakeLists.txt': 'vts_app_folder(vts_audio LIBS vts_http vts_base WINDOWS_LIBS vts_shell)\n',
      'app/src/shell/notes.h': '',
      'app/src/shell/CMakeLists.txt': 'vts_app_folder(vts_shell LIBS vts_http)\n',
      'app/src/session/registry.h': '#include "http/fields.h"\n#include "sys/text.h"\n',
      'app/src/session/registry_test.cpp':
        '#include "session/registry.h"\n#include "test_support/log_tail.h"\n#include "embedded_files.h"\n// #include "update/feed.h"\n',
      'app/src/session/CMakeLists.txt': 'vts_app_folder(vts_session LIBS vts_http vts_base vts_assets vts_update)\n',
      'app/src/update/feed.h': '#include "session/registry.h"\n',
      'app/src/update/CMakeLists.txt': 'vts_app_folder(vts_updater LIBS vts_session vts_update)\n',
    };
    for (const [name, text] of Object.entries(files)) {
      fs.mkdirSync(path.dirname(path.join(root, name)), { recursive: true });
      fs.writeFileSync(path.join(root, name), text);
    }
    fs.mkdirSync(path.join(root, 'app/src/camera'));
    const rule = '(a folder uses only the rows below its own)';
    assert.deepEqual(layeringFaults(root, rows).faults, [
      'app/src/camera: stands in no row; give it its row in ROWS (app/src/layering.test.mjs)',
      `app/src/audio/stream.cpp:2: audio includes "shell/notes.h": shell shares row 3 with audio ${rule}`,
      `app/src/base/log.cpp:2: base includes "http/fields.h": http stands in row 4, above base in row 5 ${rule}`,
      `app/src/http/gate.cpp:2: http includes "../session/registry.h": session stands in row 2, above http in row 4 ${rule}`,
      `app/src/http/gate.cpp:3: http includes <session/registry.h>: session stands in row 2, above http in row 4 ${rule}`,
      'app/src/http/gate.cpp:4: http includes "fields_old.h", which no folder of app/src, core/src, update/src, ' +
        'update/fuzz, tests/support holds and no generated header is named so (GENERATED in app/src/layering.test.mjs)',
      `app/src/audio/CMakeLists.txt:1: audio links vts_shell: shell shares row 3 with audio ${rule}`,
      `app/src/base/CMakeLists.txt:4: base links vts_http: http stands in row 4, above base in row 5 ${rule}`,
      `app/src/http/CMakeLists.txt:3: http links vts_updater: update stands in row 1, above http in row 4 ${rule}`,
    ]);
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
  assert.deepEqual(rowTableFaults(['base', 'http'], [['http'], ['input', 'base'], ['base']]), [
    'ROWS names base in more than one row',
    'ROWS names input, which app/src does not hold',
  ]);
});
