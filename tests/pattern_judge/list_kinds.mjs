// The kinds of list administrators write, at full size: host wildcards,
// paths under one host, alternations of names, short expressions without a
// literal and expressions with look-arounds under one host; each with URLs
// that are in it and near misses. Deterministic for a seed.

const SYLLABLES = ['ka', 'lo', 'mi', 'ne', 'pu', 'ra', 'si', 'to', 'vo', 'ze', 'bri', 'dan', 'fel', 'gor', 'hun', 'jas'];

// A made-up name, different for each index.
function name(random, index) {
  let text = '';
  for (let n = 2 + random.int(3); n > 0; --n) text += random.pick(SYLLABLES);
  return text + index.toString(36);
}

function query(random) {
  let text = '';
  for (let n = random.int(40); n > 0; --n) text += random.pick([...'abcdefghijklmnopqrstuvwxyz0123456789&=_-/.']);
  return text;
}

const AFTER = [['', ''], ['[/?]', '/'], ['[-_]', '_'], ['[=&]', '='], ['\\d', '7'], ['[^/]', '~'], ['[.]', '.']];

// Each kind: a pattern for index i, and a URL for it (listed or a near miss).
const KINDS = {
  'host wildcards': (random, i) => {
    const host = name(random, i);
    const style = i % 3;
    const pattern = ['*://*.' + host + '.example.com/*', 'https://' + host + '.corp.example/*',
      'http://' + host + '.intranet:8080/*'][style];
    const url = (listed) => [`https://www.${host}${listed ? '' : 'x'}.example.com/`,
      `https://${host}.corp.example${listed ? '' : '.evil'}/`, `http://${host}.intranet:${listed ? 8080 : 8081}/`][style] +
      query(random);
    return { pattern, url };
  },
  'paths under one host': (random, i) => {
    const team = i % 2 ? `team${i}` : name(random, i);
    return {
      pattern: `https://sharepoint.corp.example.com/sites/${team}/*`,
      url: (listed) => `https://sharepoint.corp.example.com/sites/${team}${listed ? '/' : 'x/'}home.aspx?${query(random)}`,
    };
  },
  'alternations': (random, i) => {
    const a = name(random, i), b = name(random, i + 1000000);
    return {
      pattern: `r/https?://([a-z0-9-]+\\.)*(${a}|${b})\\.com/.*`,
      url: (listed) => `https://www.${random.chance(0.5) ? a : b}${listed ? '' : 'q'}.com/${query(random)}`,
    };
  },
  'no literal': (random) => {
    const first = 'abcdefghijklmnopqrst'[random.int(20)];
    const last = String.fromCharCode(first.charCodeAt(0) + 2 + random.int(6));
    const letters = 2 + random.int(4), digits = 1 + random.int(4), tail = 1 + random.int(3);
    const [after, afterSample] = random.pick(AFTER);
    const core = first.repeat(letters) + '5'.repeat(digits) + afterSample + 'q'.repeat(tail);
    return {
      pattern: `r/.*[${first}-${last}]{${letters}}\\d{${digits}}${after}[a-z]{${tail}}.*`,
      url: (listed) => `https://www.example.com/${query(random)}/${listed ? core : 'Z' + core.slice(1)}`,
    };
  },
  'look-arounds': (random, i) => {
    const app = name(random, i);
    return i % 2
      ? { pattern: `r/https://portal\\.corp\\.example\\.com/(?!admin/)${app}/.*`,
        url: (listed) => `https://portal.corp.example.com/${listed ? '' : 'admin/'}${app}/${query(random)}` }
      : { pattern: `r/https://portal\\.corp\\.example\\.com/(?=[a-z]+${i}/).*(?<!\\.exe)`,
        url: (listed) => `https://portal.corp.example.com/abc${i}/${query(random)}${listed ? '.html' : '.exe'}` };
  },
};

// `count` patterns of each kind and `urls` URLs for them, half of them listed.
export function listKinds(random, count, urls) {
  return Object.entries(KINDS).map(([kind, make]) => {
    const made = [];
    for (let i = 0; i < count; ++i) made.push(make(random, i));
    const checks = [];
    for (let u = 0; u < urls; ++u) checks.push(random.pick(made).url(u % 2 === 0));
    return { kind, patterns: made.map((m) => m.pattern), urls: checks };
  });
}
