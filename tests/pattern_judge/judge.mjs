// Judges the host's pattern engine by V8: random expressions, administrators'
// wildcards and a table of web-compatibility forms go to the engine's
// verdict tool; V8 says whether each expression is valid (new RegExp(x), no
// flags) and, where it is, whether each URL matches it whole. Any difference
// that the protocol page does not list fails. Then each kind of list
// administrators write, at LIST_SIZE patterns, decided as the host decides a
// list option: every check, the first one included, must be decided within
// the list's budget and agree with V8.
//   node judge.mjs TOOL XML [--seed N] [--cases N] [--list-size N]
import { spawnSync } from 'node:child_process';
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname } from 'node:path';
import { randomSource, randomExpression, randomWildcard, wildcardExpression, randomUrl, mutated } from './generate.mjs';
import { listKinds } from './list_kinds.mjs';

const [tool, xmlPath, ...rest] = process.argv.slice(2);
const option = (name, fallback) => {
  const at = rest.indexOf(name);
  return at >= 0 ? Number(rest[at + 1]) : fallback;
};
const seed = option('--seed', 20261213);
const caseCount = option('--cases', 20000);
const listSize = option('--list-size', 30000);
// URLs per list: the first few each checked first by a freshly compiled list.
const LIST_URLS = 40;
const FIRST_CHECKS = 3;
const started = Date.now();

// Forms whose reading differs between grammars, as rows: expression, URLs.
// The verdicts come from V8 like every other case.
const TABLE = [
  ['.*ListId=\\{.*\\}.*', ['x?ListId={3F2504E0}', 'ListId=3F']],
  ['.*ListId={.*}.*', ['x?ListId={3F2504E0}', 'ListId=3F']],
  ['.*/{guid}/.*', ['http://a/{guid}/b', 'http://a/guid/b']],
  ['{', ['{']], ['}', ['}']], [']', [']']], ['{1}', []], ['a{1', ['a{1']], ['a{1,', ['a{1,']], ['a{,5}', ['a{,5}', 'aaaaa']],
  ['x{2,1}', []], ['a{2}', ['aa']], ['\\c', ['\\c']], ['\\c1', ['\\c1', '\u0011']], ['[\\c1]', ['\u0011', 'c', '1']],
  ['[\\c_]', ['\u001f']], ['[\\c]', ['\\', 'c']], ['\\x4', ['x4']], ['\\u12', ['u12']], ['\\u{3}', ['uuu']],
  ['\\1', ['\u0001']], ['\\8', ['8']], ['\\9', ['9']], ['(a)\\2', ['a\u0002']], ['(a)\\1', ['aa']], ['(a)\\10', ['a\u0008']],
  ['\\01', ['\u0001', '\u00001']], ['\\012', ['\n']], ['[\\01]', ['\u0001', '1']], ['\\0', ['\u0000']], ['\\08', ['\u00008']],
  ['\\400', [' 0']], ['[\\8]', ['8']], ['[\\B]', ['B']], ['[\\d-z]', ['5', '-', 'z', 'a']], ['[a-\\d]', ['a', '-', '5', 'b']],
  ['(?<n>a)', ['a']], ['(?<n>a)\\k<n>', ['aa']], ['\\k', ['k']], ['\\k<n>', ['k<n>']], ['(?<n>a)\\k', []],
  ['(?<n>a)[\\k]', []], ['(?<n>a)(?<n>b)', []], ['(?=a)a', ['a', 'b']], ['(?!a).', ['a', 'b']], ['(?<=a)b', ['b']],
  ['a(?<=a)', ['a']], ['.*(?<=ab)c', ['abc', 'xbc']], ['(?=.*x).*', ['ax', 'ab']], ['(?!.*x).*', ['ax', 'ab']],
  ['(?=a)*b', ['b']], ['(?=a)+a', ['a']], ['(?=a){2}a', ['a']], ['(?<=a)*', []], ['(?<!a)?', []],
  ['(?=(?<=a)b)..', ['ab', 'cb']], ['a(?=b(?!c)).*', ['ab', 'abc', 'abd']], ['.*(?<!\\.pdf)', ['x.pdf', 'x.doc']],
  ['\\b*', []], ['^+', []], ['[[:alpha:]]', ['a']], ['a**', ['aa']], ['a{2}{3}', ['aaaaaa']],
  // Runs of classes without a literal, matched a bit per item.
  ['.*[a-c]{2}\\d.*', ['xab1y', 'ab1', 'a\nab1', 'ab1\n', 'ab\n1', '\nab1\n', 'ab']],
  ['[\\s\\S]*[a-c]\\d', ['\na1', 'a1\n', 'a1']], ['[a-c]\\d.*', ['a1\n', 'a1x', 'xa1']],
  ['.*[a-c]\\d', ['\na1', 'x\na1', 'a1x']], ['[^a]{2}[\\s\\S]*', ['\n\nq', 'ba']],
];

function hex(text) {
  let out = '';
  for (let i = 0; i < text.length; ++i) out += text.charCodeAt(i).toString(16).padStart(4, '0');
  return out;
}

function buildCases() {
  const random = randomSource(seed);
  const groups = { table: [], expressions: [], wildcards: [] };
  for (const [expression, urls] of TABLE) groups.table.push({ expression, urls });
  for (let i = 0; i < caseCount; ++i) {
    const made = randomExpression(random);
    const urls = [];
    for (let u = 0; u < 8; ++u) {
      const roll = random.int(4);
      if (roll === 0) urls.push(randomUrl(random));
      else if (roll === 1) urls.push(mutated(random, made.sample()));
      else urls.push(made.sample());
    }
    groups.expressions.push({ expression: made.text, urls });
  }
  for (let i = 0; i < caseCount / 4; ++i) {
    const made = randomWildcard(random);
    const urls = [];
    for (let u = 0; u < 6; ++u) urls.push(random.chance(0.7) ? made.sample() : mutated(random, made.sample()));
    groups.wildcards.push({ expression: wildcardExpression(made.pattern), pattern: made.pattern, urls });
  }
  return groups;
}

function askTool(cases) {
  let input = '';
  for (const c of cases) {
    input += `E ${hex(c.expression)}\n`;
    for (const url of c.urls) input += `U ${hex(url)}\n`;
  }
  const run = spawnSync(tool, [], { input, maxBuffer: 1 << 28 });
  if (run.status !== 0) throw new Error(`${tool} failed: ${run.status} ${run.stderr}`);
  const lines = run.stdout.toString().split('\n');
  return cases.map((c, i) => {
    const [verdict, ...more] = lines[i].split(' ');
    const stacked = more.includes('stacked');
    return { verdict, stacked, matches: more[more.length - 1] || '' };
  });
}

// V8's verdicts from its regular-expression interpreter and from its
// machine code, each in a node of its own.
function askV8(cases) {
  const ask = (flag) => {
    const run = spawnSync(process.execPath, [flag, new URL('./v8-verdicts.mjs', import.meta.url).pathname],
      { input: JSON.stringify(cases.map(({ expression, urls }) => ({ expression, urls }))), maxBuffer: 1 << 28 });
    if (run.status !== 0) throw new Error(`V8's verdicts failed: ${run.stderr}`);
    return JSON.parse(run.stdout.toString());
  };
  const interpreted = ask('--regexp-interpret-all');
  const compiled = ask('--no-regexp-tier-up');
  return cases.map((c, i) => ({ interpreted: interpreted[i], compiled: compiled[i] }));
}

const show = (text) => JSON.stringify(text);

const expressionOf = (pattern) => (pattern.startsWith('r/') ? pattern.slice(2) : wildcardExpression(pattern));

// Every list kind through the tool, and each URL through V8 pattern by
// pattern; returns the differences and undecided checks found.
function judgeLists() {
  const lists = listKinds(randomSource(seed ^ 0x5eed), listSize, LIST_URLS);
  let input = '';
  for (const list of lists) {
    input += 'S\n';
    for (const pattern of list.patterns) input += `P ${hex(expressionOf(pattern))}\n`;
    list.urls.forEach((url, i) => { input += `${i < FIRST_CHECKS ? 'F' : 'L'} ${hex(url)}\n`; });
  }
  const run = spawnSync(tool, [], { input, maxBuffer: 1 << 28 });
  if (run.status !== 0) throw new Error(`${tool} failed: ${run.status} ${run.stderr}`);
  const lines = run.stdout.toString().split('\n');
  const differences = [];
  const summary = [];
  lists.forEach((list, l) => {
    const [, unused, verdicts = ''] = lines[l].split(' ');
    if (unused !== '0') differences.push(`${list.kind}: ${unused} patterns not used`);
    const whole = list.patterns.map((pattern) => new RegExp(`^(?:${expressionOf(pattern)})$`));
    let matching = 0;
    list.urls.forEach((url, i) => {
      const expected = whole.some((expression) => expression.test(url));
      const got = verdicts[i];
      matching += expected ? 1 : 0;
      const check = i < FIRST_CHECKS ? 'first check' : 'check';
      if (got === 'B') differences.push(`${list.kind}: ${check} of ${show(url)} undecided`);
      else if ((got === '1') !== expected) {
        differences.push(`${list.kind}: ${check} of ${show(url)}: V8 says ${expected ? 'match' : 'no match'}, the host ${got === '1' ? 'match' : 'no match'}`);
      }
    });
    summary.push(`${list.kind} ${matching}/${list.urls.length}`);
    if (matching === 0 || matching === list.urls.length) differences.push(`${list.kind}: ${matching} of ${list.urls.length} URLs match`);
  });
  return { differences, summary: summary.join(', ') };
}

// Compares one case; adds to `counts` and returns the undocumented
// differences found.
function judge(c, engine, v8, counts) {
  const differences = [];
  const valid = v8.interpreted !== null;
  ++counts.cases;
  if (valid && engine.verdict !== 'usable') {
    if (engine.verdict === 'back-reference') ++counts.backReferences;
    else if (['repeat-too-large', 'nested-too-deep', 'too-large'].includes(engine.verdict)) ++counts.limits;
    else if (engine.verdict === 'invalid' && /\[[:.=]/.test(c.expression)) ++counts.posix;
    else differences.push(`${show(c.expression)}: V8 takes it, the host says ${engine.verdict}`);
    return differences;
  }
  if (!valid) {
    if (engine.verdict !== 'usable') ++counts.bothRefuse;
    else if (engine.stacked) ++counts.stacked;
    else differences.push(`${show(c.expression)}: V8 refuses it, the host takes it`);
    return differences;
  }
  // V8's interpreter and its machine code have been seen to disagree (in
  // node 20, "(ab|(?=c)c)+xyz" on "cxyz": true, then false). Where they do,
  // V8 is no judge: the URL is counted and shown, not compared.
  if (/\(\?<?[=!]/.test(c.expression)) ++counts.lookArounds;
  c.urls.forEach((url, i) => {
    const expected = v8.interpreted[i];
    const got = engine.matches[i];
    if (v8.compiled[i] !== expected) {
      ++counts.v8Inconsistent;
      if (counts.v8Examples.length < 3) counts.v8Examples.push(`${show(c.expression)} on ${show(url)} (the host: ${got})`);
      return;
    }
    ++counts.compared;
    if (expected) ++counts.matching;
    if (got === 'X') differences.push(`${show(c.expression)} on ${show(url)}: the host's two matchers disagree`);
    else if (got === 'B') ++counts.overBudget;
    else if ((got === '1') !== expected) {
      differences.push(`${show(c.expression)} on ${show(url)}: V8 says ${expected ? 'match' : 'no match'}, the host ${got === '1' ? 'match' : 'no match'}`);
    }
  });
  return differences;
}

function escapeXml(text) {
  return String(text).replace(/[&<>"\n]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\n': '&#10;' })[c]);
}

const groups = buildCases();
const names = { table: 'WebCompatibilityTableAgreesWithV8', expressions: 'RandomExpressionsAgreeWithV8',
  wildcards: 'AdministratorsWildcardsAgreeWithV8' };
const counts = { cases: 0, compared: 0, matching: 0, bothRefuse: 0, backReferences: 0, limits: 0, posix: 0,
  stacked: 0, overBudget: 0, lookArounds: 0, v8Inconsistent: 0, v8Examples: [] };
const results = [];
for (const [group, cases] of Object.entries(groups)) {
  const groupStart = Date.now();
  const engine = askTool(cases);
  const v8 = askV8(cases);
  const differences = [];
  cases.forEach((c, i) => differences.push(...judge(c, engine[i], v8[i], counts)));
  results.push({ name: names[group], differences, seconds: (Date.now() - groupStart) / 1000 });
}
{
  const listStart = Date.now();
  const { differences, summary } = judgeLists();
  counts.lists = summary;
  results.push({ name: `ListsOf${listSize}DecideEveryCheckAsV8`, differences, seconds: (Date.now() - listStart) / 1000 });
}
// The comparison means something only when both answers come up often.
const share = counts.matching / Math.max(counts.compared, 1);
results.push({ name: 'MatchesAndMismatchesBothCommon', seconds: 0,
  differences: share > 0.15 && share < 0.85 ? [] : [`only ${(share * 100).toFixed(1)}% of compared URLs match`] });

const failures = results.filter((r) => r.differences.length).length;
let xml = '<?xml version="1.0" encoding="UTF-8"?>\n';
xml += `<testsuites tests="${results.length}" failures="${failures}" disabled="0" errors="0" name="AllTests">\n`;
xml += `  <testsuite name="PatternJudge" tests="${results.length}" failures="${failures}" disabled="0" errors="0">\n`;
for (const r of results) {
  const head = `    <testcase name="${r.name}" status="run" time="${r.seconds.toFixed(3)}" classname="PatternJudge"`;
  if (!r.differences.length) {
    xml += `${head} />\n`;
  } else {
    const message = `${r.differences.length} differences:\n${r.differences.slice(0, 40).join('\n')}`;
    xml += `${head}>\n      <failure message="${escapeXml(message)}" type=""></failure>\n    </testcase>\n`;
  }
}
xml += '  </testsuite>\n</testsuites>\n';
mkdirSync(dirname(xmlPath), { recursive: true });
writeFileSync(xmlPath, xml);

for (const r of results) {
  console.log(`[${r.differences.length ? 'FAILED' : 'PASSED'}] ${r.name}`);
  for (const d of r.differences.slice(0, 40)) console.log(`  ${d}`);
  if (r.differences.length > 40) console.log(`  ... ${r.differences.length - 40} more`);
}
for (const example of counts.v8Examples) console.log(`  V8 disagrees with itself: ${example}`);
const undocumented = results.reduce((n, r) => n + r.differences.length, 0);
console.log(`pattern-judge: ${counts.cases} cases (seed ${seed}), ${counts.compared} matches compared ` +
  `(${counts.matching} matching; ${counts.lookArounds} expressions with look-arounds), ${counts.bothRefuse} refused by both; documented differences: ` +
  `${counts.backReferences} back-references, ${counts.limits} limits, ${counts.posix} POSIX classes, ` +
  `${counts.stacked} stacked quantifiers, ${counts.overBudget} over budget; ${counts.v8Inconsistent} URLs where ` +
  `V8's interpreter and compiled code disagree, not compared; ${undocumented} undocumented ` +
  `differences; lists of ${listSize} (URLs matching): ${counts.lists}; ${((Date.now() - started) / 1000).toFixed(1)} s`);
process.exit(failures ? 1 : 0);
