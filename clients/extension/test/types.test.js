// The module's JSDoc types under the TypeScript compiler (strict, checkJs),
// and the declarations shipped beside it against what the compiler makes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, copyFileSync, appendFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = join(dirname(fileURLToPath(import.meta.url)), '..');
const tsc = join(here, 'node_modules', 'typescript', 'bin', 'tsc');

// Compiles the module in `folder` into `folder`/out: the exit status and output.
function compile(folder) {
  assert.ok(existsSync(tsc), `${tsc} is missing: run scripts/setup (npm ci in clients/extension)`);
  try {
    const output = execFileSync(process.execPath, [tsc, '-p', join(folder, 'tsconfig.json'), '--outDir', join(folder, 'out')],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
    return { status: 0, output };
  } catch (error) {
    return { status: error.status, output: `${error.stdout}${error.stderr}` };
  }
}

function copyOfModule(t) {
  const folder = mkdtempSync(join(tmpdir(), 'vantolo-types-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  for (const name of ['tsconfig.json', 'vantolo-helper.js']) copyFileSync(join(here, name), join(folder, name));
  return folder;
}

test('the module type-checks and its declarations are what the compiler generates', (t) => {
  const folder = copyOfModule(t);
  const { status, output } = compile(folder);
  assert.equal(status, 0, `type errors:\n${output}`);
  const generated = readFileSync(join(folder, 'out', 'vantolo-helper.d.ts'), 'utf8');
  const shipped = readFileSync(join(here, 'vantolo-helper.d.ts'), 'utf8');
  assert.ok(shipped === generated,
    'vantolo-helper.d.ts is stale: run `npm run types` in clients/extension and commit it');
});

// The check is only worth something while the settings stay strict.
test('the check fails on a type error and on an untyped parameter', (t) => {
  const faults = [
    ["/** @type {number} */\nexport const width = 'wide';\n", /TS2322/],
    ['export function pass(value) { return value; }\n', /TS7006/],
  ];
  for (const [code, expected] of faults) {
    const folder = copyOfModule(t);
    appendFileSync(join(folder, 'vantolo-helper.js'), code);
    const { status, output } = compile(folder);
    assert.notEqual(status, 0, `accepted:\n${code}`);
    assert.match(output, expected);
  }
});
