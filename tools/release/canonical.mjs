// The exact text the program checks the feed's signature over: no whitespace, object members
// sorted by their keys' UTF-8 bytes, strings with only the escapes listed in jsonEscape, numbers
// as formatFloat writes them. The feed carries the manifest in this very form, so the program
// reads back exactly the values that were signed.

// A number that the program reads as an integer: JavaScript's safe integers. Any other number
// is written as a floating-point text, which the program reads as a double.
function isIntegerText(x) {
  return Number.isSafeInteger(x) && !Object.is(x, -0);
}

// A double as the program writes it: the shortest digits that read back as x, positional for
// decimal exponents -4 to 15 (with ".0" when there is no point), else d.ddde+XX.
export function formatFloat(x) {
  if (Number.isNaN(x)) return 'NaN';
  if (x === Infinity) return 'Infinity';
  if (x === -Infinity) return '-Infinity';
  const sign = x < 0 || Object.is(x, -0) ? '-' : '';
  if (x === 0) return sign + '0.0';
  // toExponential() without an argument gives the shortest round-trip digits.
  const [mantissa, exp] = Math.abs(x).toExponential().split('e');
  const digits = mantissa.replace('.', '');
  const e = Number(exp);
  if (e >= -4 && e < 16) {
    let text;
    if (e < 0) {
      text = '0.' + '0'.repeat(-e - 1) + digits;
    } else if (digits.length <= e + 1) {
      text = digits + '0'.repeat(e + 1 - digits.length) + '.0';
    } else {
      text = digits.slice(0, e + 1) + '.' + digits.slice(e + 1);
    }
    return sign + text;
  }
  const lead = digits.length > 1 ? digits[0] + '.' + digits.slice(1) : digits;
  const magnitude = String(Math.abs(e)).padStart(2, '0');
  return sign + lead + 'e' + (e < 0 ? '-' : '+') + magnitude;
}

// A JSON string literal: quote and backslash escaped, \b \t \n \f \r, every other character
// below U+0020 as \u00xx, everything else as itself. A lone surrogate has no UTF-8 form.
export function jsonEscape(text) {
  if (!text.isWellFormed()) throw new Error(`text with a lone surrogate: ${JSON.stringify(text)}`);
  const short = { '"': '\\"', '\\': '\\\\', '\b': '\\b', '\t': '\\t', '\n': '\\n', '\f': '\\f', '\r': '\\r' };
  let out = '"';
  for (const ch of text) {
    if (short[ch]) out += short[ch];
    else if (ch < ' ') out += '\\u' + ch.charCodeAt(0).toString(16).padStart(4, '0');
    else out += ch;
  }
  return out + '"';
}

function compareUtf8(a, b) {
  return Buffer.compare(Buffer.from(a, 'utf8'), Buffer.from(b, 'utf8'));
}

export function canonicalJson(value) {
  if (value === null) return 'null';
  if (value === true) return 'true';
  if (value === false) return 'false';
  if (typeof value === 'number') return isIntegerText(value) ? String(value) : formatFloat(value);
  if (typeof value === 'string') return jsonEscape(value);
  if (Array.isArray(value)) return '[' + value.map(canonicalJson).join(',') + ']';
  if (typeof value === 'object') {
    const keys = Object.keys(value).sort(compareUtf8);
    return '{' + keys.map((k) => jsonEscape(k) + ':' + canonicalJson(value[k])).join(',') + '}';
  }
  throw new Error(`no JSON form for ${typeof value}`);
}
