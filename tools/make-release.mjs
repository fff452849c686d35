#!/usr/bin/env node
// The maker's release tool. Two commands:
//
//   tools/make-release.mjs keys --private <file> [--public <file>]
//       makes an Ed25519 key pair: the private key (PEM, outside the repository, never
//       overwritten) and the public key as 64 hexadecimal digits.
//
//   tools/make-release.mjs build --version <x.y.z> --key <private key file>
//       --base-url <http(s) address ending in "/"> --out <folder>
//       [--date YYYY-MM-DD] [--notes <file of ChangeNote JSON>] [--page <address>]
//       <file or folder>...
//       packs the files (a folder by its contents) under VantriSupport/ into
//       <out>/VantriSupport_v<x.y.z>.zip, writes the signed feed <out>/version.json and prints
//       {"package", "feed", "sha256", "size", "url"} as one JSON line.
import { parseArgs } from 'node:util';
import fs from 'node:fs';

import { makeKeyPair, makeRelease } from './release/release.mjs';

function fail(message) {
  process.stderr.write(`make-release: ${message}\n`);
  process.exit(2);
}

function keys(args) {
  const { values } = parseArgs({ args, options: { private: { type: 'string' }, public: { type: 'string' } } });
  if (!values.private) fail('keys needs --private <file>');
  const hex = makeKeyPair(values.private, values.public);
  process.stdout.write(hex + '\n');
}

function build(args) {
  const { values, positionals } = parseArgs({
    args,
    allowPositionals: true,
    options: {
      version: { type: 'string' }, key: { type: 'string' }, 'base-url': { type: 'string' },
      out: { type: 'string' }, date: { type: 'string' }, notes: { type: 'string' }, page: { type: 'string' },
    },
  });
  for (const name of ['version', 'key', 'base-url', 'out']) if (!values[name]) fail(`build needs --${name}`);
  if (positionals.length === 0) fail('build needs the files to pack');
  const changes = values.notes ? JSON.parse(fs.readFileSync(values.notes, 'utf8')) : [];
  if (!Array.isArray(changes)) fail('--notes must hold a JSON array of {"version", "date", "md"}');
  const release = makeRelease({
    version: values.version, inputs: positionals, baseUrl: values['base-url'], keyFile: values.key,
    outDir: values.out, date: values.date, changes, page: values.page,
  });
  process.stdout.write(JSON.stringify({
    package: release.packagePath, feed: release.feedPath, sha256: release.sha256, size: release.size,
    url: release.manifest.url,
  }) + '\n');
}

const [command, ...rest] = process.argv.slice(2);
try {
  if (command === 'keys') keys(rest);
  else if (command === 'build') build(rest);
  else fail('usage: make-release.mjs keys|build ... (see the head of this file)');
} catch (e) {
  fail(e.message);
}
