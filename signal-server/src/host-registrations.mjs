// The "/host/" sockets: a PC registers its ID with "hello" and its ownership key; the first key
// owns the ID, another key gets "taken", and the same key from elsewhere takes the ID over
// ("replaced" to the earlier socket). A registered socket's other frames belong to its
// support requests and phone calls.

export class HostRegistrations {
  constructor({ registry, ownership, sessions, phoneCalls }) {
    this.registry = registry; // ID -> registered host connection
    this.ownership = ownership;
    this.sessions = sessions;
    this.phoneCalls = phoneCalls;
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
    if (!this.ownership.claim(id, key)) {
      host.finish({ t: 'taken' });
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

  closed(host) {
    this.unregister(host);
  }

  // The host leaves: its requests, sessions and calls end with it.
  unregister(host) {
    if (!host.registered) return;
    host.registered = false;
    if (this.registry.get(host.target) === host) this.registry.delete(host.target);
    this.sessions.hostGone(host);
    this.phoneCalls.hostGone(host);
  }
}
