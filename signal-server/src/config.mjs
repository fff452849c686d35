// The settings of one server: built-in defaults, overridden by the environment (for a person
// running it) or by an object (tests shorten every time limit this way).

export const DEFAULTS = Object.freeze({
  host: '127.0.0.1',
  port: 8790,
  quiet: false,
  log: undefined, // a function taking each log line instead of standard output
  // ICE servers handed to the pages. No STUN by default: the page then keeps its own list.
  stunUrls: [],
  turnUrls: [],
  turnSecret: '', // coturn's static-auth-secret (use-auth-secret): time-limited credentials
  turnUser: '', // fixed credentials, used only when no secret is set
  turnPassword: '',
  turnTtlSecs: 24 * 3600,
  // Wrong passwords: this many within lockMs lock the ID (or the source address) for lockMs.
  // Password requests the host has not answered yet count with them, so guesses sent at once
  // on many sockets cannot get past the limit.
  passwordLimit: 5,
  addressPasswordLimit: 20,
  lockMs: 15 * 60 * 1000,
  // Times announced to the caller; the server itself gives up graceMs after them.
  waitSecs: 60,
  ringSecs: 45,
  graceMs: 10 * 1000,
  // Phone calls from one address to one ID: at most ringLimit within ringLimitMs.
  ringLimit: 10,
  ringLimitMs: 5 * 60 * 1000,
  // Support requests without a password from one address to one ID: at most requestLimit
  // within requestLimitMs reach the host, and at most waitingLimit of them wait at once.
  requestLimit: 20,
  requestLimitMs: 10 * 60 * 1000,
  waitingLimit: 2,
  // Group-call joins from one address that find no call (unknown codes, new calls): at most
  // codeProbeLimit within codeProbeMs.
  codeProbeLimit: 20,
  codeProbeMs: 10 * 60 * 1000,
  // New IDs registered from one address: at most newIdLimit within newIdMs.
  newIdLimit: 30,
  newIdMs: 60 * 60 * 1000,
  // A socket must say "hello"/"join"/"ring" within helloMs and then send something (the pages
  // ping every 25 s) at least every idleMs.
  helloMs: 15 * 1000,
  idleMs: 75 * 1000,
  // Bounds per connection and in all.
  frameMax: 64 * 1024, // larger frames are dropped
  socketMax: 256 * 1024, // larger frames close the socket (ws refuses them)
  maxBuffered: 1024 * 1024, // a socket that lets this much pile up unread is cut off
  maxRequestsPerHost: 16,
  maxRingsPerHost: 16,
  groupCallMax: 8,
  maxIds: 200000, // ID owners remembered; when full, new IDs wait for room
  forgetMs: 180 * 24 * 3600 * 1000, // an owner offline this long may be forgotten to make room
  maxCounters: 100000, // wrong-password and ring counters kept at once
  ownersFile: '', // where ID owners (hashes of their keys) survive a restart; none: memory only
  trustProxy: false, // take the client address from X-Forwarded-For (behind a TLS proxy)
});

// Environment variables: name, setting, reader.
const ENVIRONMENT = [
  ['VTS_SIGNAL_STUN_URLS', 'stunUrls', urlList(['stun:', 'stuns:'])],
  ['VTS_SIGNAL_TURN_URLS', 'turnUrls', urlList(['turn:', 'turns:'])],
  ['VTS_SIGNAL_TURN_SECRET', 'turnSecret', text],
  ['VTS_SIGNAL_TURN_USER', 'turnUser', text],
  ['VTS_SIGNAL_TURN_PASSWORD', 'turnPassword', text],
  ['VTS_SIGNAL_TURN_TTL_SECONDS', 'turnTtlSecs', wholeNumber(3900)],
  ['VTS_SIGNAL_PASSWORD_LIMIT', 'passwordLimit', wholeNumber(1)],
  ['VTS_SIGNAL_ADDRESS_PASSWORD_LIMIT', 'addressPasswordLimit', wholeNumber(1)],
  ['VTS_SIGNAL_LOCK_MINUTES', 'lockMs', scaled(wholeNumber(1), 60 * 1000)],
  ['VTS_SIGNAL_WAIT_SECONDS', 'waitSecs', wholeNumber(5)],
  ['VTS_SIGNAL_RING_SECONDS', 'ringSecs', wholeNumber(5)],
  ['VTS_SIGNAL_RING_LIMIT', 'ringLimit', wholeNumber(1)],
  ['VTS_SIGNAL_REQUEST_LIMIT', 'requestLimit', wholeNumber(1)],
  ['VTS_SIGNAL_WAITING_LIMIT', 'waitingLimit', wholeNumber(1)],
  ['VTS_SIGNAL_CODE_PROBE_LIMIT', 'codeProbeLimit', wholeNumber(1)],
  ['VTS_SIGNAL_NEW_ID_LIMIT', 'newIdLimit', wholeNumber(1)],
  ['VTS_SIGNAL_IDLE_SECONDS', 'idleMs', scaled(wholeNumber(30), 1000)],
  ['VTS_SIGNAL_MAX_IDS', 'maxIds', wholeNumber(100)],
  ['VTS_SIGNAL_FORGET_DAYS', 'forgetMs', scaled(wholeNumber(1), 24 * 3600 * 1000)],
  ['VTS_SIGNAL_OWNERS_FILE', 'ownersFile', text],
  ['VTS_SIGNAL_TRUST_PROXY', 'trustProxy', flag],
];

export class ConfigError extends Error {}

// Settings from the environment on top of the defaults; throws ConfigError naming the variable.
export function configFromEnvironment(env, overrides = {}) {
  const config = { ...DEFAULTS };
  for (const [name, key, read] of ENVIRONMENT) {
    const value = env[name];
    if (value === undefined || value === '') continue;
    const result = read(value);
    if (result.error) throw new ConfigError(`${name}: ${result.error}`);
    config[key] = result.value;
  }
  return checkConfig({ ...config, ...overrides });
}

// Settings that only make sense together.
export function checkConfig(config) {
  if (config.turnUrls.length && !config.turnSecret && !(config.turnUser && config.turnPassword)) {
    throw new ConfigError(
      'VTS_SIGNAL_TURN_URLS needs VTS_SIGNAL_TURN_SECRET, or VTS_SIGNAL_TURN_USER and VTS_SIGNAL_TURN_PASSWORD');
  }
  return config;
}

function text(value) {
  return { value };
}

function flag(value) {
  const v = value.trim().toLowerCase();
  if (['1', 'true', 'yes', 'si', 'on'].includes(v)) return { value: true };
  if (['0', 'false', 'no', 'off'].includes(v)) return { value: false };
  return { error: `"${value}" is neither on (1, true, yes) nor off (0, false, no)` };
}

function wholeNumber(min) {
  return (value) => {
    const v = value.trim();
    if (!/^[0-9]+$/.test(v) || Number(v) < min || !Number.isSafeInteger(Number(v))) {
      return { error: `"${value}" is not a whole number of at least ${min}` };
    }
    return { value: Number(v) };
  };
}

function scaled(read, factor) {
  return (value) => {
    const result = read(value);
    return result.error ? result : { value: result.value * factor };
  };
}

function urlList(schemes) {
  return (value) => {
    const urls = value.split(',').map((u) => u.trim()).filter(Boolean);
    const bad = urls.find((u) => !schemes.some((s) => u.startsWith(s)) || /\s/.test(u));
    if (bad) return { error: `"${bad}" does not begin with ${schemes.join(' or ')}` };
    return { value: urls };
  };
}
