// Builds a release of the program: the update package, its SHA-256 and size, the manifest and
// the feed that carries it with its Ed25519 signature. The private key is read from a file that
// lies outside the repository; nothing here ever writes it inside.
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { canonicalJson } from './canonical.mjs';
import { makeZip } from './zip.mjs';

export const REPO_ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const TOP_FOLDER = 'VantriSupport';
export const APP_ID = 'vantrisupport';

export function packageName(version) {
  return `${TOP_FOLDER}_v${version}.zip`;
}

function insideRepository(file) {
  const relative = path.relative(REPO_ROOT, path.resolve(file));
  return relative === '' || (!relative.startsWith('..') && !path.isAbsolute(relative));
}

function refuseInsideRepository(file, what) {
  if (insideRepository(file)) throw new Error(`${what} must lie outside the repository: ${file}`);
}

// A new key pair: the private key as PKCS#8 PEM (readable by its owner only), the public key as
// 64 hexadecimal digits and a line feed, the form the program builds in and reads from
// clave_actualizaciones.pub.
export function makeKeyPair(privateFile, publicFile) {
  refuseInsideRepository(privateFile, 'the private key');
  const { privateKey, publicKey } = crypto.generateKeyPairSync('ed25519');
  fs.writeFileSync(privateFile, privateKey.export({ type: 'pkcs8', format: 'pem' }), { mode: 0o600, flag: 'wx' });
  const hex = publicKeyHex(publicKey);
  if (publicFile) fs.writeFileSync(publicFile, hex + '\n');
  return hex;
}

// The raw 32 bytes of an Ed25519 public key, in hexadecimal.
export function publicKeyHex(key) {
  const publicKey = key.type === 'public' ? key : crypto.createPublicKey(key);
  const der = publicKey.export({ type: 'spki', format: 'der' });
  return der.subarray(der.length - 32).toString('hex');
}

export function readPrivateKey(file) {
  refuseInsideRepository(file, 'the private key');
  const key = crypto.createPrivateKey(fs.readFileSync(file));
  if (key.asymmetricKeyType !== 'ed25519') throw new Error(`not an Ed25519 private key: ${file}`);
  return key;
}

// The signature of a manifest: Ed25519 over the UTF-8 bytes of its canonical text.
export function signManifest(manifest, privateKey) {
  return crypto.sign(null, Buffer.from(canonicalJson(manifest), 'utf8'), privateKey).toString('hex');
}

// The feed document: the manifest in its canonical form, then the signature.
export function feedText(manifest, sig) {
  return `{"manifest":${canonicalJson(manifest)},"sig":${JSON.stringify(sig)}}\n`;
}

// The files of the package, each under the top folder: a file by its own name, a folder by its
// contents (paths relative to it), in name order.
export function packageEntries(inputs) {
  const entries = [];
  const addFolder = (folder, prefix) => {
    for (const name of fs.readdirSync(folder).sort()) {
      const full = path.join(folder, name);
      if (fs.statSync(full).isDirectory()) addFolder(full, `${prefix}${name}/`);
      else entries.push({ name: `${prefix}${name}`, data: fs.readFileSync(full) });
    }
  };
  for (const input of inputs) {
    if (fs.statSync(input).isDirectory()) addFolder(input, `${TOP_FOLDER}/`);
    else entries.push({ name: `${TOP_FOLDER}/${path.basename(input)}`, data: fs.readFileSync(input) });
  }
  if (!entries.some((e) => e.name === `${TOP_FOLDER}/VantriSupport.exe`)) {
    throw new Error('the package must hold VantriSupport.exe at its top');
  }
  return entries;
}

// Writes <out>/VantriSupport_v<version>.zip and <out>/version.json. Options: version, inputs
// (files and folders), baseUrl (where the package will be served, ending in "/"), keyFile,
// outDir; optional date (YYYY-MM-DD, default today in UTC), changes (ChangeNote list), page.
export function makeRelease({ version, inputs, baseUrl, keyFile, outDir, date, changes = [], page }) {
  if (!/^\d+(\.\d+)*$/.test(version)) throw new Error(`version must be numbers and dots: ${version}`);
  if (!/^https?:\/\/.+\/$/.test(baseUrl)) throw new Error(`base URL must be http(s) and end in "/": ${baseUrl}`);
  const privateKey = readPrivateKey(keyFile);
  fs.mkdirSync(outDir, { recursive: true });

  const zip = makeZip(packageEntries(inputs));
  const name = packageName(version);
  const packagePath = path.join(outDir, name);
  fs.writeFileSync(packagePath, zip);

  const manifest = {
    version,
    date: date ?? new Date().toISOString().slice(0, 10),
    url: baseUrl + name,
    size: zip.length,
    sha256: crypto.createHash('sha256').update(zip).digest('hex'),
    app: APP_ID,
    changes,
  };
  if (page) manifest.page = page;
  const sig = signManifest(manifest, privateKey);
  const feedPath = path.join(outDir, 'version.json');
  fs.writeFileSync(feedPath, feedText(manifest, sig));
  return { packagePath, feedPath, manifest, sig, sha256: manifest.sha256, size: manifest.size };
}
