// Group calls on "/call/" + code: up to groupCallMax members who reach each other through the
// server by member id. The first member is the call's host; when the host leaves, the member
// who joined earliest after it takes over. Codes are secrets of a kind: an address whose joins
// keep finding no call is stopped from trying more for a while.

export class GroupCalls {
  constructor({ config, codeProbes, ice, log }) {
    this.config = config;
    this.codeProbes = codeProbes; // joins that found no call, per address
    this.ice = ice;
    this.log = log;
    this.calls = new Map(); // code -> { members: Map(member id -> connection), host, next }
  }

  frame(conn, frame) {
    if (frame.t === 'join') {
      this.join(conn, frame);
      return;
    }
    const me = conn.member;
    if (!me) return;
    switch (frame.t) {
      case 'signal': {
        const to = me.call.members.get(frame.to);
        if (to && to !== conn) to.send({ t: 'signal', from: me.id, name: me.name, data: frame.data });
        break;
      }
      case 'state':
        this.tellOthers(me, { t: 'state', id: me.id, talk: frame.talk, muted: frame.muted });
        break;
      case 'kick': {
        const target = me.call.members.get(frame.id);
        if (me.call.host !== me.id || !target || target === conn) break;
        this.leave(target);
        target.finish({ t: 'kicked' });
        break;
      }
    }
  }

  join(conn, { name, create }) {
    if (conn.greeted) return; // one membership per socket
    conn.greet();
    // A stopped address hears "notfound" for every code, so its answers tell nothing; a new
    // call counts too, as "create" on a code in use joins that call.
    if (this.codeProbes.blockedFor(conn.address)) {
      conn.finish({ t: 'notfound' });
      return;
    }
    let call = this.calls.get(conn.target);
    if (!call) {
      if (this.codeProbes.strike(conn.address)) this.log(`address ${conn.address} reached the limit of group-call codes tried`);
      if (!create) {
        conn.finish({ t: 'notfound' });
        return;
      }
      call = { members: new Map(), host: null, next: 1 };
      this.calls.set(conn.target, call);
    }
    if (call.members.size >= this.config.groupCallMax) {
      conn.finish({ t: 'full' });
      return;
    }
    const me = { call, id: `m${call.next++}`, name };
    const peers = [...call.members.values()].map((m) => ({ id: m.member.id, name: m.member.name }));
    call.members.set(me.id, conn);
    call.host ??= me.id;
    conn.member = me;
    conn.send({ t: 'welcome', id: me.id, host: call.host, iceServers: this.ice(), peers });
    this.tellOthers(me, { t: 'peer-join', peer: { id: me.id, name } });
  }

  closed(conn) {
    this.leave(conn);
  }

  leave(conn) {
    const me = conn.member;
    if (!me) return;
    conn.member = null;
    const { call } = me;
    call.members.delete(me.id);
    if (call.members.size === 0) {
      this.calls.delete(conn.target);
      return;
    }
    if (call.host === me.id) call.host = call.members.keys().next().value;
    this.tellOthers(me, { t: 'peer-leave', id: me.id, host: call.host });
  }

  tellOthers(me, frame) {
    for (const [id, conn] of me.call.members) if (id !== me.id) conn.send(frame);
  }
}
