// A raw HTTP/1.1 client over one TCP connection, for tests that must control every byte sent
// (headers in any case and order, duplicates, no Host, Expect: 100-continue, cut bodies) and see
// every byte received (header order, interim answers, the server closing the connection).
import net from 'node:net';

export class RawConnection {
  constructor(port, host = '127.0.0.1') {
    this.socket = net.connect({ port, host, noDelay: true });
    this.input = Buffer.alloc(0);
    this.ended = false;
    this.waiters = [];
    this.ready = new Promise((resolve, reject) => {
      this.socket.once('connect', resolve);
      this.socket.once('error', reject);
    });
    this.socket.on('data', (d) => {
      this.input = this.input.length ? Buffer.concat([this.input, d]) : d;
      this.wake();
    });
    const end = () => {
      this.ended = true;
      this.wake();
    };
    this.socket.on('end', end);
    this.socket.on('close', end);
    // A write after the server closed (the rest of a refused body) is expected in some tests.
    this.socket.on('error', end);
  }

  wake() {
    const waiters = this.waiters;
    this.waiters = [];
    for (const w of waiters) w();
  }

  async more(deadline) {
    if (this.ended) throw new Error('connection closed by the server');
    const left = deadline - Date.now();
    if (left <= 0) throw new Error('timed out waiting for the server');
    await new Promise((resolve) => {
      const timer = setTimeout(resolve, left);
      this.waiters.push(() => {
        clearTimeout(timer);
        resolve();
      });
    });
  }

  send(data) {
    this.socket.write(data);
  }

  endSending() {
    this.socket.end();
  }

  close() {
    this.socket.destroy();
  }

  async takeUntil(marker, deadline) {
    for (;;) {
      const at = this.input.indexOf(marker);
      if (at >= 0) {
        const out = this.input.subarray(0, at);
        this.input = this.input.subarray(at + marker.length);
        return out;
      }
      await this.more(deadline);
    }
  }

  async take(n, deadline) {
    while (this.input.length < n) await this.more(deadline);
    const out = this.input.subarray(0, n);
    this.input = this.input.subarray(n);
    return out;
  }

  // One answer: { status, headers: [[name, value], ...] in order, body (Buffer), head (text) }.
  // Interim 1xx answers are returned as answers of their own.
  async readResponse({ timeoutMs = 10000 } = {}) {
    const deadline = Date.now() + timeoutMs;
    const head = (await this.takeUntil('\r\n\r\n', deadline)).toString('latin1');
    const lines = head.split('\r\n');
    const status = Number(lines[0].split(' ')[1]);
    const headers = lines.slice(1).map((l) => {
      const colon = l.indexOf(':');
      return [l.slice(0, colon), l.slice(colon + 1).trim()];
    });
    const get = (name) => headers.find(([n]) => n.toLowerCase() === name.toLowerCase())?.[1];
    let body = Buffer.alloc(0);
    if (status >= 200) {
      if ((get('Transfer-Encoding') || '').toLowerCase() === 'chunked') {
        const parts = [];
        for (;;) {
          const size = parseInt((await this.takeUntil('\r\n', deadline)).toString('latin1'), 16);
          if (size === 0) {
            await this.takeUntil('\r\n', deadline);
            break;
          }
          parts.push(await this.take(size, deadline));
          await this.take(2, deadline);
        }
        body = Buffer.concat(parts);
      } else if (get('Content-Length') !== undefined) {
        body = await this.take(Number(get('Content-Length')), deadline);
      }
    }
    return { status, headers, body, head, header: get, text: () => body.toString('utf8') };
  }

  // True when the server ends the connection without sending anything more.
  async serverCloses({ timeoutMs = 5000 } = {}) {
    const deadline = Date.now() + timeoutMs;
    while (!this.ended) {
      try {
        await this.more(deadline);
      } catch {
        break;
      }
    }
    return this.ended && this.input.length === 0;
  }
}

export async function connect(port) {
  const c = new RawConnection(port);
  await c.ready;
  return c;
}

// The bytes of a request: method, target, headers as [[name, value], ...] in order, body.
export function requestText(method, target, headers = [], body = '') {
  const lines = [`${method} ${target} HTTP/1.1`, ...headers.map(([n, v]) => `${n}: ${v}`)];
  const head = Buffer.from(lines.join('\r\n') + '\r\n\r\n', 'latin1');
  return Buffer.concat([head, Buffer.isBuffer(body) ? body : Buffer.from(body, 'utf8')]);
}

// Sends one request on a new connection and reads its answer.
export async function rawRequest(port, method, target, headers = [], body = '') {
  const c = await connect(port);
  try {
    c.send(requestText(method, target, headers, body));
    return await c.readResponse();
  } finally {
    c.close();
  }
}
