// Speaks to a running program's local API as its page does: GETs without a token, POSTs with
// the per-run token (read from the served page) in X-Token.
export async function openLocalApi(port) {
  const base = `http://127.0.0.1:${port}`;
  const page = await (await fetch(`${base}/`)).text();
  const token = /TOKEN = '([0-9a-f]{32})'/.exec(page)[1];
  const answer = async (res) => {
    const text = await res.text();
    let json;
    try {
      json = JSON.parse(text);
    } catch {}
    return { status: res.status, type: res.headers.get('content-type'), text, json };
  };
  return {
    token,
    get: async (path) => answer(await fetch(base + path)),
    // `body`: a value sent as JSON, or a text sent as it is.
    post: async (path, body = {}) => answer(await fetch(base + path, {
      method: 'POST',
      headers: { 'X-Token': token, 'Content-Type': 'application/json' },
      body: typeof body === 'string' ? body : JSON.stringify(body),
    })),
  };
}
