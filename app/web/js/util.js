// Small helpers that every screen of the page uses: finding and building elements, escaping,
// the settings test, and the formatting of times and IDs.
//
// The page's logic is plain global functions and variables, because the markup calls them
// from its event attributes; the files of js/ are served together as one script, in the order
// of js/order.txt. Nothing runs when it loads: the page calls startPage() once both scripts
// are in. Anything that comes from outside the page (names of peers, file names, server texts,
// reasons) is placed as text: with textContent, through el(), or escaped with esc() where
// markup is built.
'use strict';

function $(selector) {
  return document.querySelector(selector);
}

function esc(value) {
  if (value === undefined || value === null) return '';
  return String(value).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// t() for the few texts that are placed as markup: every value escaped first.
function tHtml(key, ...values) {
  return t(key, ...values.map(esc));
}

// Builds an element: attributes (on... names become listeners, "class" and "text" are the
// class name and the text) and children (nodes, or texts placed as text).
function el(tag, attrs = {}, ...children) {
  const node = document.createElement(tag);
  for (const [name, value] of Object.entries(attrs)) {
    if (value === undefined || value === null || value === false) continue;
    if (name === 'class') node.className = value;
    else if (name === 'text') node.textContent = value;
    else if (name.startsWith('on')) node.addEventListener(name.slice(2), value);
    else node.setAttribute(name, value === true ? '' : value);
  }
  for (const child of children.flat()) {
    if (child === undefined || child === null || child === false) continue;
    node.append(typeof child === 'object' ? child : String(child));
  }
  return node;
}

// What goes by the page's language and is no text to show, such as a locale's name. Every text
// the page shows comes from the table, through t().
function byLang(es, en) {
  return LANG === 'en' ? en : es;
}

function sleep(ms) {
  return new Promise((resolve) => setTimeout(resolve, ms));
}

// Whole seconds as M:SS, or H:MM:SS from one hour on.
function mmss(seconds) {
  const s = Math.max(0, Math.floor(Number(seconds) || 0));
  const h = Math.floor(s / 3600);
  const m = Math.floor((s % 3600) / 60);
  const two = (n) => String(n).padStart(2, '0');
  return h > 0 ? `${h}:${two(m)}:${two(s % 60)}` : `${m}:${two(s % 60)}`;
}

// An ID's digits, written in three groups of three when there are exactly nine.
function prettyId(text) {
  const d = String(text ?? '').replace(/\D/g, '');
  return d.length === 9 ? `${d.slice(0, 3)} ${d.slice(3, 6)} ${d.slice(6)}` : d;
}

// Keeps an ID field to nine digits, grouped while typing.
function fmtIdInput(input) {
  const d = String(input.value).replace(/\D/g, '').slice(0, 9);
  const groups = [d.slice(0, 3), d.slice(3, 6), d.slice(6)].filter(Boolean);
  input.value = groups.join(' ');
}

// A setting is on unless it says otherwise; a missing one is on.
function yes(value) {
  const v = String(value ?? '').trim().toLowerCase();
  return !['no', '0', 'false', 'off'].includes(v);
}
