// Loads the page's scripts into a Node vm context with a small stand-in for the browser: a
// document parsed from index.html (elements, text, attributes, classes, data attributes,
// simple selectors, listeners), fake storage, a clock and timers that move only when told, a
// fetch that the test answers, and the sockets, peer connections and media of
// browser-fakes.mjs. Enough for the page's own functions, not a browser.
import fs from 'node:fs';
import path from 'node:path';
import vm from 'node:vm';
import { webcrypto } from 'node:crypto';
import { fileURLToPath } from 'node:url';
import { APP_VERSION } from '../../../tests/rig/app_version.mjs';
import { browserFakes } from './browser-fakes.mjs';

export const WEB = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
export const readWeb = (name) => fs.readFileSync(path.join(WEB, name), 'utf8');

// The files of the page's logic, in the order of js/order.txt ('#' starts a comment line).
export function appFiles() {
  return readWeb('js/order.txt').split('\n').map((line) => line.trim()).filter((line) => line && !line.startsWith('#'));
}

// The script served as /app.js: the files joined in order, one empty line between two, as the
// build joins them.
export function appScript() {
  return appFiles().map((name) => readWeb('js/' + name)).join('\n');
}

const VOID = new Set(['meta', 'link', 'input', 'img', 'br', 'hr', 'source']);
const RAW = new Set(['script', 'style']);

function decode(text) {
  return text.replace(/&(amp|lt|gt|quot|#39);/g, (_, e) => ({ amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'" })[e]);
}

function encode(text) {
  return String(text).replace(/[&<>"]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c]);
}

class Text {
  constructor(text) {
    this.nodeType = 3;
    this.data = text;
    this.parentNode = null;
  }
  get textContent() {
    return this.data;
  }
}

// What querySelectorAll and children give in a browser: indexed and iterable, with forEach,
// but without the array methods (map, filter...), so page code that relies on them fails here.
class NodeList {
  constructor(items) {
    items.forEach((item, i) => (this[i] = item));
    Object.defineProperty(this, 'length', { value: items.length });
  }
  item(i) {
    return this[i] ?? null;
  }
  forEach(fn) {
    Array.prototype.forEach.call(this, fn);
  }
  *[Symbol.iterator]() {
    for (let i = 0; i < this.length; i++) yield this[i];
  }
}

class Element {
  constructor(doc, tag, attrs = []) {
    this.nodeType = 1;
    this.ownerDocument = doc;
    this.tagName = tag.toUpperCase();
    this.attrs = new Map(attrs);
    this.childNodes = [];
    this.parentNode = null;
    this.listeners = {};
    this.style = { props: {}, setProperty(name, value) { this.props[name] = value; } };
    this.ownValue = this.attrs.get('value') ?? '';
    this.checked = this.attrs.has('checked');
    this.disabled = this.attrs.has('disabled');
  }
  // An option's value is its attribute, else its text; other elements keep what was set.
  get value() {
    if (this.tagName === 'OPTION') return this.getAttribute('value') ?? this.textContent;
    return this.ownValue;
  }
  set value(v) {
    if (this.tagName === 'OPTION') this.setAttribute('value', v);
    else this.ownValue = String(v);
  }
  getAttribute(name) {
    return this.attrs.has(name) ? this.attrs.get(name) : null;
  }
  setAttribute(name, value) {
    this.attrs.set(name, String(value));
  }
  hasAttribute(name) {
    return this.attrs.has(name);
  }
  get id() {
    return this.getAttribute('id') || '';
  }
  get classList() {
    const names = () => this.className.split(/\s+/).filter(Boolean);
    const write = (list) => (this.className = list.join(' '));
    return {
      contains: (n) => names().includes(n),
      add: (...ns) => write([...new Set([...names(), ...ns])]),
      remove: (...ns) => write(names().filter((x) => !ns.includes(x))),
      toggle: (n, force) => {
        const on = force === undefined ? !names().includes(n) : !!force;
        if (on) write([...new Set([...names(), n])]);
        else write(names().filter((x) => x !== n));
        return on;
      },
    };
  }
  get dataset() {
    const attr = (key) => 'data-' + key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    return new Proxy({}, {
      get: (_, key) => (typeof key === 'string' && this.attrs.has(attr(key)) ? this.attrs.get(attr(key)) : undefined),
      set: (_, key, value) => (this.attrs.set(attr(key), String(value)), true),
    });
  }
  get children() {
    return new NodeList(this.elementChildren());
  }
  elementChildren() {
    return this.childNodes.filter((n) => n.nodeType === 1);
  }
  get textContent() {
    return this.childNodes.map((n) => n.textContent).join('');
  }
  set textContent(text) {
    this.replaceChildren(String(text ?? ''));
  }
  set innerHTML(html) {
    this.replaceChildren();
    parseInto(this.ownerDocument, this, html);
  }
  get outerHTML() {
    const attrs = [...this.attrs].map(([k, v]) => ` ${k}="${encode(v)}"`).join('');
    const inner = this.childNodes.map((n) => (n.nodeType === 3 ? encode(n.data) : n.outerHTML)).join('');
    return `<${this.tagName.toLowerCase()}${attrs}>${inner}</${this.tagName.toLowerCase()}>`;
  }
  append(...nodes) {
    for (const n of nodes) {
      const node = typeof n === 'string' ? new Text(n) : n;
      if (node.parentNode) node.parentNode.childNodes.splice(node.parentNode.childNodes.indexOf(node), 1);
      node.parentNode = this;
      this.childNodes.push(node);
    }
  }
  appendChild(node) {
    this.append(node);
    return node;
  }
  insertBefore(node, before) {
    this.append(node);
    if (before && before.parentNode === this) {
      this.childNodes.splice(this.childNodes.indexOf(node), 1);
      this.childNodes.splice(this.childNodes.indexOf(before), 0, node);
    }
    return node;
  }
  replaceChildren(...nodes) {
    for (const n of this.childNodes) n.parentNode = null;
    this.childNodes = [];
    this.append(...nodes);
  }
  remove() {
    if (this.parentNode) this.parentNode.childNodes.splice(this.parentNode.childNodes.indexOf(this), 1);
    this.parentNode = null;
  }
  *descendants() {
    for (const child of this.elementChildren()) {
      yield child;
      yield* child.descendants();
    }
  }
  querySelectorAll(selector) {
    const alternatives = selector.split(',').map((s) => parseSelector(s.trim()));
    return new NodeList([...this.descendants()].filter((e) => alternatives.some((parts) => parts.every((p) => p(e)))));
  }
  querySelector(selector) {
    return this.querySelectorAll(selector)[0] || null;
  }
  closest(selector) {
    const alternatives = selector.split(',').map((s) => parseSelector(s.trim()));
    for (let node = this; node && node.nodeType === 1; node = node.parentNode) {
      if (alternatives.some((parts) => parts.every((p) => p(node)))) return node;
    }
    return null;
  }
  addEventListener(type, fn, options) {
    (this.listeners[type] ||= []).push(fn);
    (this.listenerOptions ||= {})[type] = options;
  }
  dispatch(type, extra = {}) {
    let stopped = false;
    const ev = {
      type, target: this, key: extra.key, defaultPrevented: false,
      stopPropagation: () => (stopped = true),
      preventDefault() {
        this.defaultPrevented = true;
      },
      ...extra,
    };
    for (let node = this; node && !stopped; node = node.parentNode) {
      ev.currentTarget = node;
      // An inline handler of the markup (onclick="...") runs first, as in a browser.
      const inline = node.getAttribute?.('on' + type);
      if (inline && this.ownerDocument.runInline) this.ownerDocument.runInline(inline, node, ev);
      for (const fn of node.listeners?.[type] || []) fn(ev);
    }
    return ev;
  }
  click() {
    this.dispatch('click');
    if (this.tagName === 'A' && this.hasAttribute('download')) this.ownerDocument.onDownload?.(this);
  }
  focus() {
    this.ownerDocument.activeElement = this;
  }
  select() {}
  scrollIntoView() {}
  // A test may give an element its box (`rect`); others measure 100 by 56 at the corner.
  getBoundingClientRect() {
    return this.rect || { left: 0, top: 0, width: 100, height: 56 };
  }
  setPointerCapture(id) {
    this.pointerCapture = id;
  }
  releasePointerCapture() {
    this.pointerCapture = null;
  }
  // Full screen comes at once, and the document says so.
  async requestFullscreen() {
    const doc = this.ownerDocument;
    doc.fullscreenElement = this;
    for (const fn of doc.listeners.fullscreenchange || []) fn({});
  }
}

// Properties that stand for an attribute of the same element.
for (const [property, attribute] of [['title', 'title'], ['placeholder', 'placeholder'], ['lang', 'lang'], ['className', 'class']]) {
  Object.defineProperty(Element.prototype, property, {
    get() {
      return this.getAttribute(attribute) || '';
    },
    set(v) {
      this.setAttribute(attribute, v);
    },
  });
}

// One compound selector (tag, #id, .class, [attr], [attr="v"], [attr^="v"]) as a list of tests.
function parseSelector(selector) {
  const tests = [];
  const re = /([a-zA-Z][\w-]*)|#([\w-]+)|\.([\w-]+)|\[([\w-]+)(?:(\^?=)"([^"]*)")?\]/g;
  let consumed = 0;
  for (let found; (found = re.exec(selector)); ) {
    const m = found;
    if (m.index !== consumed) throw new Error(`selector not supported: ${selector}`);
    consumed = re.lastIndex;
    if (m[1]) tests.push((e) => e.tagName === m[1].toUpperCase());
    else if (m[2]) tests.push((e) => e.id === m[2]);
    else if (m[3]) tests.push((e) => e.classList.contains(m[3]));
    else if (!m[5]) tests.push((e) => e.hasAttribute(m[4]));
    else if (m[5] === '=') tests.push((e) => e.getAttribute(m[4]) === m[6]);
    else tests.push((e) => (e.getAttribute(m[4]) ?? '').startsWith(m[6]));
  }
  if (consumed !== selector.length) throw new Error(`selector not supported: ${selector}`);
  return tests;
}

// A small parser for the page's own, well-formed markup.
function parseInto(doc, root, html) {
  const stack = [root];
  const top = () => stack[stack.length - 1];
  const re = /<!--[\s\S]*?-->|<!doctype[^>]*>|<\/([a-zA-Z][\w-]*)\s*>|<([a-zA-Z][\w-]*)((?:\s+[^\s=>\/]+(?:\s*=\s*(?:"[^"]*"|'[^']*'|[^\s>]+))?)*)\s*\/?>|([^<]+)/gi;
  let m;
  while ((m = re.exec(html))) {
    if (m[4] !== undefined) {
      top().append(decode(m[4]));
    } else if (m[1]) {
      const tag = m[1].toUpperCase();
      const at = stack.map((e) => e.tagName).lastIndexOf(tag);
      if (at > 0) stack.length = at;
    } else if (m[2]) {
      const attrs = [];
      const attrRe = /([^\s=>\/]+)(?:\s*=\s*(?:"([^"]*)"|'([^']*)'|([^\s>]+)))?/g;
      let a;
      while ((a = attrRe.exec(m[3] || ''))) attrs.push([a[1].toLowerCase(), decode(a[2] ?? a[3] ?? a[4] ?? '')]);
      const tag = m[2].toLowerCase();
      const node = new Element(doc, tag, attrs);
      top().append(node);
      if (RAW.has(tag)) {
        const end = html.toLowerCase().indexOf(`</${tag}`, re.lastIndex);
        node.append(html.slice(re.lastIndex, end));
        re.lastIndex = html.indexOf('>', end) + 1;
      } else if (!VOID.has(tag)) {
        stack.push(node);
      }
    }
  }
}

export function parseDocument(html) {
  const doc = {
    activeElement: null,
    fullscreenElement: null,
    async exitFullscreen() {
      doc.fullscreenElement = null;
      for (const fn of doc.listeners.fullscreenchange || []) fn({});
    },
    listeners: {},
    addEventListener(type, fn) {
      (this.listeners[type] ||= []).push(fn);
    },
    createElement: (tag) => new Element(doc, tag),
    getElementById: (id) => doc.documentElement.querySelector('#' + id),
    querySelector: (s) => doc.documentElement.querySelector(s),
    querySelectorAll: (s) => doc.documentElement.querySelectorAll(s),
  };
  const holder = new Element(doc, '#root');
  parseInto(doc, holder, html);
  doc.documentElement = holder.querySelector('html');
  doc.body = holder.querySelector('body');
  return doc;
}

// A clock and timers that move only when the test says so: runAll runs every pending timer
// once; advance(ms) moves the clock, running each timer when its time comes, in time order.
export function fakeTimers() {
  let next = 1;
  const pending = new Map();
  const timers = {
    pending,
    now: Date.now(),
    setTimeout: (fn, ms = 0) => (pending.set(next, { fn, ms, due: timers.now + ms }), next++),
    clearTimeout: (id) => pending.delete(id),
    setInterval: (fn, ms = 0) => (pending.set(next, { fn, ms, every: true, due: timers.now + ms }), next++),
    clearInterval: (id) => pending.delete(id),
    runAll() {
      for (const [id, { fn, every }] of [...pending]) {
        if (!every) pending.delete(id);
        fn();
      }
    },
    advance(ms) {
      const end = timers.now + ms;
      for (;;) {
        let first = null;
        for (const [id, timer] of pending) if (timer.due <= end && (!first || timer.due < first[1].due)) first = [id, timer];
        if (!first) break;
        const [id, timer] = first;
        timers.now = timer.due;
        if (timer.every) timer.due += Math.max(1, timer.ms);
        else pending.delete(id);
        timer.fn();
      }
      timers.now = end;
    },
  };
  return timers;
}

// A streamed body that gives the answer's chunks in order, then its end.
function chunkReader(chunks) {
  const left = [...chunks];
  return {
    getReader: () => ({
      read: async () => (left.length ? { done: false, value: left.shift() } : { done: true, value: undefined }),
    }),
  };
}

// URL with object addresses for Blobs: world.blobs maps each address made and not revoked.
function blobUrls(world) {
  world.blobs = new Map();
  let next = 0;
  return class extends URL {
    static createObjectURL(blob) {
      const url = `blob:sandbox/${++next}`;
      world.blobs.set(url, blob);
      return url;
    }
    static revokeObjectURL(url) {
      world.blobs.delete(url);
    }
  };
}

// The page in a vm context. `fetch(path, init)` answers the page's requests: return
// { status, body } (body turned into JSON), with `headers` and `chunks` (a streamed body of
// byte arrays) where the page reads them, or throw. Returns the context and helpers.
export function loadPage({ fetch = async () => ({ status: 200, body: {} }), storage = new Map(), local = new Map(), storageFails = false, confirmAnswer = true } = {}) {
  const document = parseDocument(readWeb('index.html'));
  const timers = fakeTimers();
  const requests = [];
  const reloads = { count: 0 };
  const sessionStorage = {
    getItem: (k) => {
      if (storageFails) throw new Error('storage refused');
      return storage.has(k) ? storage.get(k) : null;
    },
    setItem: (k, v) => {
      if (storageFails) throw new Error('storage refused');
      storage.set(k, String(v));
    },
  };
  const localStorage = {
    getItem: (k) => (local.has(k) ? local.get(k) : null),
    setItem: (k, v) => local.set(k, String(v)),
  };
  const world = {};
  const fakes = browserFakes(world);
  const ctx = {
    console,
    document,
    sessionStorage,
    localStorage,
    location: { reload: () => reloads.count++ },
    navigator: {
      clipboard: { writeText: async () => { throw new Error('no clipboard here'); } },
      mediaDevices: fakes.mediaDevices,
      keyboard: fakes.keyboard,
    },
    WebSocket: fakes.WebSocket,
    RTCPeerConnection: fakes.RTCPeerConnection,
    RTCRtpReceiver: fakes.RTCRtpReceiver,
    ResizeObserver: fakes.ResizeObserver,
    MediaStream: fakes.MediaStream,
    Audio: fakes.Audio,
    AudioContext: fakes.AudioContext,
    AudioWorkletNode: fakes.AudioWorkletNode,
    AbortController,
    Blob,
    URL,
    queueMicrotask,
    confirm: () => confirmAnswer,
    opened: [],
    open(url, target) {
      ctx.opened.push([url, target]);
    },
    scrollTo() {},
    addEventListener(type, fn) {
      (ctx.listeners[type] ||= []).push(fn);
    },
    listeners: {},
    setTimeout: timers.setTimeout,
    clearTimeout: timers.clearTimeout,
    setInterval: timers.setInterval,
    clearInterval: timers.clearInterval,
    // Animation frames come every 16 ms of the fake clock.
    requestAnimationFrame: (fn) => timers.setTimeout(() => fn(timers.now), 16),
    cancelAnimationFrame: timers.clearTimeout,
    fetch: async (path, init = {}) => {
      requests.push({ path, method: init.method || 'GET', body: init.body === undefined ? undefined : JSON.parse(init.body), headers: init.headers || {}, signal: init.signal });
      const answer = await fetch(path, init);
      const status = answer.status ?? 200;
      const headers = new Map(Object.entries(answer.headers ?? { 'Content-Type': 'application/json' }).map(([k, v]) => [k.toLowerCase(), String(v)]));
      return {
        status,
        ok: status >= 200 && status < 300,
        headers: { get: (name) => headers.get(String(name).toLowerCase()) ?? null },
        body: answer.chunks ? chunkReader(answer.chunks) : null,
        json: async () => (typeof answer.body === 'string' ? JSON.parse(answer.body) : answer.body),
      };
    },
  };
  ctx.window = ctx;
  ctx.sandboxNow = () => timers.now;
  // In-memory files and their downloads: a link with a download name that is clicked is kept
  // in world.downloads with the Blob its address stood for.
  Object.assign(ctx, { Blob, File, crypto: webcrypto, URL: blobUrls(world) });
  world.downloads = [];
  document.onDownload = (link) => world.downloads.push({ name: link.getAttribute('download'), url: link.getAttribute('href'), blob: world.blobs.get(link.getAttribute('href')) });
  vm.createContext(ctx);
  document.runInline = (code, node, ev) => {
    if (vm.runInContext(`(function (event) { ${code}\n})`, ctx).call(node, ev) === false) ev.preventDefault();
  };
  vm.runInContext('Date.now = () => sandboxNow();', ctx);
  vm.runInContext(`let TOKEN = '0123456789abcdef0123456789abcdef'; const VER = '${APP_VERSION}';`, ctx, { filename: 'inline' });
  vm.runInContext(readWeb('i18n.js'), ctx, { filename: 'i18n.js' });
  vm.runInContext(appScript(), ctx, { filename: 'app.js' });
  return {
    ctx,
    document,
    timers,
    world,
    requests,
    reloads,
    storage,
    run: (code) => vm.runInContext(code, ctx),
    $: (selector) => document.querySelector(selector),
  };
}
