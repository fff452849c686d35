// One page's socket: sending frames, ending it, and its two clocks (the first frame must come
// within helloMs, then something at least every idleMs).
import { WebSocket } from 'ws';

export class Connection {
  constructor(ws, { kind, target, address }, config) {
    this.ws = ws;
    this.kind = kind; // "host", "join", "ring" or "call"
    this.target = target; // the ID or call code of its path
    this.address = address; // the client's address as the per-address limits count it
    this.config = config;
    this.greeted = false; // its first frame ("hello", "join", "ring") was taken
    this.finished = false; // the server ended it: later frames are ignored
    this.clock = setTimeout(() => ws.terminate(), config.helloMs);
  }

  // Sends one frame. A peer that lets maxBuffered bytes pile up unread is cut off, so one slow
  // reader cannot make the server hold without bound what others relay to it.
  send(frame) {
    if (this.ws.readyState !== WebSocket.OPEN) return;
    if (this.ws.bufferedAmount > this.config.maxBuffered) {
      this.ws.terminate();
      return;
    }
    this.ws.send(JSON.stringify(frame));
  }

  // Sends a last frame (when given) and closes the socket with `code`.
  finish(frame, code = 1000) {
    if (this.finished) return;
    this.finished = true;
    if (frame) this.send(frame);
    this.ws.close(code);
  }

  // The first frame arrived: from now on only idleness ends the socket.
  greet() {
    if (this.greeted) return;
    this.greeted = true;
    clearTimeout(this.clock);
    this.clock = setTimeout(() => this.ws.terminate(), this.config.idleMs);
  }

  // Any frame keeps a greeted socket alive.
  touch() {
    if (this.greeted) this.clock.refresh();
  }

  stopClock() {
    clearTimeout(this.clock);
  }
}
