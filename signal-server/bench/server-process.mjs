// The server under measure, in a process of its own so that its memory is its own. Started
// by relay-bench.mjs with --expose-gc; answers "memory" with its usage after a collection.
import { startServer } from '../src/server.mjs';

const server = await startServer({ port: 0, quiet: true });
process.send({ url: server.url });
process.on('message', async (message) => {
  if (message === 'memory') {
    globalThis.gc();
    globalThis.gc();
    process.send({ memory: process.memoryUsage() });
  } else if (message === 'stop') {
    await server.close();
    process.exit(0);
  }
});
