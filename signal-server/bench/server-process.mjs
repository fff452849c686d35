// The server under measure, in a process of its own so that its memory is its own. Started
// by relay-bench.mjs with --expose-gc; answers "memory" with its usage after a collection.
import { startServer } from '../src/server.mjs';

// The benchmark may end without saying "stop" (an error, too few open files, a kill): the
// server ends with it rather than live on, holding the benchmark's output open.
process.on('disconnect', () => process.exit(0));

// Every host registers from this machine's one address: lift the limit of new IDs per address.
const server = await startServer({ port: 0, quiet: true, newIdLimit: 1e9 });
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
