// The forms of IDs, call codes and socket paths, and fresh request and call IDs.
import { randomBytes } from 'node:crypto';

// A PC's ID: 9 digits, the first not 0.
export const ID_FORM = /^[1-9][0-9]{8}$/;
// A group call's code: 6 upper-case letters or digits.
export const CODE_FORM = /^[A-Z0-9]{6}$/;

const PATH_FORM = /^\/(?:(host|join|ring)\/([0-9]+)|(call)\/([A-Za-z0-9]+))$/;

// The socket kind and target of a request path, `null` for a path that is not a socket's,
// `undefined` target for a socket path whose ID or code is malformed.
export function socketRoute(url) {
  const path = url.split('?')[0];
  const m = PATH_FORM.exec(path);
  if (!m) return null;
  const kind = m[1] || m[3];
  const target = m[2] || m[4];
  const valid = kind === 'call' ? CODE_FORM.test(target) : ID_FORM.test(target);
  return { kind, target: valid ? target : undefined };
}

// A request's `sid` or a call's `cid`: unguessable, so one side cannot act on another's.
export function freshToken() {
  return randomBytes(12).toString('base64url');
}
