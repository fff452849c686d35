// Finds which functions a script calls by name, so that a test can check that each exists:
// comments, texts and regular expressions are blanked out first (the code inside `${...}` of a
// template text is kept), then every `name(` that is not a method call (`.name(`), not the
// declaration of a function or method, and not a keyword is a call of `name`. A name bound
// locally somewhere in the script (a parameter, a const, let or var) is reported apart, since
// the call may mean that binding.
const KEYWORDS = new Set(['if', 'for', 'while', 'switch', 'catch', 'function', 'return', 'typeof', 'await', 'new',
  'async', 'yield', 'delete', 'void', 'in', 'of', 'instanceof', 'do', 'else', 'case', 'throw', 'super', 'import']);

// Where a '/' begins a regular expression rather than a division: after these characters, or
// after one of these words.
const BEFORE_REGEX = new Set([...'(,=:[!&|?{};+-*%<>~^']);
const WORDS_BEFORE_REGEX = /(?:^|[^\w$])(?:return|typeof|case|of|in|yield|await|void|delete|throw|else|do)$/;

// The script with comments, texts and regular expressions replaced by spaces (lines kept).
export function codeOnly(src) {
  let out = '';
  let i = 0;
  const braces = []; // for each open '{' or '${': whether it returns into a template text
  const blank = (text) => text.replace(/[^\n]/g, ' ');
  const lastSignificant = () => {
    const trimmed = out.trimEnd();
    return { ch: trimmed.at(-1) ?? '', text: trimmed };
  };
  const template = () => {
    // Inside a template text, from just after '`' or '}': up to its end or the next '${'.
    while (i < src.length) {
      if (src[i] === '\\') {
        out += blank(src.slice(i, i + 2));
        i += 2;
      } else if (src[i] === '`') {
        out += '`';
        i++;
        return;
      } else if (src.startsWith('${', i)) {
        out += '${';
        i += 2;
        braces.push(true);
        return;
      } else {
        out += blank(src[i]);
        i++;
      }
    }
  };
  while (i < src.length) {
    const c = src[i];
    if (src.startsWith('//', i)) {
      const end = src.indexOf('\n', i);
      const stop = end < 0 ? src.length : end;
      out += blank(src.slice(i, stop));
      i = stop;
    } else if (src.startsWith('/*', i)) {
      const stop = src.indexOf('*/', i + 2) + 2;
      out += blank(src.slice(i, stop));
      i = stop;
    } else if (c === "'" || c === '"') {
      let j = i + 1;
      while (j < src.length && src[j] !== c) j += src[j] === '\\' ? 2 : 1;
      out += c + blank(src.slice(i + 1, j)) + c;
      i = j + 1;
    } else if (c === '`') {
      out += '`';
      i++;
      template();
    } else if (c === '{') {
      braces.push(false);
      out += c;
      i++;
    } else if (c === '}') {
      out += c;
      i++;
      if (braces.pop()) template();
    } else if (c === '/') {
      const before = lastSignificant();
      if (before.ch === '' || BEFORE_REGEX.has(before.ch) || WORDS_BEFORE_REGEX.test(before.text)) {
        let j = i + 1;
        let inClass = false;
        while (j < src.length && (inClass || src[j] !== '/')) {
          if (src[j] === '\\') j++;
          else if (src[j] === '[') inClass = true;
          else if (src[j] === ']') inClass = false;
          j++;
        }
        j++;
        while (/[a-z]/.test(src[j] ?? '')) j++;
        out += '/' + blank(src.slice(i + 1, j)) ;
        i = j;
      } else {
        out += c;
        i++;
      }
    } else {
      out += c;
      i++;
    }
  }
  return out;
}

// The names that `code` calls, and the names bound locally anywhere in it.
export function calledNames(src) {
  const code = codeOnly(src);
  const called = new Set();
  for (const m of code.matchAll(/(?<![.\w$])([A-Za-z_$][\w$]*)\s*\(/g)) {
    const name = m[1];
    if (KEYWORDS.has(name)) continue;
    const before = code.slice(0, m.index).trimEnd();
    if (/(?:^|[^\w$])function\s*\*?$/.test(before)) continue;
    if (isMethodDefinition(code, m.index + m[0].length - 1)) continue;
    called.add(name);
  }
  return { called, local: localNames(code) };
}

// A `name(...) {` that is not preceded by a call context: the shorthand definition of a method.
function isMethodDefinition(code, open) {
  let depth = 0;
  let j = open;
  for (; j < code.length; j++) {
    if (code[j] === '(') depth++;
    else if (code[j] === ')' && --depth === 0) break;
  }
  return /^\s*\{/.test(code.slice(j + 1));
}

function localNames(code) {
  const names = new Set();
  const add = (list) => {
    for (const part of list.split(',')) {
      const m = part.replace(/=[\s\S]*$/, '').replace(/[[\]{}.]/g, ' ').trim().split(/\s+/).pop();
      if (m && /^[A-Za-z_$][\w$]*$/.test(m)) names.add(m);
    }
  };
  for (const m of code.matchAll(/\b(?:const|let|var)\s+([A-Za-z_$][\w$]*)/g)) names.add(m[1]);
  for (const m of code.matchAll(/\b(?:const|let|var)\s+[[{]([^\]}]*)[\]}]/g)) add(m[1]);
  for (const m of code.matchAll(/\bfunction\b[^(]*\(([^)]*)\)/g)) add(m[1]);
  for (const m of code.matchAll(/\(([^()]*)\)\s*=>/g)) add(m[1]);
  for (const m of code.matchAll(/([A-Za-z_$][\w$]*)\s*=>/g)) names.add(m[1]);
  for (const m of code.matchAll(/\bcatch\s*\(\s*([A-Za-z_$][\w$]*)/g)) names.add(m[1]);
  return names;
}

// The inline handlers of markup: the code of every on...="..." attribute.
export function inlineHandlers(html) {
  return [...html.matchAll(/\son[a-z]+="([^"]*)"/g)].map((m) => m[1].replace(/&quot;/g, '"').replace(/&#39;/g, "'").replace(/&amp;/g, '&'));
}
