// Phone calls: a caller's "/ring/" socket rings the registered host of an ID; the pair is known
// by a fresh `cid`, and signalling passes as "signal" (caller side) and "csignal" (host side).
// Once answered, the call lives on between the two PCs: a socket that closes then is not
// reported to the other side.
import { ID_FORM, freshToken } from './ids.mjs';
import { knownReason } from './frames.mjs';

const DECLINE_REASONS = ['unavailable', 'busy', 'timeout', 'declined'];

export class PhoneCalls {
  constructor({ config, registry, ringLimit, ice }) {
    this.config = config;
    this.registry = registry;
    this.ringLimit = ringLimit; // strikes per caller address and called ID
    this.ice = ice;
  }

  // Frames of the caller's socket.
  frame(caller, frame) {
    const call = caller.call;
    switch (frame.t) {
      case 'ring':
        this.ring(caller, frame);
        break;
      case 'signal':
        if (call?.answered) call.host.send({ t: 'csignal', cid: call.cid, data: frame.data });
        break;
      case 'hangup':
        if (!call) break;
        this.forget(call);
        call.host.send({ t: call.answered ? 'hangup' : 'ringcancel', cid: call.cid });
        caller.finish();
        break;
    }
  }

  ring(caller, { name, from }) {
    if (caller.greeted) return; // one call per socket
    caller.greet();
    const id = caller.target;
    const limitKey = `${caller.address} ${id}`;
    if (this.ringLimit.blockedFor(limitKey)) {
      caller.finish({ t: 'declined', reason: 'limit' });
      return;
    }
    this.ringLimit.strike(limitKey);
    const host = this.registry.get(id);
    if (!host) {
      caller.finish({ t: 'offline' });
      return;
    }
    if (host.calls.size >= this.config.maxRingsPerHost) {
      caller.finish({ t: 'declined', reason: 'busy' });
      return;
    }
    const call = { cid: freshToken(), host, caller, answered: false, timer: null };
    // The server's own limit, past the page's: an unanswered call ends for both.
    call.timer = setTimeout(() => {
      this.forget(call);
      host.send({ t: 'ringcancel', cid: call.cid });
      caller.finish({ t: 'declined', reason: 'timeout' });
    }, this.config.ringSecs * 1000 + this.config.graceMs);
    host.calls.set(call.cid, call);
    caller.call = call;
    host.send({ t: 'ring', cid: call.cid, name, from: ID_FORM.test(from) ? from : '', iceServers: this.ice() });
    caller.send({ t: 'ringing', timeout: this.config.ringSecs });
  }

  // Frames of the registered host's socket that concern its calls.
  hostFrame(host, frame) {
    const call = host.calls.get(frame.cid);
    if (!call) return;
    switch (frame.t) {
      case 'ringans':
        if (call.answered) break;
        if (frame.ok) {
          call.answered = true;
          clearTimeout(call.timer);
          call.caller.send({ t: 'answered', name: host.name, iceServers: this.ice() });
        } else {
          this.forget(call);
          call.caller.finish({ t: 'declined', reason: knownReason(frame.reason, DECLINE_REASONS, 'declined') });
        }
        break;
      case 'csignal':
        if (call.answered) call.caller.send({ t: 'signal', data: frame.data });
        break;
      case 'hangup':
        this.forget(call);
        call.caller.finish({ t: 'hangup' });
        break;
    }
  }

  // The caller's socket closed: a call still ringing is withdrawn.
  closed(caller) {
    const call = caller.call;
    if (!call) return;
    this.forget(call);
    if (!call.answered) call.host.send({ t: 'ringcancel', cid: call.cid });
  }

  hostGone(host) {
    for (const call of [...host.calls.values()]) {
      this.forget(call);
      call.caller.finish(call.answered ? undefined : { t: 'offline' });
    }
  }

  forget(call) {
    clearTimeout(call.timer);
    call.host.calls.delete(call.cid);
    call.caller.call = null;
  }
}
