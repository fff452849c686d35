// The ICE server list handed to the pages (GET /ice and every request, call and group call).
import { createHmac } from 'node:crypto';

// The TURN user name's fixed part after the expiry time.
const TURN_USER_TAG = 'vantrisupport';

// STUN entries as configured; TURN entries with fixed credentials, or, with a shared secret,
// with credentials that expire after turnTtlSecs in the scheme of coturn's use-auth-secret:
// user name "expiry:tag", password base64(HMAC-SHA1(secret, user name)).
export function iceServers(config, now = Date.now()) {
  const list = [];
  if (config.stunUrls.length) list.push({ urls: [...config.stunUrls] });
  if (config.turnUrls.length) {
    if (config.turnSecret) {
      const username = `${Math.floor(now / 1000) + config.turnTtlSecs}:${TURN_USER_TAG}`;
      const credential = createHmac('sha1', config.turnSecret).update(username).digest('base64');
      list.push({ urls: [...config.turnUrls], username, credential });
    } else {
      list.push({ urls: [...config.turnUrls], username: config.turnUser, credential: config.turnPassword });
    }
  }
  return list;
}

export function hasTurn(config) {
  return config.turnUrls.length > 0;
}
