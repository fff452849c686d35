// The client address that the per-address limits count against. An IPv4 address counts as it
// is; an IPv6 address by its /64 network, since one subscriber is handed a whole /64 and could
// otherwise start afresh from each of its addresses. A forwarded value that is no address
// (behind a trusted proxy) counts as given, cut to a bounded length.
import { isIPv4, isIPv6 } from 'node:net';

const OTHER_MAX = 64;
const MAPPED_IPV4 = /^::ffff:([0-9.]+)$/i;

export function limitAddress(address) {
  const mapped = MAPPED_IPV4.exec(address);
  if (mapped && isIPv4(mapped[1])) return mapped[1];
  if (isIPv4(address)) return address;
  if (isIPv6(address)) return `${ipv6Groups(address).slice(0, 4).join(':')}::/64`;
  return address.slice(0, OTHER_MAX);
}

// The eight 16-bit groups of a valid IPv6 address, in lower-case hex without leading zeros.
function ipv6Groups(address) {
  let text = address.split('%')[0]; // no zone
  const dotted = /([0-9.]+)$/.exec(text);
  if (dotted && isIPv4(dotted[1])) {
    const [a, b, c, d] = dotted[1].split('.').map(Number);
    text = `${text.slice(0, dotted.index)}${((a << 8) | b).toString(16)}:${((c << 8) | d).toString(16)}`;
  }
  const [head, tail] = text.split('::');
  const part = (s) => (s ? s.split(':') : []);
  const groups = tail === undefined
    ? part(head)
    : [...part(head), ...Array(8 - part(head).length - part(tail).length).fill('0'), ...part(tail)];
  return groups.map((g) => parseInt(g, 16).toString(16));
}
