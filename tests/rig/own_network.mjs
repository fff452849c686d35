// A test file's own network: the file runs again inside new network, PID and mount namespaces,
// with a veth pair whose ends both stay inside (RIG_NET.a and RIG_NET.b), a default route that
// leads nowhere and nothing that reaches this machine's other networks. WebRTC gathers no
// candidates on loopback alone, hence the pair; runs on one machine never meet each other.
//
// Use it once, at the top of a test file, before any test is declared:
//   await runInOwnNetwork();
// Outside, it starts `unshare` with this same node command line and ends the process with the
// inner run's exit code once that has finished (the inner run writes the test results to the
// same standard output, so node --test reads them as if the file had run directly). Inside, it
// sets the network up and returns. Everything the inner run starts lives in its PID namespace,
// so when it ends the kernel ends whatever is left; the inner run's own clean-up (onNetworkExit)
// runs on an interrupt too, as the signal is handed on to it.
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const INSIDE = 'VTS_OWN_NETWORK';
const REPOSITORY = path.resolve(path.dirname(new URL(import.meta.url).pathname), '../..');

export const RIG_NET = {
  a: '198.18.0.1',
  b: '198.18.0.2',
  prefix: '198.18.0.0/24',
  // The default route's gateway: an address nobody holds, so nothing is ever sent on.
  gateway: '198.18.0.254',
  // Ephemeral ports of this namespace; the TURN server's port and relay ports lie below them, so
  // a firewall rule can tell relayed traffic from direct traffic.
  ephemeral: [50000, 60999],
  turnPort: 3478,
  relayPorts: [40000, 40999],
};

// The firewall of the namespace (nftables): packets for an address outside loopback and the
// pair's network are counted as strays and dropped (they could go nowhere anyway); the chain
// `direct` takes the traffic between the pair's addresses and holds the rules that block
// direct paths between the PCs while leaving the TURN server's traffic through.
const FIREWALL = `
table inet vtsrig {
  counter stray {}
  chain direct {}
  chain out {
    type filter hook output priority 0; policy accept;
    ip daddr 127.0.0.0/8 accept
    ip daddr ${RIG_NET.prefix} jump direct
    ip daddr ${RIG_NET.prefix} accept
    ip daddr { 224.0.0.0/4, 255.255.255.255 } accept
    ip6 daddr { ::1, fe80::/10, ff00::/8 } accept
    counter name stray drop
  }
}
`;

const cleanups = [];

// Runs fn (synchronous) when the inner run ends, also on SIGINT and SIGTERM.
export function onNetworkExit(fn) {
  cleanups.push(fn);
}

export function inOwnNetwork() {
  return process.env[INSIDE] === '1';
}

export async function runInOwnNetwork() {
  if (inOwnNetwork()) {
    setUpNetwork();
    ownTemporaryFolder();
    handleEnd();
    return;
  }
  // Everything of the inner run that asks for a temporary folder (the rig, Wine, Chromium,
  // Playwright) gets one inside this folder, removed once the inner run has ended.
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'vts-net-'));
  const args = ['--net', '--pid', '--fork', '--mount-proc', '--', process.execPath, ...process.execArgv, ...process.argv.slice(1)];
  const child = spawn('unshare', args, { stdio: 'inherit', env: { ...process.env, [INSIDE]: '1', TMPDIR: tmp } });
  // unshare itself ignores SIGINT and SIGTERM while it waits: they go to the inner run, which
  // ends what it started and then exits. As PID 1 of its namespace the inner run drops signals
  // it has no handler for yet (while it loads): they are sent again until it has ended.
  for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => {
      const forward = () => {
        for (const pid of childrenOf(child.pid)) {
          try {
            process.kill(pid, signal);
          } catch {}
        }
      };
      forward();
      setInterval(forward, 500).unref();
    });
  }
  const code = await new Promise((resolve) => child.on('exit', (c, signal) => resolve(c ?? (signal ? 1 : 0))));
  fs.rmSync(tmp, { recursive: true, force: true, maxRetries: 5 });
  process.exit(code);
  await new Promise(() => {}); // never returns outside
}

function childrenOf(pid) {
  try {
    return fs.readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

function ip(...args) {
  execFileSync('ip', args, { stdio: ['ignore', 'ignore', 'pipe'] });
}

function setUpNetwork() {
  ip('link', 'set', 'lo', 'up');
  ip('link', 'add', 'vts0', 'type', 'veth', 'peer', 'name', 'vts1');
  ip('addr', 'add', `${RIG_NET.a}/24`, 'dev', 'vts0');
  ip('addr', 'add', `${RIG_NET.b}/24`, 'dev', 'vts1');
  ip('link', 'set', 'vts0', 'up');
  ip('link', 'set', 'vts1', 'up');
  ip('route', 'add', 'default', 'via', RIG_NET.gateway, 'dev', 'vts0');
  fs.writeFileSync('/proc/sys/net/ipv4/ip_local_port_range', `${RIG_NET.ephemeral[0]} ${RIG_NET.ephemeral[1]}`);
  nft(FIREWALL);
  // No name server: a look-up (Chromium asks for its vendor's hosts) fails at once on loopback
  // rather than waiting for a server it cannot reach. The mount is this namespace's own.
  execFileSync('mount', ['--bind', '/dev/null', '/etc/resolv.conf']);
}

function nft(script) {
  execFileSync('nft', ['-f', '-'], { input: script, stdio: ['pipe', 'ignore', 'pipe'] });
}

const TURN_PORTS = `{ ${RIG_NET.turnPort}, ${RIG_NET.relayPorts[0]}-${RIG_NET.relayPorts[1]} }`;

function blockPaths(...passing) {
  nft([
    'flush chain inet vtsrig direct',
    ...passing.map((rule) => `add rule inet vtsrig direct ${rule} accept`),
    'add rule inet vtsrig direct meta l4proto { tcp, udp } counter drop',
    '',
  ].join('\n'));
}

// Blocks every TCP and UDP path between the pair's addresses but those to and from the TURN
// server (its port and its relay ports): the PCs can then meet only through the relay.
export function blockDirectPaths() {
  blockPaths(`meta l4proto { tcp, udp } th dport ${TURN_PORTS}`, `meta l4proto { tcp, udp } th sport ${TURN_PORTS}`);
}

// Like blockDirectPaths, but STUN messages (first byte 0 to 3) still pass on the direct paths,
// as through a firewall that lets connectivity checks by and stops everything else: ICE then
// chooses a direct pair on which nothing else ever arrives.
export function blockDirectMedia() {
  blockPaths(`meta l4proto { tcp, udp } th dport ${TURN_PORTS}`, `meta l4proto { tcp, udp } th sport ${TURN_PORTS}`,
    'meta l4proto udp @th,64,8 0-3');
}

// Blocks every TCP and UDP path between the pair's addresses, the TURN server's included.
export function blockAllPaths() {
  blockPaths();
}

export function allowDirectPaths() {
  nft('flush chain inet vtsrig direct\n');
}

// Packets dropped since the start because they were addressed outside the namespace's networks.
export function strayPackets() {
  const out = execFileSync('nft', ['-j', 'list', 'counter', 'inet', 'vtsrig', 'stray'], { encoding: 'utf8' });
  return JSON.parse(out).nftables.find((e) => e.counter)?.counter.packets ?? 0;
}

// Packets dropped by the block of direct paths since it was last set.
export function blockedPackets() {
  const out = execFileSync('nft', ['-j', 'list', 'chain', 'inet', 'vtsrig', 'direct'], { encoding: 'utf8' });
  return JSON.parse(out).nftables.filter((e) => e.rule).flatMap((e) => e.rule.expr).reduce((n, x) => n + (x.counter?.packets ?? 0), 0);
}

// The run's folder (made outside, removed there once the run has ended) becomes /tmp of the
// mount namespace: X servers, Wine and Chromium keep their lock files and sockets there, so
// nothing of the machine's /tmp is touched (an X server would take another namespace's lock
// files for stale, their PIDs being foreign here). The folder's own path, which modules may have
// taken while loading, still leads there, and a checkout that lies under the machine's /tmp is
// mounted at its own path inside, so the run still finds its files.
function ownTemporaryFolder() {
  const runTmp = process.env.TMPDIR;
  const checkout = path.relative('/tmp', REPOSITORY);
  if (!checkout.startsWith('..') && !path.isAbsolute(checkout)) {
    const place = path.join(runTmp, checkout);
    fs.mkdirSync(place, { recursive: true });
    execFileSync('mount', ['--bind', REPOSITORY, place]);
  }
  // An X server writes the keymap it compiles to /var/lib/xkb under its display's number
  // ("server-0.xkm") and removes it once read. Every namespace numbers its displays from 0, so
  // runs side by side would overwrite and remove each other's file, and an X server then fails
  // to start ("Failed to compile keymap"): the folder becomes the run's own.
  const keymaps = '/var/lib/xkb';
  if (fs.existsSync(keymaps)) {
    const own = path.join(runTmp, 'xkb');
    fs.mkdirSync(own);
    execFileSync('mount', ['--bind', own, keymaps]);
  }
  execFileSync('mount', ['--rbind', runTmp, '/tmp']);
  const hidden = path.relative('/tmp', runTmp);
  if (!hidden.startsWith('..')) {
    fs.mkdirSync(path.join('/tmp', path.dirname(hidden)), { recursive: true });
    fs.symlinkSync('/tmp', path.join('/tmp', hidden));
  }
  process.env.TMPDIR = '/tmp';
}

// This process is PID 1 of its namespace: without handlers it would ignore SIGINT and SIGTERM.
function handleEnd() {
  let done = false;
  const runCleanups = () => {
    if (done) return;
    done = true;
    for (const fn of cleanups.reverse()) {
      try {
        fn();
      } catch (e) {
        process.stderr.write(`clean-up failed: ${e.message}\n`);
      }
    }
  };
  process.on('exit', runCleanups);
  // After an interrupt the reader of the output (node --test) may be gone: writing must not
  // end this process before its clean-up.
  for (const stream of [process.stdout, process.stderr]) stream.on('error', () => {});
  for (const signal of ['SIGINT', 'SIGTERM']) {
    process.on(signal, () => {
      runCleanups();
      process.exit(130);
    });
  }
}

// Ends every other process of this PID namespace (what the rig started, and whatever those
// left behind: a browser started through Wine is re-parented to this process).
export function killNamespaceProcesses() {
  if (!inOwnNetwork()) return;
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p)).map(Number)) {
    if (pid === process.pid) continue;
    try {
      process.kill(pid, 'SIGKILL');
    } catch {}
  }
}
