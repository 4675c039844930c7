// Registers the judge's manifests one by one (the test writes each when asked
// for it) and records what Chromium's connectNative says of each.
async function loadConfig() {
  const response = await fetch(chrome.runtime.getURL('config.json'));
  return response.json();
}

// The port's end: Chromium's reason, after it read the manifest and tried
// (or refused) to start the host.
function connectOutcome(hostName) {
  return new Promise((resolve) => {
    const port = chrome.runtime.connectNative(hostName);
    port.onMessage.addListener(() => {});
    port.onDisconnect.addListener(() => {
      const error = chrome.runtime.lastError;
      resolve(error ? error.message : 'disconnected');
    });
  });
}

async function run() {
  const config = await loadConfig();
  const base = `http://127.0.0.1:${config.port}`;
  const verdicts = [];
  try {
    for (let row = 0; row < config.rows; row++) {
      await fetch(`${base}/register/${row}`, { method: 'POST' });
      verdicts.push(await connectOutcome(config.hostName));
    }
    await fetch(`${base}/verdicts`, { method: 'POST', body: JSON.stringify({ verdicts }) });
  } catch (e) {
    await fetch(`${base}/verdicts`, { method: 'POST', body: JSON.stringify({ error: String(e), verdicts }) });
  }
}

run();
