// The sample extension's service worker against a fake chrome (action, tabs,
// windows, native messaging) whose helper answers as the real one does
// where no Chrome window can take the docked window.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { copyFileSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = join(dirname(fileURLToPath(import.meta.url)), '..');

class FakeEvent {
  constructor() { this.listeners = []; }
  addListener(f) { this.listeners.push(f); }
  removeListener(f) { this.listeners = this.listeners.filter((g) => g !== f); }
  fire(...args) { for (const f of [...this.listeners]) f(...args); }
}

// A fake browser with tabs by id; the helper replies to CREATE and ATTACH
// (ATTACH from `attachReplies`, then ATTACH_SUCCESS) and records every frame.
function fakeChrome(tabs) {
  const browser = {
    posted: [], created: [], updated: [], hostNames: [], attachReplies: [], port: null, nextHostWindowId: 1,
    action: { onClicked: new FakeEvent() },
    windows: { onBoundsChanged: new FakeEvent() },
    tabs: {
      onActivated: new FakeEvent(), onAttached: new FakeEvent(), onRemoved: new FakeEvent(), onUpdated: new FakeEvent(),
      async get(id) { return tabs[id]; },
      async create(properties) { browser.created.push(properties); return { id: 100 }; },
      async update(tabId, properties) { browser.updated.push([tabId, properties]); return tabs[tabId]; },
    },
    runtime: {
      lastError: undefined,
      connectNative(name) {
        browser.hostNames.push(name);
        const port = {
          onMessage: new FakeEvent(), onDisconnect: new FakeEvent(),
          postMessage(message) {
            const frame = JSON.parse(JSON.stringify(message));
            browser.posted.push(frame);
            const answer = (reply) => setImmediate(() => port.onMessage.fire({ ...reply, _responseId: frame._callId }));
            if (frame.type === 'CREATE') answer({ type: 'CREATE_SUCCESS', hostWindowId: browser.nextHostWindowId++ });
            if (frame.type === 'ATTACH') {
              answer({ type: browser.attachReplies.shift() || 'ATTACH_SUCCESS', hostWindowId: frame.hostWindowId });
            }
          },
          disconnect() {},
        };
        browser.port = port;
        setImmediate(() => port.onMessage.fire({ type: 'READY' }));
        return port;
      },
    },
  };
  return browser;
}

// Each test loads its own copy of the worker, so that its state starts afresh.
async function loadSample(t, tabs) {
  const folder = mkdtempSync(join(tmpdir(), 'vantolo-sample-'));
  t.after(() => rmSync(folder, { recursive: true, force: true }));
  copyFileSync(join(here, 'sample', 'service-worker.js'), join(folder, 'service-worker.js'));
  copyFileSync(join(here, 'vantolo-helper.js'), join(folder, 'vantolo-helper.js'));
  const browser = fakeChrome(tabs);
  globalThis.chrome = browser;
  t.after(() => { delete globalThis.chrome; });
  await import(pathToFileURL(join(folder, 'service-worker.js')).href);
  return browser;
}

async function until(what, condition, ms = 3000) {
  const deadline = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > deadline) assert.fail(`waited ${ms} ms for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 5));
  }
}

const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
const withoutIds = (frames) => frames.map(({ _callId, ...rest }) => rest);

test('the sample docks the active tab and follows it until it closes', async (t) => {
  const tabs = {
    7: { id: 7, windowId: 1, title: 'Intranet home', url: 'http://intranet.example/a?b', width: 800, height: 500 },
    8: { id: 8, windowId: 1, title: 'Other', url: 'https://www.example.com/', width: 800, height: 500 },
  };
  const browser = await loadSample(t, tabs);
  browser.attachReplies.push('ATTACH_RETRY');  // the window is not found at first
  browser.action.onClicked.fire(tabs[7]);
  await until('NAVIGATE', () => browser.posted.some((m) => m.type === 'NAVIGATE'));
  assert.deepEqual(browser.hostNames, ['com.vantolo.helper.sample']);
  const attach = { type: 'ATTACH', hostWindowId: 1, tabTitle: 'Intranet home', innerWidth: 800, innerHeight: 500 };
  assert.deepEqual(withoutIds(browser.posted), [
    { type: 'OPTIONS', options: { 'only-auto-urls': true, 'autourl-list': ['http://intranet.example/*'] } },
    { type: 'CREATE' },
    attach,
    attach,
    { type: 'NAVIGATE', hostWindowId: 1, url: 'http://intranet.example/a?b' },
  ]);

  const steps = [
    [() => browser.tabs.onActivated.fire({ tabId: 8, windowId: 1 }), [{ type: 'TABDEACTIVATED', hostWindowId: 1 }]],
    [() => browser.tabs.onActivated.fire({ tabId: 7, windowId: 1 }), [{ type: 'TABACTIVATED', hostWindowId: 1 }]],
    [() => browser.tabs.onActivated.fire({ tabId: 9, windowId: 2 }), []],
    [() => {
      Object.assign(tabs[7], { width: 600, height: 400 });
      browser.windows.onBoundsChanged.fire({ id: 1 });
    }, [{ type: 'RESIZE', hostWindowId: 1, innerWidth: 600, innerHeight: 400 }]],
    [() => browser.windows.onBoundsChanged.fire({ id: 2 }), []],
    [() => browser.tabs.onUpdated.fire(7, { url: 'http://intranet.example/c' }),
      [{ type: 'NAVIGATE', hostWindowId: 1, url: 'http://intranet.example/c' }]],
    [() => browser.tabs.onUpdated.fire(7, { url: 'http://intranet.example/c' }), []],
    [() => browser.tabs.onUpdated.fire(7, { title: 'Intranet' }), []],
    [() => browser.tabs.onUpdated.fire(8, { url: 'http://intranet.example/d' }), []],
    [() => browser.tabs.onRemoved.fire(7, { windowId: 1 }), [{ type: 'DETACH', hostWindowId: 1 }]],
    [() => browser.tabs.onActivated.fire({ tabId: 7, windowId: 1 }), []],
  ];
  for (const [act, expected] of steps) {
    const before = browser.posted.length;
    act();
    await settle();
    assert.deepEqual(browser.posted.slice(before), expected, `after ${act}`);
  }
});

test('a page the helper sends back is shown by the tab itself, undocked; a new window opens beside it', async (t) => {
  const tabs = { 7: { id: 7, windowId: 3, title: 'Intranet', url: 'https://intranet.example/', width: 1, height: 1 } };
  const browser = await loadSample(t, tabs);
  browser.action.onClicked.fire(tabs[7]);
  await until('NAVIGATE', () => browser.posted.some((m) => m.type === 'NAVIGATE'));
  const fire = (message) => browser.port.onMessage.fire(message);
  fire({ type: 'NEW_WINDOW', hostWindowId: 1, url: 'https://www.example.com/new', features: '' });
  fire({ type: 'NEW_WINDOW', hostWindowId: 1, url: 'https://intranet.example/popup', features: '', popupHostWindowId: 2 });
  assert.deepEqual(browser.created, [{ url: 'https://www.example.com/new', windowId: 3, openerTabId: 7 }]);
  const before = browser.posted.length;
  fire({ type: 'RETURN_TO_CHROME', hostWindowId: 1, url: 'https://www.example.com/' });
  await settle();
  assert.deepEqual(browser.posted.slice(before), [{ type: 'DETACH', hostWindowId: 1 }]);
  assert.deepEqual(browser.updated, [[7, { url: 'https://www.example.com/' }]]);
  // The tab is no longer docked: its own navigation and closing send nothing.
  browser.tabs.onUpdated.fire(7, { url: 'https://www.example.com/' });
  browser.tabs.onRemoved.fire(7, { windowId: 3 });
  await settle();
  assert.equal(browser.posted.length, before + 1);
});

test('a second click undocks the tab; a page that is not on the web is not docked', async (t) => {
  const tabs = {
    7: { id: 7, windowId: 1, title: 'Intranet', url: 'http://intranet.example/', width: 1, height: 1 },
    5: { id: 5, windowId: 1, title: 'Settings', url: 'chrome://settings/', width: 1, height: 1 },
  };
  const browser = await loadSample(t, tabs);
  browser.action.onClicked.fire(tabs[5]);
  await settle();
  assert.deepEqual(browser.posted, []);
  browser.action.onClicked.fire(tabs[7]);
  await until('NAVIGATE', () => browser.posted.some((m) => m.type === 'NAVIGATE'));
  browser.action.onClicked.fire(tabs[7]);
  await settle();
  assert.deepEqual(browser.posted.at(-1), { type: 'DETACH', hostWindowId: 1 });
  browser.tabs.onRemoved.fire(7, { windowId: 1 });
  await settle();
  assert.equal(browser.posted.filter((m) => m.type === 'DETACH').length, 1, 'a closed undocked tab was detached again');
});

// Chrome lets only the origins the host's manifest lists in: the id the
// registration writes must be the one the manifest's key gives.
test('the registration script names the id that the sample manifest key gives', () => {
  const manifest = JSON.parse(readFileSync(join(here, 'sample', 'manifest.json'), 'utf8'));
  const digest = createHash('sha256').update(Buffer.from(manifest.key, 'base64')).digest('hex').slice(0, 32);
  const id = [...digest].map((c) => String.fromCharCode(97 + parseInt(c, 16))).join('');
  const script = readFileSync(join(here, 'sample', 'register-sample.ps1'), 'utf8');
  assert.match(script, new RegExp(`\\$extensionId = '${id}'`));
  assert.ok(manifest.permissions.includes('nativeMessaging'));
  assert.equal(manifest.manifest_version, 3);
});
