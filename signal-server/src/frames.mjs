// Reading the frames the pages send: one JSON object whose `t` names a type known on that
// socket, with fields of the right kinds. Anything else reads as null and is dropped; a frame
// that passes holds only the fields below (defaults filled in), so nothing else is ever passed
// on to another socket.

export const NAME_MAX = 64; // characters kept of a display name or other free text
const DATA_DEPTH_MAX = 8; // nesting of a signalling payload ({"sdp": {...}} is 2)

const text = (max, { optional = false, min = 0 } = {}) => ({ kind: 'text', max, min, optional });
// Free text (names, versions, reasons): any length is taken, cut to NAME_MAX characters.
const cut = { kind: 'cut', optional: true };
const flag = (optional = false) => ({ kind: 'flag', optional });
const data = { kind: 'data' };
const token = text(64); // sid, cid, member id

// Per socket kind, the frame types it may send and their fields.
const FRAMES = {
  host: {
    hello: { key: text(512, { min: 32 }), name: cut, ver: cut },
    ping: {},
    answer: { sid: token, ok: flag(), reason: cut },
    signal: { sid: token, data },
    bye: { sid: token, why: cut },
    ringans: { cid: token, ok: flag(), reason: cut },
    csignal: { cid: token, data },
    hangup: { cid: token },
  },
  join: {
    join: { name: cut, pass: text(256, { optional: true }) },
    ping: {},
    signal: { data },
    bye: { why: cut },
    cancel: { why: cut },
  },
  ring: {
    ring: { name: cut, from: cut },
    ping: {},
    signal: { data },
    hangup: {},
  },
  call: {
    join: { name: cut, create: flag(true) },
    ping: {},
    signal: { to: token, data },
    state: { talk: flag(true), muted: flag(true) },
    kick: { id: token },
  },
};

const INVALID = Symbol('invalid');

// The frame in `raw` (a WebSocket message) for a socket of `kind`, or null.
export function readFrame(kind, raw, isBinary, frameMax) {
  if (isBinary || raw.length > frameMax) return null;
  let value;
  try {
    value = JSON.parse(raw.toString('utf8'));
  } catch {
    return null;
  }
  if (!isPlainObject(value) || typeof value.t !== 'string') return null;
  const types = FRAMES[kind];
  if (!Object.hasOwn(types, value.t)) return null;
  const frame = { t: value.t };
  for (const [field, rule] of Object.entries(types[value.t])) {
    const read = readField(value[field], rule);
    if (read === INVALID) return null;
    frame[field] = read;
  }
  return frame;
}

function readField(value, rule) {
  if (value === undefined) {
    if (rule.kind === 'cut' || (rule.kind === 'text' && rule.optional)) return '';
    if (rule.kind === 'flag' && rule.optional) return false;
    return INVALID;
  }
  switch (rule.kind) {
    case 'cut':
      return typeof value === 'string' ? cutText(value) : INVALID;
    case 'text':
      return typeof value === 'string' && value.length >= rule.min && value.length <= rule.max
        ? value : INVALID;
    case 'flag':
      return typeof value === 'boolean' ? value : INVALID;
    case 'data':
      return isPlainObject(value) && depthWithin(value, DATA_DEPTH_MAX) ? value : INVALID;
    default:
      return INVALID;
  }
}

// The first NAME_MAX characters (code points, so no half of a surrogate pair is left).
export function cutText(value) {
  if (value.length <= NAME_MAX) return value;
  let out = '';
  let count = 0;
  for (const ch of value) {
    if (count === NAME_MAX) break;
    out += ch;
    count += 1;
  }
  return out;
}

function isPlainObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

// Whether `value` nests no deeper than `max` (checked without recursion: the payload is
// passed on with JSON.stringify, which a deep one would overflow).
function depthWithin(value, max) {
  const stack = [[value, 1]];
  while (stack.length) {
    const [v, depth] = stack.pop();
    if (depth > max) return false;
    for (const child of Object.values(v)) {
      if (typeof child === 'object' && child !== null) stack.push([child, depth + 1]);
    }
  }
  return true;
}

// Reasons passed on from one side to the other: a known one, or the fallback.
export function knownReason(value, known, fallback) {
  return known.includes(value) ? value : fallback;
}
