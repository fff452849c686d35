// Wrong passwords, counted per target ID and per source address. Either count reaching its
// limit locks: requests with a password to that ID, or from that address, are then refused
// before they reach the host. A password request is admitted only while the wrong passwords
// already counted plus the password requests still awaiting the host's answer stay below
// both limits, so guesses sent at once on many sockets are no more than guesses sent one by
// one: the last one admitted is the one whose wrong answer locks.
import { StrikeCounter } from './strike-counter.mjs';

export class PasswordLocks {
  constructor(config) {
    const common = { windowMs: config.lockMs, blockMs: config.lockMs, maxKeys: config.maxCounters };
    this.ids = new StrikeCounter({ ...common, limit: config.passwordLimit });
    this.addresses = new StrikeCounter({ ...common, limit: config.addressPasswordLimit });
    this.idsAsked = new Map(); // id -> password requests awaiting the host's answer
    this.addressesAsked = new Map(); // address -> the same, from that address
  }

  // Milliseconds a password request from `address` to `id` stays refused (0: it may pass).
  lockedFor(id, address) {
    return Math.max(this.ids.blockedFor(id), this.addresses.blockedFor(address));
  }

  // Whether one more password request from `address` to `id` may go to the host now, with
  // those in flight; when it may, it is counted in flight until `answered`.
  admit(id, address) {
    const room = (counter, asked, key) => counter.count(key) + (asked.get(key) ?? 0) < counter.limit;
    if (!room(this.ids, this.idsAsked, id) || !room(this.addresses, this.addressesAsked, address)) return false;
    adjust(this.idsAsked, id, 1);
    adjust(this.addressesAsked, address, 1);
    return true;
  }

  // An admitted request got its answer (or ended without one).
  answered(id, address) {
    adjust(this.idsAsked, id, -1);
    adjust(this.addressesAsked, address, -1);
  }

  // Counts one wrong password; answers how long the ID and the address are now locked.
  wrongPassword(id, address) {
    return { id: this.ids.strike(id), address: this.addresses.strike(address) };
  }

  sweep() {
    this.ids.sweep();
    this.addresses.sweep();
  }
}

// Adds `by` to the count of `key`, forgetting counts that reach 0.
function adjust(counts, key, by) {
  const n = (counts.get(key) ?? 0) + by;
  if (n > 0) counts.set(key, n);
  else counts.delete(key);
}
