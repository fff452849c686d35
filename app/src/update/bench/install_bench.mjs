// Benchmark of the in-app update under Wine (not a test; tools/bench-install): a package of
// about 10 MB (the next version's build and incompressible filler) is checked for and
// installed, and the time from "install" to the new version answering is split by the phases
// the page sees: download ("downloading"), check and unpack ("verifying"), replace and restart
// (from "installing" until the new version answers /api/version, the install's fixed 1.5 s
// pause and the orderly exit included). install_steps_bench.exe then times hashing, unpacking
// and replacing on their own. Medians of ROUNDS runs (default 3).
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { openLocalApi } from '../../../../tests/rig/local_api.mjs';
import { ROOT, WIN_BUILD, waitFor, winPath } from '../../../../tests/rig/wine.mjs';
import { makeZip } from '../../../../tools/release/zip.mjs';
import { NEW_EXE, newInstance, startOldVersion, startUpdateServer, updateStatus } from '../update_rig.mjs';

const ROUNDS = Number(process.env.ROUNDS || 3);
const TARGET = 10 * 1024 * 1024;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The next version's build and random filler, sized so the package comes to TARGET bytes.
function packageInputs(dir) {
  const exeZip = makeZip([{ name: 'VantriSupport/VantriSupport.exe', data: fs.readFileSync(NEW_EXE) }]);
  const filler = path.join(dir, 'filler');
  fs.mkdirSync(filler);
  fs.writeFileSync(path.join(filler, 'relleno.bin'), crypto.randomBytes(TARGET - exeZip.length - 200));
  return [NEW_EXE, filler];
}

async function oneInstall(site) {
  const cleanups = [];
  try {
    const copy = await startOldVersion(site, (f) => cleanups.push(f));
    await copy.api.post('/api/update', { action: 'check' });
    await waitFor(async () => (await updateStatus(copy.api)).phase === 'available', { what: 'the offer' });
    const seen = {};
    const start = performance.now();
    await copy.api.post('/api/update', { action: 'install' });
    let exited = false;
    copy.exited.then(() => (exited = true));
    while (!exited) {
      let phase;
      try {
        phase = (await updateStatus(copy.api)).phase;
      } catch {
        break;  // the old program has stopped answering
      }
      seen[phase] ??= performance.now() - start;
      await new Promise((r) => setTimeout(r, 5));
    }
    const instance = await newInstance(copy);
    const api = await waitFor(async () => {
      try {
        return await openLocalApi(instance.port);
      } catch {
        return null;
      }
    }, { what: 'the new version answering', intervalMs: 10 });
    await api.get('/api/version');
    const total = performance.now() - start;
    const verifying = seen.verifying ?? seen.installing;
    return {
      download: verifying,
      verify: (seen.installing ?? verifying) - verifying,
      restart: total - (seen.installing ?? verifying),
      total,
    };
  } finally {
    for (const f of cleanups) f();
  }
}

const work = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-install-bench-'));
try {
  const site = await startUpdateServer(packageInputs(work));
  const bytes = fs.statSync(site.release.packagePath).size;
  const runs = [];
  for (let i = 0; i < ROUNDS; i++) runs.push(await oneInstall(site));
  const m = (key) => median(runs.map((r) => r[key])).toFixed(0).padStart(6);
  console.log(`package ${(bytes / 1048576).toFixed(2)} MiB, ${ROUNDS} runs, medians in ms`);
  console.log(`  install to new version answering ${m('total')}`);
  console.log(`    download                       ${m('download')}`);
  console.log(`    hash and unpack ("verifying")  ${m('verify')}`);
  console.log(`    replace and restart            ${m('restart')}   (the install's fixed pause of 1500 ms included)`);
  const steps = JSON.parse(execFileSync(path.join(ROOT, 'tests/rig/wine-run'), [
    path.join(WIN_BUILD, 'install_steps_bench.exe'), winPath(site.release.packagePath), winPath(work), '5',
  ], { encoding: 'utf8' }).trim().split('\n').at(-1));
  console.log('  the steps alone (install_steps_bench.exe, median of 5)');
  console.log(`    read and hash                  ${steps.hash_ms.toFixed(1).padStart(8)}`);
  console.log(`    unpack                         ${steps.unpack_ms.toFixed(1).padStart(8)}`);
  console.log(`    replace the executable         ${steps.replace_ms.toFixed(1).padStart(8)}`);
  site.close();
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
