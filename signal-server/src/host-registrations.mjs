// The "/host/" sockets: a PC registers its ID with "hello" and its ownership key; the first key
// owns the ID, another key gets "taken", and the same key from elsewhere takes the ID over
// ("replaced" to the earlier socket). A registered socket's other frames belong to its
// support requests and phone calls.
//
// A new ID is refused for now, by closing the socket without an answer (the page tries again
// later), when its address has registered its share of new IDs lately or when the owners
// table has no room.

// WebSocket close code "try again later".
const TRY_LATER = 1013;

export class HostRegistrations {
  constructor({ registry, ownership, newIds, sessions, phoneCalls, log }) {
    this.registry = registry; // ID -> registered host connection
    this.ownership = ownership;
    this.newIds = newIds; // new IDs registered per address
    this.sessions = sessions;
    this.phoneCalls = phoneCalls;
    this.log = log;
    this.tableFull = false; // the last new ID found no room (logged once until one fits)
  }

  frame(host, frame) {
    if (frame.t === 'hello') {
      this.hello(host, frame);
    } else if (host.registered) {
      if (['answer', 'signal', 'bye'].includes(frame.t)) this.sessions.hostFrame(host, frame);
      else this.phoneCalls.hostFrame(host, frame);
    }
  }

  hello(host, { key, name }) {
    if (host.greeted) return;
    host.greet();
    const id = host.target;
    const standing = this.ownership.standing(id, key);
    if (standing === 'taken') {
      host.finish({ t: 'taken' });
      return;
    }
    if (standing === 'new' && !this.adopt(host, id, key)) {
      host.finish(undefined, TRY_LATER);
      return;
    }
    const earlier = this.registry.get(id);
    if (earlier) {
      this.unregister(earlier);
      earlier.finish({ t: 'replaced' });
    }
    host.name = name;
    host.sessions = new Map(); // sid -> support request or session of this host
    host.calls = new Map(); // cid -> phone call to this host
    host.registered = true;
    this.registry.set(id, host);
    host.send({ t: 'ready' });
  }

  // Registers the new `id` to `key` when the address and the table allow it.
  adopt(host, id, key) {
    if (this.newIds.blockedFor(host.address)) return false;
    if (!this.ownership.adopt(id, key)) {
      if (!this.tableFull) this.log(`the owners table is full (${this.ownership.maxIds} IDs): new IDs wait`);
      this.tableFull = true;
      return false;
    }
    this.tableFull = false;
    if (this.newIds.strike(host.address)) this.log(`address ${host.address} reached the limit of new IDs`);
    return true;
  }

  closed(host) {
    this.unregister(host);
  }

  // The host leaves: its requests, sessions and calls end with it.
  unregister(host) {
    if (!host.registered) return;
    host.registered = false;
    if (this.registry.get(host.target) === host) {
      this.registry.delete(host.target);
      this.ownership.seen(host.target);
    }
    this.sessions.hostGone(host);
    this.phoneCalls.hostGone(host);
  }
}
