// Which key owns which ID: the first key that registers an ID owns it from then on. Only a
// hash of each key is kept, in memory and, when a file is configured, on disk, so that a
// restart does not hand IDs to whoever registers them first afterwards.
//
// The table holds at most maxIds owners. To make room for a new one, an owner may be forgotten
// only once it has been offline for forgetMs; until then the new ID waits. So no flood of new
// registrations can push an owner out and let another key take its ID.
import { createHash, timingSafeEqual } from 'node:crypto';
import { readFileSync, writeFileSync, renameSync, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { ID_FORM } from './ids.mjs';

const NEW_OWNER_SAVE_MS = 2000;
// Last-seen times are saved less eagerly: losing a minute of them in a crash is harmless.
const SEEN_SAVE_MS = 60 * 1000;
const HASH_FORM = /^[0-9a-f]{64}$/;

export class OwnershipError extends Error {}

export class Ownership {
  // isOnline(id): whether the ID is registered right now (such IDs are never forgotten).
  constructor({ maxIds, forgetMs, file, isOnline, log }) {
    this.maxIds = maxIds;
    this.forgetMs = forgetMs;
    this.file = file;
    this.isOnline = isOnline;
    this.log = log;
    // id -> { hash (hex), seen (ms its socket last closed, or it was first registered) }, in
    // order of `seen` among the offline ones, so the longest offline come first.
    this.owners = new Map();
    this.saveTimer = null;
    this.saveDue = 0;
    if (file) this.load();
  }

  // "owner" when `key` owns `id`, "taken" when another key does, "new" when no key does.
  standing(id, key) {
    const known = this.owners.get(id);
    if (known === undefined) return 'new';
    return timingSafeEqual(Buffer.from(known.hash, 'hex'), hashOf(key)) ? 'owner' : 'taken';
  }

  // Makes `key` the owner of the unowned `id`. False when the table is full and no owner has
  // been offline long enough to be forgotten.
  adopt(id, key, now = Date.now()) {
    if (!this.makeRoom(now)) return false;
    this.owners.set(id, { hash: hashOf(key).toString('hex'), seen: now });
    this.scheduleSave(NEW_OWNER_SAVE_MS);
    return true;
  }

  // The owner's socket closed: the ID was last seen now.
  seen(id, now = Date.now()) {
    const entry = this.owners.get(id);
    if (!entry) return;
    this.owners.delete(id); // moved to the newest end
    entry.seen = now;
    this.owners.set(id, entry);
    this.scheduleSave(SEEN_SAVE_MS);
  }

  // Forgets owners offline for forgetMs, longest offline first, until one more fits.
  makeRoom(now) {
    if (this.owners.size < this.maxIds) return true;
    for (const [id, entry] of this.owners) {
      if (this.isOnline(id)) continue;
      if (now - entry.seen < this.forgetMs) break; // the rest went offline later
      this.owners.delete(id);
      this.scheduleSave(NEW_OWNER_SAVE_MS);
      if (this.owners.size < this.maxIds) return true;
    }
    return false;
  }

  load() {
    let text;
    try {
      text = readFileSync(this.file, 'utf8');
    } catch (e) {
      if (e.code === 'ENOENT') return;
      throw new OwnershipError(`cannot read the owners file ${this.file}: ${e.message}`);
    }
    let stored;
    try {
      stored = JSON.parse(text);
    } catch {
      stored = null;
    }
    if (!isObject(stored) || !isObject(stored.owners)) {
      throw new OwnershipError(`the owners file ${this.file} is damaged; move it away to start afresh`);
    }
    // Files written before last-seen times were kept count as seen at this start.
    const seen = isObject(stored.seen) ? stored.seen : {};
    const now = Date.now();
    const entries = [];
    for (const [id, hash] of Object.entries(stored.owners)) {
      if (!ID_FORM.test(id) || typeof hash !== 'string' || !HASH_FORM.test(hash)) continue;
      const at = seen[id];
      entries.push([id, { hash, seen: Number.isSafeInteger(at) && at <= now ? at : now }]);
    }
    entries.sort((a, b) => a[1].seen - b[1].seen);
    this.owners = new Map(entries);
  }

  // A save within `delayMs`, or sooner when one is already due sooner.
  scheduleSave(delayMs) {
    if (!this.file) return;
    const due = Date.now() + delayMs;
    if (this.saveTimer && this.saveDue <= due) return;
    clearTimeout(this.saveTimer);
    this.saveDue = due;
    this.saveTimer = setTimeout(() => this.save(), delayMs);
    this.saveTimer.unref();
  }

  // Writes the table whole through a temporary file, so a crash never leaves half of it.
  save() {
    clearTimeout(this.saveTimer);
    this.saveTimer = null;
    if (!this.file) return;
    const owners = {};
    const seen = {};
    for (const [id, entry] of this.owners) {
      owners[id] = entry.hash;
      seen[id] = entry.seen;
    }
    const body = JSON.stringify({ owners, seen });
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

function hashOf(key) {
  return createHash('sha256').update(key, 'utf8').digest();
}

function isObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}
