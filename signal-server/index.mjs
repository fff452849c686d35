#!/usr/bin/env node
// Starts the Vantri Support signalling server:
//   node signal-server/index.mjs [--port N] [--host ADDRESS]
// Port 8790 and address 127.0.0.1 unless given; every other setting comes from VTS_SIGNAL_*
// environment variables (README.md of this folder).
import { parseArgs } from 'node:util';
import { configFromEnvironment, ConfigError, DEFAULTS } from './src/config.mjs';
import { OwnershipError } from './src/ownership.mjs';
import { startServer } from './src/server.mjs';
import { VERSION } from './src/version.mjs';

const USAGE = `usage: node index.mjs [--port N] [--host ADDRESS]
  --port N        port to listen on (default ${DEFAULTS.port}; 0 takes a free one)
  --host ADDRESS  address to bind (default ${DEFAULTS.host})
Settings come from VTS_SIGNAL_* environment variables; see README.md.`;

function fail(message) {
  process.stderr.write(`signal-server: ${message}\n`);
  process.exit(2);
}

let options;
try {
  ({ values: options } = parseArgs({
    options: { port: { type: 'string' }, host: { type: 'string' }, help: { type: 'boolean' } },
  }));
} catch (e) {
  fail(`${e.message}\n${USAGE}`);
}
if (options.help) {
  process.stdout.write(`${USAGE}\n`);
  process.exit(0);
}
const overrides = {};
if (options.port !== undefined) {
  if (!/^[0-9]+$/.test(options.port) || Number(options.port) > 65535) fail(`--port ${options.port} is not a port number`);
  overrides.port = Number(options.port);
}
if (options.host !== undefined) overrides.host = options.host;

let server;
try {
  server = await startServer(configFromEnvironment(process.env, overrides));
} catch (e) {
  if (e instanceof ConfigError || e instanceof OwnershipError) fail(e.message);
  fail(`cannot listen on ${overrides.host ?? DEFAULTS.host} port ${overrides.port ?? DEFAULTS.port}: ${e.message}`);
}
process.stdout.write(`Vantri Support signalling server ${VERSION} listening on ${server.url}\n`
  + `point the program at it with VTS_SERVER=${server.url}\n`);

for (const signal of ['SIGINT', 'SIGTERM']) {
  process.once(signal, async () => {
    await server.close();
    process.exit(0);
  });
}
