// The client module against a fake chrome.runtime whose port the test drives.
import { test } from 'node:test';
import assert from 'node:assert/strict';

import { connect, HelperError, MAX_TIMEOUT_MS } from '../vantolo-helper.js';

class FakeEvent {
  constructor() { this.listeners = new Set(); }
  addListener(f) { this.listeners.add(f); }
  removeListener(f) { this.listeners.delete(f); }
  fire(...args) { for (const f of [...this.listeners]) f(...args); }
}

// chrome.runtime as far as the module uses it; `host` plays the helper.
function fakeRuntime() {
  const runtime = {
    lastError: undefined,
    ports: [],
    connectNative(name) {
      const port = {
        name,
        posted: [],
        disconnected: false,
        onMessage: new FakeEvent(),
        onDisconnect: new FakeEvent(),
        postMessage(message) {
          if (this.disconnected) throw new Error('Attempting to use a disconnected port object');
          // What Chromium hands on is the JSON text, not the object.
          this.posted.push(JSON.parse(JSON.stringify(message)));
        },
        disconnect() { this.disconnected = true; },
        // The host's side: a frame arrives, or the channel ends with a reason.
        receive(message) { this.onMessage.fire(message); },
        end(reason) {
          this.disconnected = true;
          runtime.lastError = reason ? { message: reason } : undefined;
          this.onDisconnect.fire(this);
          runtime.lastError = undefined;
        },
      };
      runtime.ports.push(port);
      return port;
    },
  };
  return runtime;
}

async function ready(options = {}) {
  const runtime = fakeRuntime();
  const connecting = connect(Object.assign({ runtime }, options));
  const port = runtime.ports[0];
  port.receive({ type: 'READY' });
  return { helper: await connecting, port, runtime };
}

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    return error;
  }
  assert.fail('the promise was fulfilled');
}

test('connect resolves on READY, not before', async () => {
  const runtime = fakeRuntime();
  let settled = false;
  const connecting = connect({ runtime }).then((h) => { settled = true; return h; });
  const port = runtime.ports[0];
  assert.equal(port.name, 'com.vantolo.helper.peruser');
  port.receive({ type: 'PONG' });
  await new Promise((r) => setImmediate(r));
  assert.equal(settled, false);
  port.receive({ type: 'READY' });
  const helper = await connecting;
  assert.equal(helper.isOpen, true);
});

test('connect rejects with Chromium reason when the channel ends before READY', async () => {
  const runtime = fakeRuntime();
  const connecting = connect({ runtime, hostName: 'com.example.missing' });
  runtime.ports[0].end('Specified native messaging host not found.');
  const error = await rejection(connecting);
  assert.ok(error instanceof HelperError);
  assert.equal(error.code, 'CONNECT_FAILED');
  assert.match(error.message, /com\.example\.missing: Specified native messaging host not found\./);
});

test('connect gives up after its time-out and closes the port', async () => {
  const runtime = fakeRuntime();
  const error = await rejection(connect({ runtime, readyTimeoutMs: 20 }));
  assert.equal(error.code, 'CONNECT_FAILED');
  assert.equal(runtime.ports[0].disconnected, true);
});

// A timer holds at most 2^31 - 1 ms and fires at once for more: longer
// time-outs are refused before anything starts, the longest is kept.
test('time-outs beyond what a timer holds are refused; the longest accepted is kept', async () => {
  const tooLong = [2 ** 31, 2 ** 40, Number.MAX_SAFE_INTEGER];
  for (const ms of tooLong) {
    for (const options of [{ readyTimeoutMs: ms }, { callTimeoutMs: ms }]) {
      const runtime = fakeRuntime();
      const error = await rejection(connect(Object.assign({ runtime }, options)));
      assert.ok(error instanceof RangeError, `${JSON.stringify(options)}: ${error}`);
      assert.match(error.message, /at most 2147483647 ms/);
      assert.equal(runtime.ports.length, 0, 'the host was started anyway');
    }
    const { helper, port } = await ready();
    const error = await rejection(helper.call('PING', {}, ms));
    assert.ok(error instanceof RangeError, `call with ${ms}: ${error}`);
    assert.deepEqual(port.posted, []);
  }

  const runtime = fakeRuntime();
  let connectSettled = false;
  const connecting = connect({ runtime, readyTimeoutMs: MAX_TIMEOUT_MS, callTimeoutMs: MAX_TIMEOUT_MS })
    .finally(() => { connectSettled = true; });
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(connectSettled, false, 'connect gave up early');
  runtime.ports[0].receive({ type: 'READY' });
  const helper = await connecting;
  let callSettled = false;
  const pinging = helper.call('PING').finally(() => { callSettled = true; });
  const explicit = helper.call('PING', {}, MAX_TIMEOUT_MS).finally(() => { callSettled = true; });
  await new Promise((r) => setTimeout(r, 50));
  assert.equal(callSettled, false, 'a call timed out early');
  runtime.ports[0].receive({ type: 'PONG', _responseId: 1 });
  runtime.ports[0].receive({ type: 'PONG', _responseId: 2 });
  assert.equal((await pinging).type, 'PONG');
  assert.equal((await explicit).type, 'PONG');
});

test('calls are numbered and replies paired by _responseId in any order', async () => {
  const { helper, port } = await ready();
  const first = helper.call('CHECK_VERSION', { hostVersion: '7.7.2.2' });
  const second = helper.call('PING');
  assert.deepEqual(port.posted, [
    { type: 'CHECK_VERSION', hostVersion: '7.7.2.2', _callId: 1 },
    { type: 'PING', _callId: 2 },
  ]);
  port.receive({ type: 'PONG', _responseId: 2 });
  port.receive({ type: 'PONG', _responseId: 99 });  // no such call: ignored
  port.receive({ type: 'UPGRADE_HOST', _responseId: 1 });
  assert.deepEqual(await first, { type: 'UPGRADE_HOST', _responseId: 1 });
  assert.deepEqual(await second, { type: 'PONG', _responseId: 2 });
});

test('a call without a reply is rejected at its time-out and a late reply changes nothing', async () => {
  const { helper, port } = await ready();
  const error = await rejection(helper.call('SHOW_IE_OPTIONS', {}, 20));
  assert.equal(error.code, 'TIMEOUT');
  const seen = [];
  helper.onMessage((m) => seen.push(m));
  port.receive({ type: 'OK', _responseId: 1 });
  assert.deepEqual(seen, [{ type: 'OK', _responseId: 1 }]);
  const next = helper.call('PING');
  port.receive({ type: 'PONG', _responseId: 2 });
  assert.equal((await next).type, 'PONG');
});

test('a DEBUG_LOG answering a call rejects it with the host text', async () => {
  const { helper, port } = await ready();
  const navigating = helper.call('NAVIGATE', { hostWindowId: 1, url: 'x' });
  port.receive({ type: 'DEBUG_LOG', text: 'Message RETURN_TO_CHROME of 1500100 bytes not sent', _responseId: 1 });
  const error = await rejection(navigating);
  assert.equal(error.code, 'HOST_REPORT');
  assert.match(error.message, /RETURN_TO_CHROME of 1500100 bytes/);
});

test('the end of the channel rejects pending calls with the reason, and later use fails at once', async () => {
  const { helper, port } = await ready();
  const pending = [helper.call('PING'), helper.call('CAN_ATTACH')];
  port.end('Native host has exited.');
  for (const call of pending) {
    const error = await rejection(call);
    assert.equal(error.code, 'CHANNEL_CLOSED');
    assert.match(error.message, /Native host has exited\./);
  }
  assert.deepEqual(await helper.closed, { reason: 'Native host has exited.', byExtension: false });
  assert.equal(helper.isOpen, false);
  assert.equal((await rejection(helper.call('PING'))).code, 'CHANNEL_CLOSED');
  assert.throws(() => helper.send('OPTIONS', { options: {} }), { code: 'CHANNEL_CLOSED' });
  let told = null;
  helper.onClose((end) => { told = end; });
  assert.equal(told.reason, 'Native host has exited.');
});

test('close() disconnects, rejects pending calls and resolves closed', async () => {
  const { helper, port } = await ready();
  const pending = helper.call('PING');
  helper.close();
  assert.equal(port.disconnected, true);
  assert.equal((await rejection(pending)).code, 'CHANNEL_CLOSED');
  assert.deepEqual(await helper.closed, { reason: 'closed by the extension', byExtension: true });
});

test('notifications reach listeners by tab id and type', async () => {
  const { helper, port } = await ready();
  const got = { tab1: [], returns: [], all: [] };
  const stop = helper.onNotification(1, null, (m) => got.tab1.push(m.type));
  helper.onNotification(null, 'RETURN_TO_CHROME', (m) => got.returns.push(m.hostWindowId));
  helper.onNotification(null, null, (m) => got.all.push(`${m.type}@${m.hostWindowId}`));
  port.receive({ type: 'TITLE_CHANGE', hostWindowId: 1, newTitle: 'a' });
  port.receive({ type: 'RETURN_TO_CHROME', hostWindowId: 2, url: 'u' });
  port.receive({ type: 'ATTACH_SUCCESS', hostWindowId: 1 });  // a reply, not a notification
  stop();
  port.receive({ type: 'RETURN_TO_CHROME', hostWindowId: 1, url: 'u', _responseId: 5 });
  assert.deepEqual(got.tab1, ['TITLE_CHANGE']);
  assert.deepEqual(got.returns, [2, 1]);
  assert.deepEqual(got.all, ['TITLE_CHANGE@1', 'RETURN_TO_CHROME@2', 'RETURN_TO_CHROME@1']);
});

test('a listener that throws does not keep the message from the others', async (t) => {
  const { helper, port } = await ready();
  const logged = [];
  t.mock.method(console, 'error', (...args) => logged.push(args));
  const seen = [];
  helper.onNotification(null, null, () => { throw new Error('listener bug'); });
  helper.onNotification(1, 'WINDOW_CLOSING', (m) => seen.push(m.type));
  port.receive({ type: 'WINDOW_CLOSING', hostWindowId: 1 });
  assert.deepEqual(seen, ['WINDOW_CLOSING']);
  assert.equal(logged.length, 1);
});

test('a notification that answers a call resolves it and is still delivered', async () => {
  const { helper, port } = await ready();
  const returned = [];
  helper.onNotification(1, 'RETURN_TO_CHROME', (m) => returned.push(m.url));
  const navigating = helper.call('NAVIGATE', { hostWindowId: 1, url: 'https://www.example.com/' });
  port.receive({ type: 'RETURN_TO_CHROME', hostWindowId: 1, url: 'https://www.example.com/', _responseId: 1 });
  assert.equal((await navigating).type, 'RETURN_TO_CHROME');
  assert.deepEqual(returned, ['https://www.example.com/']);
});

test('messages that JSON cannot carry unchanged are refused before sending', async () => {
  const { helper, port } = await ready();
  const cyclic = { a: {} };
  cyclic.a.back = cyclic;
  const cases = [
    [{ options: cyclic }, /refers back to itself/],
    [{ id: 1n }, /message\.id is a bigint/],
    [{ width: NaN }, /message\.width is NaN/],
    [{ width: Infinity }, /Infinity/],
    [{ url: undefined }, /message\.url is undefined/],
    [{ list: [1, undefined] }, /message\.list\[1\] is undefined/],
    [{ f() {} }, /is a function/],
    [{ title: 'x\uD800y' }, /lone surrogate/],
    [{ when: new Date(0) }, /Date, not a plain object/],
    [{ big: '\u20AC'.repeat(22369622) }, / bytes, more than 67108864$/],
  ];
  for (const [members, expected] of cases) {
    const error = await rejection(helper.call('OPTIONS', members));
    assert.equal(error.code, 'NOT_ENCODABLE');
    assert.match(error.message, expected);
    assert.throws(() => helper.send('OPTIONS', members), { code: 'NOT_ENCODABLE', message: expected });
  }
  assert.deepEqual(port.posted, []);
  helper.send('OPTIONS', { options: { 'autourl-list': ['*', 'r/a\uD83D\uDE00'] }, n: null, ok: [true, 0.5] });
  assert.equal(port.posted.length, 1);
});

test('type and _callId cannot be given as members', async () => {
  const { helper } = await ready();
  assert.throws(() => helper.send('PING', { _callId: 3 }), TypeError);
  await assert.rejects(helper.call('PING', { type: 'PONG' }), TypeError);
  await assert.rejects(helper.call('PING', {}, 0), TypeError);
});
