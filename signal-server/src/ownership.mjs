// Which key owns which ID: the first key that registers an ID owns it from then on. Only a
// hash of each key is kept, in memory and, when a file is configured, on disk, so that a
// restart does not hand IDs to whoever registers them first afterwards.
import { createHash, timingSafeEqual } from 'node:crypto';
import { readFileSync, writeFileSync, renameSync, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { ID_FORM } from './ids.mjs';

const SAVE_DELAY_MS = 2000;
const HASH_FORM = /^[0-9a-f]{64}$/;

export class OwnershipError extends Error {}

export class Ownership {
  // isOnline(id): whether the ID is registered right now (such IDs are never forgotten).
  constructor({ maxIds, file, isOnline, log }) {
    this.maxIds = maxIds;
    this.file = file;
    this.isOnline = isOnline;
    this.log = log;
    this.owners = new Map(); // id -> key hash (hex), least recently registered first
    this.saveTimer = null;
    if (file) this.load();
  }

  // Whether `key` may register `id`; the first key to ask becomes its owner.
  claim(id, key) {
    const hash = createHash('sha256').update(key, 'utf8').digest('hex');
    const known = this.owners.get(id);
    if (known !== undefined && !timingSafeEqual(Buffer.from(known, 'hex'), Buffer.from(hash, 'hex'))) {
      return false;
    }
    this.owners.delete(id); // moved to the newest end
    this.owners.set(id, hash);
    if (known === undefined) {
      this.forgetOldest(id);
      this.scheduleSave();
    }
    return true;
  }

  // Keeps the table within maxIds, forgetting the longest unseen IDs that are offline (never
  // `claimed`, which is registering right now).
  forgetOldest(claimed) {
    for (const id of this.owners.keys()) {
      if (this.owners.size <= this.maxIds) return;
      if (id !== claimed && !this.isOnline(id)) this.owners.delete(id);
    }
  }

  load() {
    let text;
    try {
      text = readFileSync(this.file, 'utf8');
    } catch (e) {
      if (e.code === 'ENOENT') return;
      throw new OwnershipError(`cannot read the owners file ${this.file}: ${e.message}`);
    }
    let owners;
    try {
      owners = JSON.parse(text).owners;
    } catch {
      owners = null;
    }
    if (typeof owners !== 'object' || owners === null || Array.isArray(owners)) {
      throw new OwnershipError(`the owners file ${this.file} is damaged; move it away to start afresh`);
    }
    for (const [id, hash] of Object.entries(owners)) {
      if (ID_FORM.test(id) && typeof hash === 'string' && HASH_FORM.test(hash)) this.owners.set(id, hash);
    }
  }

  scheduleSave() {
    if (!this.file || this.saveTimer) return;
    this.saveTimer = setTimeout(() => this.save(), SAVE_DELAY_MS);
    this.saveTimer.unref();
  }

  // Writes the table whole through a temporary file, so a crash never leaves half of it.
  save() {
    clearTimeout(this.saveTimer);
    this.saveTimer = null;
    if (!this.file) return;
    const body = JSON.stringify({ owners: Object.fromEntries(this.owners) });
    const tmp = `${this.file}.tmp`;
    try {
      mkdirSync(dirname(this.file), { recursive: true });
      writeFileSync(tmp, body, { mode: 0o600 });
      renameSync(tmp, this.file);
    } catch (e) {
      this.log(`cannot write the owners file ${this.file}: ${e.message}`);
    }
  }

  // Saves what is still pending (at shutdown).
  flush() {
    if (this.saveTimer) this.save();
  }
}
