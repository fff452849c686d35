// The two plain HTTP answers: GET /health and GET /ice. The page runs on another origin
// (the local program's 127.0.0.1 address), so every answer allows any origin; neither carries
// anything private to the caller.
import { iceServers, hasTurn } from './ice.mjs';
import { APP_ID, VERSION } from './version.mjs';

const CORS = {
  'Access-Control-Allow-Origin': '*',
  'Access-Control-Allow-Methods': 'GET, OPTIONS',
  'Access-Control-Allow-Headers': 'Cache-Control, Pragma',
};

export function handleHttp(config, req, res) {
  const path = (req.url || '').split('?')[0];
  const route = ROUTES.get(path);
  if (!route) return answer(res, 404, { error: 'not found' });
  if (req.method === 'OPTIONS') return answer(res, 204);
  if (req.method !== 'GET' && req.method !== 'HEAD') return answer(res, 405, { error: 'only GET' }, { Allow: 'GET, OPTIONS' });
  return answer(res, 200, route(config));
}

const ROUTES = new Map([
  ['/health', (config) => ({ app: APP_ID, v: VERSION, turn: hasTurn(config) ? 'si' : 'no' })],
  ['/ice', (config) => ({ iceServers: iceServers(config) })],
]);

function answer(res, status, body, headers = {}) {
  const text = body === undefined ? '' : JSON.stringify(body);
  res.writeHead(status, {
    ...CORS,
    ...headers,
    'Cache-Control': 'no-store',
    ...(body === undefined ? {} : { 'Content-Type': 'application/json; charset=utf-8' }),
    'Content-Length': Buffer.byteLength(text),
  });
  res.end(res.req.method === 'HEAD' ? undefined : text);
}
