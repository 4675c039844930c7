// Random cases for the pattern judge: expressions built from pieces of the
// ECMAScript grammar without flags (web-compatibility forms included), the
// wildcards administrators write, and URLs that often match them. Every
// piece knows a text it may match, so that many URLs are derived from the
// expression itself. Deterministic for a seed.

export function randomSource(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const int = (n) => Math.floor(next() * n);
  return { next, int, pick: (list) => list[int(list.length)], chance: (p) => next() < p };
}

// Units URLs are made of: ASCII, beyond it, line terminators, a surrogate
// pair and lone halves of one.
const URL_UNITS = ['a', 'b', 'c', 'x', 'z', 'A', 'Z', '0', '1', '5', '9', '_', '-', '.', '/', ':', '?', '&', '=', '{',
  '}', '[', ']', '\\', ' ', '\t', '\n', '\r', '\u2028', '\u00a0', '\u00e9', '\u00fc', '\u3000', '\u0000', '\u0001',
  '\u0008', '\u000a', '\u001f', '\ud83d\ude00', '\ud83d', '\ude00', '\ufeff', 'k', 'u', 'x'];

function piece(text, sample) {
  return { text, sample };
}

const literal = (text) => piece(text, () => text);

// A character class: its text and the units it may match (a sample only).
const CLASSES = [
  ['[ab]', 'ab'], ['[^a]', 'bz/\u00e9\n'], ['[a-c]', 'abc'], ['[\\d-z]', '05-z'], ['[a-\\d]', 'a-7'],
  ['[\\w-]', 'a_-'], ['[\\c1]', '\u0011'], ['[\\c_]', '\u001f'], ['[\\cJ]', '\n'], ['[\\c]', '\\c'],
  ['[\\8]', '8'], ['[\\9a]', '9a'], ['[\\B]', 'B'], ['[\\b]', '\u0008'], ['[\\01]', '\u0001'],
  ['[\\012]', '\n'], ['[\\08]', '\u00008'], ['[\\x41-\\x43]', 'ABC'], ['[\\x4]', 'x4'], ['[\\u00e9]', '\u00e9'],
  ['[\\u12]', 'u12'], ['[-a]', '-a'], ['[a-]', 'a-'], ['[]', ''], ['[^]', 'a\n\u2028'], ['[\u00e9-\u00fc]', '\u00e9\u00fc'],
  ['[\\ud83d\\ude00]', '\ud83d\ude00'], ['[\ud83d\ude00]', '\ud83d\ude00'], ['[\\s\\S]', ' x'], ['[^\\W]', 'a_'],
  ['[.]', '.'], ['[{}]', '{}'], ['[\\k]', 'k'], ['[a-a]', 'a'], ['[\\--0]', '-./0'], ['[\\]]', ']'], ['[\\-]', '-'],
];

const ESCAPES = [
  ['\\d', '07'], ['\\D', 'a\u00e9'], ['\\w', 'a_Z9'], ['\\W', '-\u00e9 '], ['\\s', ' \t\u00a0\u3000\ufeff'],
  ['\\S', 'a'], ['\\.', '.'], ['\\/', '/'], ['\\-', '-'], ['\\cJ', '\n'], ['\\cj', '\n'], ['\\c1', '\\c1'],
  ['\\c', '\\c'], ['\\c_', '\\c_'], ['\\x41', 'A'], ['\\x4', 'x4'], ['\\xg', 'xg'], ['\\u0061', 'a'],
  ['\\u12', 'u12'], ['\\u{2}', 'uu'], ['\\0', '\u0000'], ['\\01', '\u0001'], ['\\012', '\n'], ['\\0123', '\n3'],
  ['\\400', ' 0'], ['\\08', '\u00008'], ['\\8', '8'], ['\\9', '9'], ['\\18', '\u00018'], ['\\k', 'k'], ['\\q', 'q'],
  ['\\{', '{'], ['\\}', '}'], ['\\]', ']'], ['\\[', '['], ['\\$', '$'], ['\\ud83d\\ude00', '\ud83d\ude00'],
  ['\\ud83d', '\ud83d'], ['\\u00e9', '\u00e9'], ['\\t', '\t'], ['\\n', '\n'], ['\\v', '\u000b'], ['\\f', '\u000c'],
];

const LITERALS = ['a', 'b', 'x', '/', ':', '-', '=', '&', '_', '0', '\u00e9', '\ud83d\ude00', '{', '}', ']', '{1',
  'a{,2}', '{a}', 'x{1,', ',', ' ', 'k', 'u'];

// Pieces that are not valid, or not valid where they stand.
const BROKEN = ['(', ')', '[', '*', '+', '?', '{2}', 'x{3,1}', '(?<=a)*', '(?<!a)+', '\\b+', '^*', '$?', '(?',
  '(?<', '(?<1>a)', '(?<n>a)(?<n>b)', '(?<n>a)\\k<m>', '(?<n>a)\\k', '(?<n>a)[\\k]', '[b-a]', '\\', '(?x)', '(?<a>'];

function atom(random, depth) {
  const roll = random.int(100);
  if (roll < 28) {
    const text = random.pick(LITERALS);
    return literal(text);
  }
  if (roll < 48) {
    const [text, units] = random.pick(ESCAPES);
    // A multi-unit sample stands for a sequence only where it spells the
    // text that way; otherwise any one unit of it.
    return piece(text, () => (['\\c1', '\\c', '\\c_', '\\x4', '\\xg', '\\u12', '\\u{2}', '\\0123', '\\400', '\\08',
      '\\18', '\\ud83d\\ude00'].includes(text) ? units : pickUnit(random, units)));
  }
  if (roll < 66) {
    const [text, units] = random.pick(CLASSES);
    return piece(text, () => pickUnit(random, units));
  }
  if (roll < 70) return piece('.', () => pickUnit(random, 'a/\u00e9\ud83d '));
  if (roll < 73) return piece(random.pick(['^', '$', '\\b', '\\B']), () => '');
  if (depth > 2) return literal('a');
  const inner = expression(random, depth + 1);
  const kind = random.int(12);
  if (kind < 3) return piece(`(${inner.text})`, inner.sample);
  if (kind < 5) return piece(`(?:${inner.text})`, inner.sample);
  if (kind < 6) return piece(`(?<g${random.int(1000)}>${inner.text})`, inner.sample);
  const look = random.pick(['?=', '?!', '?<=', '?<!']);
  return piece(`(${look}${inner.text})`, () => '', look);
}

function pickUnit(random, units) {
  const list = Array.from(units);
  return list.length ? random.pick(list) : '';
}

const QUANTIFIERS = [['*', 0, 3], ['+', 1, 3], ['?', 0, 1], ['{2}', 2, 2], ['{0,2}', 0, 2], ['{1,}', 1, 3],
  ['{0}', 0, 0], ['{1,3}', 1, 3], ['{3}', 3, 3]];

function term(random, depth) {
  const item = atom(random, depth);
  if (!random.chance(0.3)) return item;
  const [text, min, max] = random.pick(QUANTIFIERS);
  const lazy = random.chance(0.2) ? '?' : '';
  return piece(item.text + text + lazy, () => {
    const count = min + random.int(max - min + 1);
    let sample = '';
    for (let i = 0; i < count; ++i) sample += item.sample();
    return sample;
  });
}

function alternative(random, depth) {
  const terms = [];
  const count = random.int(depth === 0 ? 5 : 3) + (depth === 0 ? 1 : 0);
  for (let i = 0; i < count; ++i) terms.push(term(random, depth));
  return piece(terms.map((t) => t.text).join(''), () => terms.map((t) => t.sample()).join(''));
}

function expression(random, depth) {
  const branches = [alternative(random, depth)];
  while (random.chance(depth === 0 ? 0.25 : 0.2)) branches.push(alternative(random, depth));
  return piece(branches.map((b) => b.text).join('|'), () => random.pick(branches).sample());
}

export function randomExpression(random) {
  const made = expression(random, 0);
  if (random.chance(0.08)) {
    // A broken piece somewhere in an otherwise ordinary expression.
    const broken = random.pick(BROKEN);
    const at = random.int(made.text.length + 1);
    return piece(made.text.slice(0, at) + broken + made.text.slice(at), made.sample);
  }
  return made;
}

const HOSTS = ['intranet.example', 'a.corp.example', 'sap', '10.0.0.1', 'xn--mnchen-3ya.example', 'portal'];
const PORTS = ['', ':8080', ':443'];
const PATHS = ['/', '/app/', '/x.pdf', '/{guid}/', '/Lists/Items/AllItems.aspx', '/a+b', '/[id]', '/(x)', '/$'];
const QUERIES = ['', '?id=42', '?ListId={*}', '?a=1&b=2', '?q=\u00e9'];
const GUID = '{3F2504E0-4F89-11D3-9A0C-0305E82C3301}';

// A wildcard as administrators write them, and URLs near it.
export function randomWildcard(random) {
  const scheme = random.pick(['*://', 'http://', 'https?://', 'https://', '']);
  const host = random.chance(0.3) ? '*.' + random.pick(HOSTS) : random.pick(HOSTS);
  const tail = random.pick(PATHS) + random.pick(QUERIES) + random.pick(['*', '', '/*']);
  const pattern = (random.chance(0.2) ? '*' : scheme + host + random.pick(PORTS)) + tail;
  const sample = () => pattern
    .replace(/\{guid\}/g, random.chance(0.5) ? GUID : '{guid}')
    .replace(/https\?/g, random.pick(['http', 'https']))
    .replace(/\*/g, () => random.pick(['', 'x', 'a.b', '/q', GUID, '\u00e9']));
  return { pattern, sample };
}

// The wildcard's expression: "." literal, "*" any run, everything else
// keeps its meaning, as the host reads a pattern without "r/".
export function wildcardExpression(pattern) {
  return pattern.replace(/\./g, '\\.').replace(/\*/g, '.*');
}

export function randomUrl(random) {
  let url = '';
  const length = random.int(12);
  for (let i = 0; i < length; ++i) url += random.pick(URL_UNITS);
  return url;
}

// A derived text changed a little: one unit dropped, doubled or replaced.
export function mutated(random, text) {
  if (text.length === 0) return random.pick(URL_UNITS);
  const at = random.int(text.length);
  switch (random.int(3)) {
    case 0: return text.slice(0, at) + text.slice(at + 1);
    case 1: return text.slice(0, at) + text[at] + text.slice(at);
    default: return text.slice(0, at) + random.pick(URL_UNITS) + text.slice(at + 1);
  }
}
