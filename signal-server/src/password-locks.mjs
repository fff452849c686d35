// Wrong passwords, counted per target ID and per source address. Either count reaching its
// limit locks: requests with a password to that ID, or from that address, are then refused
// before they reach the host.
import { StrikeCounter } from './strike-counter.mjs';

export class PasswordLocks {
  constructor(config) {
    const common = { windowMs: config.lockMs, blockMs: config.lockMs, maxKeys: config.maxCounters };
    this.ids = new StrikeCounter({ ...common, limit: config.passwordLimit });
    this.addresses = new StrikeCounter({ ...common, limit: config.addressPasswordLimit });
  }

  // Milliseconds a password request from `address` to `id` stays refused (0: it may pass).
  lockedFor(id, address) {
    return Math.max(this.ids.blockedFor(id), this.addresses.blockedFor(address));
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
