// A node:test reporter that writes a GoogleTest-style XML report, so that
// scripts/test counts JavaScript tests like the other layers.
function escape(text) {
  return String(text).replace(/[&<>"\n]/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', '\n': '&#10;' })[c]);
}

export default async function* gtestXml(source) {
  const cases = [];
  for await (const event of source) {
    if ((event.type !== 'test:pass' && event.type !== 'test:fail') || event.data.nesting !== 0) continue;
    // A file that fails to load is reported as a failed test named after it.
    const error = event.type === 'test:fail' ? event.data.details.error : null;
    cases.push({ name: event.data.name, seconds: (event.data.details.duration_ms || 0) / 1000,
      failure: error ? String(error.cause ? error.cause.stack || error.cause : error.stack || error) : null,
      skipped: Boolean(event.data.skip || event.data.todo) });
  }
  const failures = cases.filter((c) => c.failure).length;
  const skipped = cases.filter((c) => c.skipped).length;
  let xml = '<?xml version="1.0" encoding="UTF-8"?>\n';
  xml += `<testsuites tests="${cases.length}" failures="${failures}" disabled="${skipped}" errors="0" name="AllTests">\n`;
  xml += `  <testsuite name="ExtensionModule" tests="${cases.length}" failures="${failures}" disabled="${skipped}" errors="0">\n`;
  for (const c of cases) {
    const head = `    <testcase name="${escape(c.name)}" status="${c.skipped ? 'notrun' : 'run'}" time="${c.seconds.toFixed(3)}" classname="ExtensionModule"`;
    xml += c.failure ? `${head}>\n      <failure message="${escape(c.failure)}" type=""></failure>\n    </testcase>\n` : `${head} />\n`;
  }
  xml += '  </testsuite>\n</testsuites>\n';
  yield xml;
}
