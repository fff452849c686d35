// Counts strikes (wrong passwords, calls, requests, codes tried, new IDs) per key: `limit`
// strikes within `windowMs` block the key for `blockMs`. Memory stays bounded: at most `limit`
// times per key, at most `maxKeys` keys (the oldest is forgotten first), and keys with nothing
// left to remember are swept away.

export class StrikeCounter {
  constructor({ limit, windowMs, blockMs, maxKeys }) {
    this.limit = limit;
    this.windowMs = windowMs;
    this.blockMs = blockMs;
    this.maxKeys = maxKeys;
    this.keys = new Map(); // key -> { times: [ms], blockedUntil: ms }
  }

  // Milliseconds the key stays blocked, 0 when it is not.
  blockedFor(key, now = Date.now()) {
    const entry = this.keys.get(key);
    return entry && entry.blockedUntil > now ? entry.blockedUntil - now : 0;
  }

  // Strikes of the key within the window (0 once a block has begun).
  count(key, now = Date.now()) {
    const entry = this.keys.get(key);
    return entry ? entry.times.filter((t) => now - t < this.windowMs).length : 0;
  }

  // Counts one strike; answers the milliseconds the key is now blocked for (0: not blocked).
  strike(key, now = Date.now()) {
    let entry = this.keys.get(key);
    if (!entry) {
      if (this.keys.size >= this.maxKeys) this.keys.delete(this.keys.keys().next().value);
      entry = { times: [], blockedUntil: 0 };
      this.keys.set(key, entry);
    }
    entry.times = entry.times.filter((t) => now - t < this.windowMs);
    entry.times.push(now);
    if (entry.times.length >= this.limit) {
      entry.times = [];
      entry.blockedUntil = now + this.blockMs;
    }
    return this.blockedFor(key, now);
  }

  // Forgets keys whose strikes have aged out and whose block has ended.
  sweep(now = Date.now()) {
    for (const [key, entry] of this.keys) {
      if (entry.blockedUntil <= now && entry.times.every((t) => now - t >= this.windowMs)) {
        this.keys.delete(key);
      }
    }
  }
}

// Whole minutes left of a block, as "locked" announces them (at least 1).
export function minutesLeft(ms) {
  return Math.max(1, Math.ceil(ms / 60000));
}
