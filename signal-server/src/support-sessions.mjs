// Support requests and sessions: a technician's "/join/" socket asks the registered host of an
// ID; the pair is known by a fresh `sid` from then on, and "signal" frames pass between the
// two until either side ends it.
import { freshToken } from './ids.mjs';
import { knownReason } from './frames.mjs';
import { minutesLeft } from './strike-counter.mjs';

const DENY_REASONS = ['busy', 'unavailable', 'badkey', 'timeout', 'denied', 'cancelled'];
const END_REASONS = ['failed', 'closed', 'stopped', 'bye'];

export class SupportSessions {
  constructor({ config, registry, locks, requestLimit, ice, log }) {
    this.config = config;
    this.registry = registry;
    this.locks = locks;
    this.requestLimit = requestLimit; // requests without a password, per address and ID
    this.ice = ice;
    this.log = log;
  }

  // Frames of the technician's socket.
  frame(tech, frame) {
    switch (frame.t) {
      case 'join':
        this.request(tech, frame);
        break;
      case 'signal':
        if (tech.session?.accepted) tech.session.host.send({ t: 'signal', sid: tech.session.sid, data: frame.data });
        break;
      case 'bye':
      case 'cancel':
        this.techEnds(tech, knownReason(frame.why, END_REASONS, 'bye'));
        break;
    }
  }

  request(tech, { name, pass }) {
    if (tech.greeted) return; // one request per socket
    tech.greet();
    const id = tech.target;
    const withPassword = pass.trim() !== '';
    const locked = withPassword ? this.locks.lockedFor(id, tech.address) : 0;
    if (locked) {
      tech.finish({ t: 'locked', mins: minutesLeft(locked) });
      return;
    }
    const host = this.registry.get(id);
    if (!host) {
      tech.finish({ t: 'offline' });
      return;
    }
    if (host.sessions.size >= this.config.maxRequestsPerHost || !this.admit(host, tech, withPassword)) {
      tech.finish({ t: 'busy' });
      return;
    }
    // A password request counts against the password limits until the host answers it.
    const session = { sid: freshToken(), host, tech, withPassword, asking: withPassword, accepted: false, timer: null };
    // The server's own limit, past the page's: a host that never answers frees the technician.
    session.timer = setTimeout(() => {
      this.forget(session);
      host.send({ t: 'cancel', sid: session.sid });
      tech.finish({ t: 'denied', reason: 'timeout' });
    }, this.config.waitSecs * 1000 + this.config.graceMs);
    host.sessions.set(session.sid, session);
    tech.session = session;
    host.send({ t: 'req', sid: session.sid, name, pass, iceServers: this.ice() });
    tech.send({ t: 'waiting', timeout: this.config.waitSecs });
  }

  // Whether the request may reach the host. A password request must leave room under the
  // password limits (see PasswordLocks). Requests without one are limited per address and ID,
  // so that one address can neither hold the host's slots nor flood its person with prompts.
  admit(host, tech, withPassword) {
    if (withPassword) return this.locks.admit(host.target, tech.address);
    let waiting = 0;
    for (const s of host.sessions.values()) {
      if (!s.accepted && !s.withPassword && s.tech.address === tech.address) waiting += 1;
    }
    const key = `${tech.address} ${host.target}`;
    if (waiting >= this.config.waitingLimit || this.requestLimit.blockedFor(key)) return false;
    if (this.requestLimit.strike(key)) this.log(`address ${tech.address} reached the request limit for ID ${host.target}`);
    return true;
  }

  // Frames of the registered host's socket that concern its sessions.
  hostFrame(host, frame) {
    const session = host.sessions.get(frame.sid);
    if (!session) return;
    switch (frame.t) {
      case 'answer':
        if (!session.accepted) this.answer(session, frame);
        break;
      case 'signal':
        if (session.accepted) session.tech.send({ t: 'signal', data: frame.data });
        break;
      case 'bye':
        this.forget(session);
        session.tech.finish({ t: 'ended', reason: knownReason(frame.why, END_REASONS, 'bye') });
        break;
    }
  }

  answer(session, { ok, reason }) {
    const { host, tech } = session;
    if (ok) {
      session.accepted = true;
      clearTimeout(session.timer);
      this.stopAsking(session);
      tech.send({ t: 'accepted', name: host.name, iceServers: this.ice() });
      return;
    }
    this.forget(session);
    const why = knownReason(reason, DENY_REASONS, 'denied');
    if (why === 'badkey' && session.withPassword) {
      const locked = this.locks.wrongPassword(host.target, tech.address);
      if (locked.id) {
        this.log(`ID ${host.target} locked for ${minutesLeft(locked.id)} min after wrong passwords`);
        host.send({ t: 'locked', mins: minutesLeft(locked.id) });
      }
      if (locked.address) this.log(`address ${tech.address} locked for ${minutesLeft(locked.address)} min after wrong passwords`);
      const lockedMs = Math.max(locked.id, locked.address);
      if (lockedMs) {
        tech.finish({ t: 'locked', mins: minutesLeft(lockedMs) });
        return;
      }
    }
    tech.finish({ t: 'denied', reason: why });
  }

  // The technician ends the request ("cancel" to the host) or the session ("left").
  techEnds(tech, why) {
    const session = tech.session;
    if (!session) return;
    this.forget(session);
    session.host.send(session.accepted
      ? { t: 'left', sid: session.sid, reason: why }
      : { t: 'cancel', sid: session.sid });
    tech.finish();
  }

  // The technician's socket closed without a word.
  closed(tech) {
    const session = tech.session;
    if (!session) return;
    this.forget(session);
    session.host.send(session.accepted
      ? { t: 'ended', sid: session.sid, reason: 'closed' }
      : { t: 'cancel', sid: session.sid });
  }

  hostGone(host) {
    for (const session of [...host.sessions.values()]) {
      this.forget(session);
      session.tech.finish({ t: 'ended', reason: 'hostgone' });
    }
  }

  forget(session) {
    clearTimeout(session.timer);
    this.stopAsking(session);
    session.host.sessions.delete(session.sid);
    session.tech.session = null;
  }

  // The password request is answered or gone: it no longer counts in flight.
  stopAsking(session) {
    if (!session.asking) return;
    session.asking = false;
    this.locks.answered(session.host.target, session.tech.address);
  }
}
