// The signalling server: one HTTP server for /health and /ice, whose upgrades to WebSocket on
// "/host/", "/join/", "/ring/" + ID and "/call/" + code become the page's sockets.
import { createServer } from 'node:http';
import { WebSocketServer } from 'ws';
import { limitAddress } from './addresses.mjs';
import { checkConfig, DEFAULTS } from './config.mjs';
import { Connection } from './connection.mjs';
import { readFrame } from './frames.mjs';
import { handleHttp } from './http-routes.mjs';
import { iceServers } from './ice.mjs';
import { socketRoute } from './ids.mjs';
import { makeLog } from './log.mjs';
import { Ownership } from './ownership.mjs';
import { PasswordLocks } from './password-locks.mjs';
import { StrikeCounter } from './strike-counter.mjs';
import { HostRegistrations } from './host-registrations.mjs';
import { SupportSessions } from './support-sessions.mjs';
import { PhoneCalls } from './phone-calls.mjs';
import { GroupCalls } from './group-calls.mjs';

const SWEEP_MS = 60 * 1000;

// Starts a server with `settings` over the defaults; resolves once it listens, with its
// address and a close function. Port 0 takes a free port.
export async function startServer(settings = {}) {
  const config = checkConfig({ ...DEFAULTS, ...settings });
  const log = config.log ?? makeLog(config.quiet);
  const handlers = makeHandlers(config, log);
  const connections = new Set();

  const wss = new WebSocketServer({ noServer: true, maxPayload: config.socketMax, perMessageDeflate: false });
  const http = createServer((req, res) => handleHttp(config, req, res));
  http.on('upgrade', (req, socket, head) => {
    const route = socketRoute(req.url || '');
    if (!route || !route.target) {
      socket.end(`HTTP/1.1 ${route ? '400 Bad Request' : '404 Not Found'}\r\nConnection: close\r\nContent-Length: 0\r\n\r\n`);
      return;
    }
    wss.handleUpgrade(req, socket, head, (ws) => {
      const conn = new Connection(ws, { ...route, address: limitAddress(clientAddress(req, config)) }, config);
      connections.add(conn);
      attach(conn, handlers[route.kind], config, log, () => connections.delete(conn));
    });
  });

  const sweeper = setInterval(handlers.sweep, SWEEP_MS);
  sweeper.unref();

  await new Promise((resolve, reject) => {
    http.once('error', reject);
    http.listen(config.port, config.host, () => {
      http.off('error', reject);
      resolve();
    });
  });
  const { port } = http.address();
  return {
    port,
    url: `http://${urlHost(config.host)}:${port}`,
    config,
    // What the server holds right now (tests check that nothing is left behind).
    stats: () => ({ connections: connections.size, ...handlers.stats() }),
    close: () => new Promise((resolve) => {
      clearInterval(sweeper);
      for (const conn of connections) conn.ws.terminate();
      handlers.flush();
      http.closeAllConnections?.();
      http.close(() => resolve());
    }),
  };
}

// The pieces that hold the server's state, wired together.
function makeHandlers(config, log) {
  const registry = new Map();
  const ice = () => iceServers(config);
  const ownership = new Ownership({
    maxIds: config.maxIds, forgetMs: config.forgetMs, file: config.ownersFile, isOnline: (id) => registry.has(id), log,
  });
  const locks = new PasswordLocks(config);
  // At most `limit` within `ms`, then blocked for the rest of `ms`.
  const counter = (limit, ms) => new StrikeCounter({ limit, windowMs: ms, blockMs: ms, maxKeys: config.maxCounters });
  const ringLimit = counter(config.ringLimit, config.ringLimitMs);
  const requestLimit = counter(config.requestLimit, config.requestLimitMs);
  const codeProbes = counter(config.codeProbeLimit, config.codeProbeMs);
  const newIds = counter(config.newIdLimit, config.newIdMs);
  const sessions = new SupportSessions({ config, registry, locks, requestLimit, ice, log });
  const phoneCalls = new PhoneCalls({ config, registry, ringLimit, ice });
  const groupCalls = new GroupCalls({ config, codeProbes, ice, log });
  return {
    host: new HostRegistrations({ registry, ownership, newIds, sessions, phoneCalls, log }),
    join: sessions,
    ring: phoneCalls,
    call: groupCalls,
    stats: () => {
      const hosts = [...registry.values()];
      return {
        registered: registry.size,
        requests: hosts.reduce((n, h) => n + h.sessions.size, 0),
        phoneCalls: hosts.reduce((n, h) => n + h.calls.size, 0),
        groupCalls: groupCalls.calls.size,
      };
    },
    sweep: () => {
      locks.sweep();
      for (const c of [ringLimit, requestLimit, codeProbes, newIds]) c.sweep();
    },
    flush: () => ownership.flush(),
  };
}

// Feeds a socket's frames to its handler. A fault in a handler is logged and costs that frame
// only, never the server.
function attach(conn, handler, config, log, onGone) {
  const { ws } = conn;
  ws.on('message', (raw, isBinary) => {
    conn.touch();
    if (conn.finished) return;
    const frame = readFrame(conn.kind, raw, isBinary, config.frameMax);
    if (!frame || frame.t === 'ping') return;
    try {
      handler.frame(conn, frame);
    } catch (e) {
      log(`fault on a ${conn.kind} socket (${frame.t}): ${e.stack || e}`);
    }
  });
  ws.on('error', () => {}); // the close that follows cleans up
  ws.on('close', () => {
    conn.stopClock();
    onGone();
    try {
      handler.closed(conn);
    } catch (e) {
      log(`fault closing a ${conn.kind} socket: ${e.stack || e}`);
    }
  });
}

// The client's address: the socket's peer, or behind a trusted proxy the address it appended
// last to X-Forwarded-For.
function clientAddress(req, config) {
  if (config.trustProxy) {
    const forwarded = String(req.headers['x-forwarded-for'] || '').split(',').map((s) => s.trim()).filter(Boolean);
    if (forwarded.length) return forwarded[forwarded.length - 1];
  }
  return req.socket.remoteAddress || '';
}

// The host as written in a URL: IPv6 in brackets, an any-address as the loopback one.
function urlHost(host) {
  if (host === '0.0.0.0' || host === '') return '127.0.0.1';
  if (host === '::') return '[::1]';
  return host.includes(':') ? `[${host}]` : host;
}
