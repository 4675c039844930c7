// V8's verdicts on cases read as JSON from standard input: for each, null
// when `new RegExp(expression)` throws, otherwise whether each URL matches
// the expression whole. The judge runs it twice, with the interpreter alone
// and with machine code alone (node's --regexp-interpret-all and
// --no-regexp-tier-up), since the two have been seen to disagree.
import { readFileSync } from 'node:fs';

const cases = JSON.parse(readFileSync(0, 'utf8'));
const verdicts = cases.map(({ expression, urls }) => {
  try {
    new RegExp(expression);
  } catch {
    return null;
  }
  const whole = new RegExp(`^(?:${expression})$`);
  return urls.map((url) => whole.test(url));
});
process.stdout.write(JSON.stringify(verdicts));
