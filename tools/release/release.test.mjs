// The release tool: its canonical text against the signing rules and the Python-written corpus,
// the package against an independent ZIP reader, the feed's signature, and its refusals.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

import { canonicalJson, formatFloat } from './canonical.mjs';
import { makeKeyPair, makeRelease, REPO_ROOT } from './release.mjs';
import { makeZip } from './zip.mjs';

const TOOL = path.join(REPO_ROOT, 'tools/make-release.mjs');

function tempDir(t) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-release-'));
  t.after(() => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

function verify(publicHex, manifest, sigHex) {
  const spkiPrefix = Buffer.from('302a300506032b6570032100', 'hex');
  const key = crypto.createPublicKey({ key: Buffer.concat([spkiPrefix, Buffer.from(publicHex, 'hex')]), format: 'der', type: 'spki' });
  return crypto.verify(null, Buffer.from(canonicalJson(manifest), 'utf8'), key, Buffer.from(sigHex, 'hex'));
}

test('canonical text follows the signing rules', () => {
  const cases = [
    [{ b: [1, 2.5, 'ñ'], a: null }, '{"a":null,"b":[1,2.5,"ñ"]}'],
    [{ 'é': 1, e: 2, z: 3 }, '{"e":2,"z":3,"é":1}'],
    [{ ab: 1, a: 2, b: { y: true, x: false } }, '{"a":2,"ab":1,"b":{"x":false,"y":true}}'],
    ['line\nand\ttab', '"line\\nand\\ttab"'],
    ['\u0001\u001f\u007f\u2028 " \\ / \b\f\r', '"\\u0001\\u001f\u007f\u2028 \\" \\\\ / \\b\\f\\r"'],
    ['😀', '"😀"'],
    [[1.5, 100, -0, 1e22, 2 ** 53, -(2 ** 53) + 1], '[1.5,100,-0.0,1e+22,9007199254740992.0,-9007199254740991]'],
    [[], '[]'],
    [{}, '{}'],
  ];
  for (const [value, text] of cases) assert.equal(canonicalJson(value), text);
  assert.throws(() => canonicalJson('\ud800'), /lone surrogate/);
  assert.throws(() => canonicalJson({ a: undefined }), /no JSON form/);
});

test('floats are written as the program writes them', () => {
  const cases = [
    [1.0, '1.0'], [100.0, '100.0'], [0.5, '0.5'], [0.0001, '0.0001'], [1234567890123456.0, '1234567890123456.0'],
    [-0.0, '-0.0'], [0.0, '0.0'], [1e16, '1e+16'], [0.00001, '1e-05'], [1.5e-7, '1.5e-07'],
    [1.7976931348623157e308, '1.7976931348623157e+308'], [1e15, '1000000000000000.0'], [0.1, '0.1'],
    [123456789.125, '123456789.125'], [5e-324, '5e-324'], [-2.5e100, '-2.5e+100'], [NaN, 'NaN'],
    [Infinity, 'Infinity'], [-Infinity, '-Infinity'], [-1e-4, '-0.0001'],
  ];
  for (const [x, text] of cases) assert.equal(formatFloat(x), text, String(x));
});

test('floats agree with the signing side on its corpus', (t) => {
  const dir = tempDir(t);
  execFileSync('/usr/bin/python3', [path.join(REPO_ROOT, 'update/src/feed/make_json_corpus.py'), dir]);
  const corpus = fs.readFileSync(path.join(dir, 'corpus.jsonl'), 'utf8').split('\n');
  const canonical = fs.readFileSync(path.join(dir, 'canonical.txt'), 'utf8').split('\n');
  // The corpus begins with 3000 single floats.
  let mismatches = [];
  for (let i = 0; i < 3000; i++) {
    const got = formatFloat(JSON.parse(corpus[i]));
    if (got !== canonical[i]) mismatches.push(`${canonical[i]} written as ${got}`);
  }
  assert.deepEqual(mismatches.slice(0, 5), []);
});

test('the package is a plain ZIP that another reader takes', (t) => {
  const dir = tempDir(t);
  const big = crypto.randomBytes(70000);  // does not deflate: stored
  const zip = makeZip([
    { name: 'VantriSupport/VantriSupport.exe', data: Buffer.from('MZ' + 'a'.repeat(5000)) },
    { name: 'VantriSupport/manual/ayuda ñ.md', data: Buffer.from('# Ayuda\n'.repeat(20)) },
    { name: 'VantriSupport/random.bin', data: big },
    { name: 'VantriSupport/empty', data: Buffer.alloc(0) },
  ]);
  const file = path.join(dir, 'p.zip');
  fs.writeFileSync(file, zip);
  const script = `
import sys, zipfile, json
z = zipfile.ZipFile(sys.argv[1])
assert z.testzip() is None
print(json.dumps([[i.filename, i.compress_type, i.file_size] for i in z.infolist()]))
open(sys.argv[2], "wb").write(z.read("VantriSupport/random.bin"))`;
  const out = execFileSync('/usr/bin/python3', ['-c', script, file, path.join(dir, 'back.bin')], { encoding: 'utf8' });
  assert.deepEqual(JSON.parse(out), [
    ['VantriSupport/VantriSupport.exe', 8, 5002],
    ['VantriSupport/manual/ayuda ñ.md', 8, 160],
    ['VantriSupport/random.bin', 0, 70000],
    ['VantriSupport/empty', 0, 0],
  ]);
  assert.deepEqual(fs.readFileSync(path.join(dir, 'back.bin')), big);
});

test('a release: package, hash, size and a feed signed over the canonical manifest', (t) => {
  const dir = tempDir(t);
  const keyFile = path.join(dir, 'maker.pem');
  const publicHex = makeKeyPair(keyFile, path.join(dir, 'maker.pub'));
  assert.match(publicHex, /^[0-9a-f]{64}$/);
  assert.equal(fs.readFileSync(path.join(dir, 'maker.pub'), 'utf8'), publicHex + '\n');
  assert.equal(fs.statSync(keyFile).mode & 0o077, 0, 'the private key is its owner\'s only');

  const build = path.join(dir, 'build');
  fs.mkdirSync(path.join(build, 'manual'), { recursive: true });
  fs.writeFileSync(path.join(build, 'VantriSupport.exe'), 'MZ new version');
  fs.writeFileSync(path.join(build, 'manual', 'es.md'), '# Manual');
  const notes = [{ version: '0.4.4', date: '2025-02-01', md: '**Nuevo**: «ñ»' }];
  fs.writeFileSync(path.join(dir, 'notes.json'), JSON.stringify(notes));
  const out = path.join(dir, 'out');
  const run = spawnSync(process.execPath, [TOOL, 'build', '--version', '0.4.4', '--key', keyFile,
    '--base-url', 'http://127.0.0.1:9/pub/', '--out', out, '--date', '2025-02-01',
    '--notes', path.join(dir, 'notes.json'), build], { encoding: 'utf8' });
  assert.equal(run.status, 0, run.stderr);
  const printed = JSON.parse(run.stdout);

  const zip = fs.readFileSync(path.join(out, 'VantriSupport_v0.4.4.zip'));
  const feedText = fs.readFileSync(path.join(out, 'version.json'), 'utf8');
  const feed = JSON.parse(feedText);
  assert.deepEqual(feed.manifest, {
    app: 'vantrisupport', changes: notes, date: '2025-02-01', sha256: crypto.createHash('sha256').update(zip).digest('hex'),
    size: zip.length, url: 'http://127.0.0.1:9/pub/VantriSupport_v0.4.4.zip', version: '0.4.4',
  });
  assert.ok(feedText.startsWith(`{"manifest":${canonicalJson(feed.manifest)},"sig":"`), 'the manifest travels in its canonical form');
  assert.deepEqual(printed, { package: path.join(out, 'VantriSupport_v0.4.4.zip'), feed: path.join(out, 'version.json'),
    sha256: feed.manifest.sha256, size: zip.length, url: feed.manifest.url });
  assert.equal(verify(publicHex, feed.manifest, feed.sig), true);
  assert.equal(verify(publicHex, { ...feed.manifest, version: '0.4.5' }, feed.sig), false);
});

test('refusals: a key inside the repository, a key that exists, bad options, no program', (t) => {
  const dir = tempDir(t);
  const keyFile = path.join(dir, 'k.pem');
  makeKeyPair(keyFile);
  const inRepo = path.join(REPO_ROOT, 'tools', 'release', 'never-written.pem');
  const exe = path.join(dir, 'VantriSupport.exe');
  fs.writeFileSync(exe, 'MZ');
  const other = path.join(dir, 'other.txt');
  fs.writeFileSync(other, 'x');
  const base = { version: '1.0', inputs: [exe], baseUrl: 'https://example.invalid/d/', keyFile, outDir: path.join(dir, 'o') };
  const cases = [
    [() => makeKeyPair(inRepo), /outside the repository/],
    [() => makeKeyPair(keyFile), /EEXIST/],
    [() => makeRelease({ ...base, keyFile: inRepo }), /outside the repository/],
    [() => makeRelease({ ...base, version: '1.0-beta' }), /numbers and dots/],
    [() => makeRelease({ ...base, baseUrl: 'ftp://x/' }), /base URL/],
    [() => makeRelease({ ...base, baseUrl: 'https://x/pkg.zip' }), /base URL/],
    [() => makeRelease({ ...base, inputs: [other] }), /VantriSupport.exe/],
  ];
  for (const [action, error] of cases) assert.throws(action, error);
  assert.equal(fs.existsSync(inRepo), false);
  const run = spawnSync(process.execPath, [TOOL, 'build', '--version', '1.0'], { encoding: 'utf8' });
  assert.equal(run.status, 2);
  assert.match(run.stderr, /needs --key/);
});
