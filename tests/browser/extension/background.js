// Plays the browser layer's session against the native-messaging host and
// posts every observation to the test's loopback listener. The test judges;
// this worker only sends, collects and reports what arrived.
import { connect } from './vantolo-helper.js';

const WAIT_MS = 15000;

async function loadConfig() {
  const response = await fetch(chrome.runtime.getURL('config.json'));
  return response.json();
}

function reporter(config) {
  const url = `http://127.0.0.1:${config.port}/report`;
  return async (name, report) => {
    await fetch(url, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(Object.assign({ case: name }, report)),
    });
  };
}

// A connectNative port whose messages queue up until a step takes them.
class Session {
  constructor(hostName) {
    this.inbox = [];
    this.disconnected = null;
    this.wake = null;
    this.port = chrome.runtime.connectNative(hostName);
    this.port.onMessage.addListener((message) => {
      this.inbox.push(message);
      this.notify();
    });
    this.port.onDisconnect.addListener(() => {
      const error = chrome.runtime.lastError;
      this.disconnected = error ? error.message : 'disconnected';
      this.notify();
    });
  }

  notify() {
    if (this.wake) {
      const wake = this.wake;
      this.wake = null;
      wake();
    }
  }

  // Takes messages until `done(message)` holds, the port closes or time runs out.
  async collect(done, ms = WAIT_MS) {
    const got = [];
    const deadline = Date.now() + ms;
    for (;;) {
      while (this.inbox.length > 0) {
        const message = this.inbox.shift();
        got.push(message);
        if (done(message)) return { got, timedOut: false, disconnected: this.disconnected };
      }
      const left = deadline - Date.now();
      if (this.disconnected !== null || left <= 0) {
        return { got, timedOut: left <= 0, disconnected: this.disconnected };
      }
      await new Promise((resolve) => {
        this.wake = resolve;
        setTimeout(resolve, left);
      });
    }
  }

  next(ms) {
    return this.collect(() => true, ms);
  }

  // Sends a message; a failure to post is part of the report, not a crash.
  send(message) {
    try {
      this.port.postMessage(message);
      return null;
    } catch (e) {
      return String(e);
    }
  }

  // Sends `message` and collects until a reply of `replyType` arrives.
  async call(message, replyType) {
    const sendError = this.send(message);
    if (sendError) return { sendError, got: [], disconnected: this.disconnected };
    return this.collect((m) => m && m.type === replyType);
  }
}

function sendOneShot(hostName, message) {
  return new Promise((resolve) => {
    try {
      chrome.runtime.sendNativeMessage(hostName, message, (response) => {
        const error = chrome.runtime.lastError;
        resolve({ response: response === undefined ? null : response, error: error ? error.message : null });
      });
    } catch (e) {
      resolve({ response: null, error: String(e) });
    }
  });
}

function longAutoUrlList(minBytes) {
  const list = [];
  let bytes = 0;
  for (let i = 0; bytes < minBytes; i++) {
    const url = `https://intranet-${i}.example.test/legacy/application/path/page-${i}.aspx`;
    list.push(url);
    bytes += url.length + 3;
  }
  return list;
}

// What a settled promise gave, in a form that survives JSON.
function outcome(promise) {
  return promise.then((value) => ({ value }), (error) => ({ error: { code: error.code || null, message: String(error.message) } }));
}

function thrown(f) {
  try {
    f();
    return null;
  } catch (error) {
    return { code: error.code || null, message: String(error.message) };
  }
}

function within(ms, promise) {
  return Promise.race([promise, new Promise((resolve) => setTimeout(() => resolve({ timedOut: ms }), ms))]);
}

// The client module (clients/extension) against the real host.
async function moduleCases(config, report) {
  const connected = await outcome(connect({ hostName: config.hostName }));
  await report('module-connect', { error: connected.error || null });
  if (connected.error) return;
  const helper = connected.value;

  const results = await Promise.all([
    outcome(helper.call('CHECK_VERSION', { hostVersion: config.checkVersions.newer })),
    outcome(helper.call('PING')),
    outcome(helper.call('CHECK_VERSION', { hostVersion: config.checkVersions.same })),
    outcome(helper.call('GET_ENTERPRISE_SETTINGS')),
  ]);
  await report('module-calls', { results });

  const timedOut = await outcome(helper.call('SHOW_IE_OPTIONS', {}, 1500));
  await report('module-timeout', { timedOut, after: await outcome(helper.call('PING')) });

  const refused = await outcome(helper.call('PING', { bad: 1n }));
  const sendRefused = thrown(() => helper.send('OPTIONS', { options: { width: NaN } }));
  await report('module-refuses', { refused, sendRefused, after: await outcome(helper.call('PING')) });

  helper.send('OPTIONS', { options: { 'only-auto-urls': true, 'autourl-list': ['*://intranet.example/*'] } });
  const created = await outcome(helper.call('CREATE'));
  const id = created.value ? created.value.hostWindowId : 0;
  const returned = new Promise((resolve) => helper.onNotification(id, 'RETURN_TO_CHROME', resolve));
  helper.send('NAVIGATE', { hostWindowId: id, url: 'https://www.example.com/' });
  const notification = await within(15000, returned);
  const attached = await outcome(helper.call('ATTACH', { hostWindowId: id, tabTitle: 'No Such Tab', innerWidth: 800, innerHeight: 600 }));
  await report('module-notifications', { created, notification, attached });

  // The runner kills the host while a call waits for a reply that never comes.
  const pending = outcome(helper.call('SHOW_IE_OPTIONS', {}, 30000));
  await report('module-kill-host', {});
  const ended = await within(15000, pending);
  await report('module-channel-end', { ended, closed: await within(5000, helper.closed), isOpen: helper.isOpen });

  await report('module-missing-host', await outcome(connect({ hostName: 'com.vantolo.no_such_host' }).then(() => 'connected')));
}

async function run() {
  const config = await loadConfig();
  const report = reporter(config);
  try {
    const session = new Session(config.hostName);

    await report('first-message', await session.next());

    let sent = { type: 'PING', _callId: 41 };
    await report('ping', Object.assign({ sent }, await session.call(sent, 'PONG')));

    const versions = {};
    for (const [label, hostVersion] of Object.entries(config.checkVersions)) {
      sent = { type: 'CHECK_VERSION', hostVersion, _callId: `version-${label}` };
      const sendError = session.send(sent);
      versions[label] = Object.assign({ sent }, sendError ? { sendError, got: [] } : await session.next());
    }
    await report('check-version', { versions });

    sent = { type: 'GET_ENTERPRISE_SETTINGS', _callId: 'settings' };
    await report('enterprise-settings', Object.assign({ sent }, await session.call(sent, 'ENTERPRISE_SETTINGS')));

    const options = { 'only-auto-urls': true, 'autourl-list': longAutoUrlList(config.bigMessageBytes) };
    const big = { type: 'OPTIONS', options };
    const bigBytes = JSON.stringify(big).length;
    const bigError = session.send(big);
    sent = { type: 'PING', _callId: 'after-big' };
    const afterBig = bigError ? { got: [], sendError: bigError } : await session.call(sent, 'PONG');
    await report('big-message', Object.assign({ bigBytes, sent }, afterBig));

    const openBeforeClose = session.disconnected === null;
    session.port.disconnect();
    await report('port-closed', { openBeforeClose, disconnected: session.disconnected });

    sent = { type: 'PING', _callId: 'one-shot' };
    await report('send-native-message', Object.assign({ sent }, await sendOneShot(config.hostName, sent)));

    await moduleCases(config, report);
  } catch (e) {
    await report('extension-error', { error: String(e && e.stack ? e.stack : e) });
  }
  await report('done', {});
}

// The worker starts for its install event; run the session once per start.
let started = false;
function start() {
  if (started) return;
  started = true;
  run();
}
chrome.runtime.onInstalled.addListener(start);
chrome.runtime.onStartup.addListener(start);
start();
