// Sample: the toolbar button shows the active tab's page in a browser window
// that the helper docks over the tab's page area; a second click undocks it.
// The docked window follows the tab: shown while the tab is active, hidden
// otherwise, resized with the Chrome window, let go when the tab closes.
// A page outside the docked sites goes back to Chrome: the tab lets go of
// its docked window and shows the page itself.
import { connect } from './vantolo-helper.js';

// The sample's own host name, registered by register-sample.ps1, so that it
// never takes the place of a shipped extension's registration.
export const SAMPLE_HOST_NAME = 'com.vantolo.helper.sample';

const ATTACH_RETRY_MS = 200;
const ATTACH_TRIES = 15;

/** @type {Promise<import('./vantolo-helper.js').HelperChannel>|null} */
let helperPromise = null;
/** Chrome tab id -> {hostWindowId, windowId} of its docked window. */
const docked = new Map();
/** Sites whose pages stay in the docked windows. */
const sites = new Set();

function helper() {
  if (!helperPromise) {
    helperPromise = connect({ hostName: SAMPLE_HOST_NAME }).then((channel) => {
      channel.onClose(({ reason }) => {
        console.warn('vantolo sample: the helper ended:', reason);
        helperPromise = null;
        docked.clear();
        sites.clear();
      });
      channel.onNotification(null, 'RETURN_TO_CHROME', ({ hostWindowId, url }) => {
        returnToChrome(channel, hostWindowId, url).catch(report);
      });
      // Without a popup tab of the helper, a window the page opens goes to a new Chrome tab.
      channel.onNotification(null, 'NEW_WINDOW', ({ hostWindowId, url, popupHostWindowId }) => {
        if (popupHostWindowId !== undefined) return;
        const owner = tabOf(hostWindowId);
        chrome.tabs.create(owner ? { url, windowId: owner.windowId, openerTabId: owner.tabId } : { url });
      });
      return channel;
    }, (error) => {
      helperPromise = null;
      throw error;
    });
  }
  return helperPromise;
}

function tabOf(hostWindowId) {
  for (const [tabId, entry] of docked) if (entry.hostWindowId === hostWindowId) return { tabId, ...entry };
  return null;
}

async function returnToChrome(channel, hostWindowId, url) {
  const owner = tabOf(hostWindowId);
  if (!owner) {
    await chrome.tabs.create({ url });
    return;
  }
  docked.delete(owner.tabId);
  channel.send('DETACH', { hostWindowId });
  await chrome.tabs.update(owner.tabId, { url });
}

function siteOf(url) {
  try {
    const { protocol, host } = new URL(url);
    return protocol === 'http:' || protocol === 'https:' ? `${protocol}//${host}/*` : null;
  } catch {
    return null;
  }
}

const delay = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The helper finds the Chrome window by its title, which is the active tab's
// title; a window that is not drawn yet gives ATTACH_RETRY.
async function attach(channel, hostWindowId, tab) {
  for (let tries = 1; ; tries++) {
    const { type } = await channel.call('ATTACH', {
      hostWindowId, tabTitle: tab.title || '', innerWidth: tab.width || 0, innerHeight: tab.height || 0,
    });
    if (type !== 'ATTACH_RETRY' || tries >= ATTACH_TRIES) return type;
    await delay(ATTACH_RETRY_MS);
  }
}

async function dock(tab) {
  const site = siteOf(tab.url || '');
  if (!site) {
    console.warn('vantolo sample: only http and https pages can be docked:', tab.url);
    return;
  }
  const channel = await helper();
  sites.add(site);
  channel.send('OPTIONS', { options: { 'only-auto-urls': true, 'autourl-list': [...sites] } });
  const { hostWindowId } = await channel.call('CREATE');
  docked.set(tab.id, { hostWindowId, windowId: tab.windowId, url: tab.url });
  const outcome = await attach(channel, hostWindowId, tab);
  if (outcome !== 'ATTACH_SUCCESS') console.warn(`vantolo sample: ${outcome} for tab ${tab.id}`);
  channel.send('NAVIGATE', { hostWindowId, url: tab.url });
}

async function undock(tabId) {
  const entry = docked.get(tabId);
  docked.delete(tabId);
  const channel = await helperPromise;
  if (entry && channel && channel.isOpen) channel.send('DETACH', { hostWindowId: entry.hostWindowId });
}

function report(error) {
  console.error('vantolo sample:', error);
}

chrome.action.onClicked.addListener((tab) => {
  (docked.has(tab.id) ? undock(tab.id) : dock(tab)).catch(report);
});

chrome.tabs.onActivated.addListener(({ tabId, windowId }) => {
  if (!helperPromise) return;
  helperPromise.then((channel) => {
    for (const [dockedTabId, entry] of docked) {
      if (entry.windowId !== windowId) continue;
      channel.send(dockedTabId === tabId ? 'TABACTIVATED' : 'TABDEACTIVATED', { hostWindowId: entry.hostWindowId });
    }
  }).catch(report);
});

// A tab dragged to another window goes on with that window.
chrome.tabs.onAttached.addListener((tabId, { newWindowId }) => {
  const entry = docked.get(tabId);
  if (entry) entry.windowId = newWindowId;
});

// The address the tab goes to is shown in the docked window (or, outside the
// docked sites, the helper sends it back and the tab shows it itself).
chrome.tabs.onUpdated.addListener((tabId, { url }) => {
  const entry = docked.get(tabId);
  if (!entry || !url || url === entry.url || !helperPromise) return;
  entry.url = url;
  helperPromise.then((channel) => channel.send('NAVIGATE', { hostWindowId: entry.hostWindowId, url })).catch(report);
});

chrome.windows.onBoundsChanged.addListener((window) => {
  if (!helperPromise) return;
  helperPromise.then(async (channel) => {
    for (const [tabId, entry] of docked) {
      if (entry.windowId !== window.id) continue;
      const tab = await chrome.tabs.get(tabId);
      channel.send('RESIZE', { hostWindowId: entry.hostWindowId, innerWidth: tab.width || 0, innerHeight: tab.height || 0 });
    }
  }).catch(report);
});

chrome.tabs.onRemoved.addListener((tabId) => {
  if (docked.has(tabId)) undock(tabId).catch(report);
});
