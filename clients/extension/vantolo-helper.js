// The extension's side of the channel to vantolohelper, for a Manifest V3
// service worker: waits for "READY", numbers calls and pairs replies by
// "_responseId", routes tab notifications by "hostWindowId" and type, and
// reports the end of the channel with Chromium's reason. No dependencies.
//
//   import { connect } from './vantolo-helper.js';
//   const helper = await connect();
//   const { hostWindowId } = await helper.call('CREATE');

/** The host name under which the helper registers itself with Chrome. */
export const HOST_NAME = 'com.vantolo.helper.peruser';

/** Messages the host sends on its own for a tab, each with "hostWindowId". */
export const NOTIFICATION_TYPES = Object.freeze([
  'TITLE_CHANGE', 'NAVIGATE_COMPLETE', 'RETURN_TO_CHROME', 'NEW_WINDOW', 'WINDOW_CLOSING',
]);

/** Chrome does not pass a message of more bytes to a host. */
export const MAX_MESSAGE_BYTES = 64 * 1024 * 1024;

/**
 * The longest time-out accepted, in ms (about 24.8 days): a timer cannot
 * hold more and would fire at once.
 */
export const MAX_TIMEOUT_MS = 2 ** 31 - 1;

const DEFAULT_READY_TIMEOUT_MS = 20000;
const DEFAULT_CALL_TIMEOUT_MS = 10000;

// Refused rather than clamped: a caller asking for more than the timer holds
// learns it at once instead of waiting less than asked.
/** @param {string} name  @param {unknown} ms */
function checkTimeout(name, ms) {
  if (!(typeof ms === 'number' && Number.isFinite(ms) && ms > 0)) {
    throw new TypeError(`${name} must be a positive number`);
  }
  if (ms > MAX_TIMEOUT_MS) {
    throw new RangeError(`${name} of ${ms} ms is more than a timer holds (at most ${MAX_TIMEOUT_MS} ms)`);
  }
}

/**
 * @typedef {Object<string, any>} Message  A JSON object with a string "type".
 *
 * @typedef {Object} ConnectOptions
 * @property {string} [hostName]        default HOST_NAME
 * @property {number} [readyTimeoutMs]  how long to wait for "READY" (default 20000, at most MAX_TIMEOUT_MS)
 * @property {number} [callTimeoutMs]   default time-out of `call` (default 10000, at most MAX_TIMEOUT_MS)
 * @property {{connectNative: function(string): any, lastError?: {message?: string}}} [runtime]
 *           default chrome.runtime
 *
 * @typedef {Object} ChannelEnd
 * @property {string} reason        Chromium's reason ("Native host has exited.", ...) or ours
 * @property {boolean} byExtension  true when `close()` ended it
 *
 * @callback NotificationListener
 * @param {Message} message  the notification, with "type" and "hostWindowId"
 */

/**
 * Why a connect, call or send failed. `code` is one of:
 * "CONNECT_FAILED", "TIMEOUT", "CHANNEL_CLOSED", "NOT_ENCODABLE", "HOST_REPORT"
 * (the host answered the call with "DEBUG_LOG"; `message` holds its text).
 */
export class HelperError extends Error {
  /**
   * @param {string} message
   * @param {string} code
   * @param {any} [detail]  the reply, or the channel's end
   */
  constructor(message, code, detail) {
    super(message);
    this.name = 'HelperError';
    this.code = code;
    this.detail = detail;
  }
}

const LONE_SURROGATE = /[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?<![\uD800-\uDBFF])[\uDC00-\uDFFF]/;
// UTF-8 cannot carry a lone surrogate. The built-in test is much faster on long texts.
const hasLoneSurrogate = typeof String.prototype.isWellFormed === 'function'
  ? (text) => !text.isWellFormed()
  : (text) => LONE_SURROGATE.test(text);

// JSON.stringify would quietly drop or change these; Chrome would refuse or
// mangle the rest. The path names the first offending value.
// `walk.units` adds up the length of every text met, for a cheap size bound.
function unencodableAt(value, path, walk) {
  switch (typeof value) {
    case 'string':
      walk.units += value.length;
      return hasLoneSurrogate(value) ? `${path} is a string with a lone surrogate` : null;
    case 'number':
      walk.units += 24;
      return Number.isFinite(value) ? null : `${path} is ${value}`;
    case 'boolean':
      walk.units += 5;
      return null;
    case 'object':
      break;
    default:
      return `${path} is ${typeof value === 'undefined' ? 'undefined' : `a ${typeof value}`}`;
  }
  walk.units += value === null ? 4 : 2;
  if (value === null) return null;
  const ancestors = walk.ancestors;
  if (ancestors.has(value)) return `${path} refers back to itself`;
  const isArray = Array.isArray(value);
  const proto = Object.getPrototypeOf(value);
  if (!isArray && proto !== Object.prototype && proto !== null) {
    return `${path} is a ${value.constructor ? value.constructor.name : 'non-plain object'}, not a plain object`;
  }
  ancestors.add(value);
  try {
    if (isArray) {
      for (let i = 0; i < value.length; i++) {
        const problem = unencodableAt(value[i], `${path}[${i}]`, walk);
        if (problem) return problem;
      }
      return null;
    }
    for (const key of Object.keys(value)) {
      if (hasLoneSurrogate(key)) return `${path} has a member name with a lone surrogate`;
      walk.units += key.length + 4;  // quotes, colon, comma
      const problem = unencodableAt(value[key], `${path}.${key}`, walk);
      if (problem) return problem;
    }
    return null;
  } finally {
    ancestors.delete(value);
  }
}

/**
 * Throws HelperError "NOT_ENCODABLE" unless `message` goes through JSON
 * unchanged and within Chrome's size limit.
 * @param {any} message
 */
export function checkEncodable(message) {
  const walk = { ancestors: new Set(), units: 0 };
  const problem = unencodableAt(message, 'message', walk);
  if (problem) throw new HelperError(`not sent: ${problem}`, 'NOT_ENCODABLE');
  // Escapes take at most 6 bytes a unit (3 in UTF-8): only a message near the
  // limit is measured exactly.
  if (walk.units * 6 <= MAX_MESSAGE_BYTES) return;
  const bytes = new TextEncoder().encode(JSON.stringify(message)).length;
  if (bytes > MAX_MESSAGE_BYTES) {
    throw new HelperError(`not sent: ${bytes} bytes, more than ${MAX_MESSAGE_BYTES}`, 'NOT_ENCODABLE');
  }
}

// One failing listener must not keep a message from the others.
function callListener(listener, argument) {
  try {
    listener(argument);
  } catch (error) {
    console.error('vantolo-helper: a listener failed:', error);
  }
}

function isPlainObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function buildMessage(type, members) {
  if (typeof type !== 'string' || type === '') throw new TypeError('type must be a non-empty string');
  if (!isPlainObject(members)) throw new TypeError('members must be an object');
  if ('type' in members || '_callId' in members) throw new TypeError('members must not hold "type" or "_callId"');
  return Object.assign({ type }, members);
}

/** One open channel to the helper. Made by `connect`. */
export class HelperChannel {
  /** @param {any} port  @param {any} runtime  @param {number} callTimeoutMs */
  constructor(port, runtime, callTimeoutMs) {
    this._port = port;
    this._runtime = runtime;
    this._callTimeoutMs = callTimeoutMs;
    this._nextCallId = 1;
    /** @type {Map<number, {resolve: Function, reject: Function, timer: any, type: string}>} */
    this._pending = new Map();
    this._notificationListeners = new Set();
    this._messageListeners = new Set();
    /** @type {ChannelEnd|null} */
    this._end = null;
    this._endListeners = new Set();
    /** @type {Promise<ChannelEnd>} resolves once, when the channel ends */
    this.closed = new Promise((resolve) => this._endListeners.add(resolve));
    this._onMessage = (message) => this._dispatch(message);
    this._onDisconnect = () => {
      const error = runtime.lastError;  // read, so Chromium does not warn it went unchecked
      this._finish((error && error.message) || 'the channel closed', false);
    };
    port.onMessage.addListener(this._onMessage);
    port.onDisconnect.addListener(this._onDisconnect);
  }

  /** @returns {boolean} whether messages can still be sent */
  get isOpen() {
    return this._end === null;
  }

  /**
   * Sends {type, ...members, "_callId"} and resolves with the first message
   * that carries its "_responseId". Rejects (HelperError) when nothing comes
   * within `timeoutMs`, when the channel ends first, when the host answers
   * with "DEBUG_LOG", or, before anything is sent, when the message cannot be
   * encoded. A `timeoutMs` above MAX_TIMEOUT_MS is refused with a RangeError.
   * Never left pending.
   * @param {string} type
   * @param {Object<string, any>} [members]
   * @param {number} [timeoutMs]
   * @returns {Promise<Message>}
   */
  call(type, members = {}, timeoutMs = this._callTimeoutMs) {
    let message;
    try {
      checkTimeout('timeoutMs', timeoutMs);
      message = buildMessage(type, members);
      message._callId = this._nextCallId;
      checkEncodable(message);
      this._throwIfEnded();
    } catch (error) {
      return Promise.reject(error);
    }
    const callId = this._nextCallId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this._pending.delete(callId);
        reject(new HelperError(`${type} (call ${callId}): no reply within ${timeoutMs} ms`, 'TIMEOUT'));
      }, timeoutMs);
      this._pending.set(callId, { resolve, reject, timer, type });
      try {
        this._port.postMessage(message);
      } catch (error) {
        this._settle(callId).reject(new HelperError(`${type} not sent: ${error.message}`, 'CHANNEL_CLOSED'));
      }
    });
  }

  /**
   * Sends {type, ...members} without "_callId", for commands that never reply
   * ("OPTIONS", "RESIZE", "NAVIGATE", ...). Throws HelperError when the message
   * cannot be encoded or the channel has ended.
   * @param {string} type
   * @param {Object<string, any>} [members]
   */
  send(type, members = {}) {
    const message = buildMessage(type, members);
    checkEncodable(message);
    this._throwIfEnded();
    try {
      this._port.postMessage(message);
    } catch (error) {
      throw new HelperError(`${type} not sent: ${error.message}`, 'CHANNEL_CLOSED');
    }
  }

  /**
   * Calls `listener` for each tab notification of that tab and type; null for
   * either means any. Returns a function that removes the listener.
   * @param {number|null} hostWindowId
   * @param {string|null} type  one of NOTIFICATION_TYPES, or null
   * @param {NotificationListener} listener
   * @returns {function(): void}
   */
  onNotification(hostWindowId, type, listener) {
    const entry = { hostWindowId, type, listener };
    this._notificationListeners.add(entry);
    return () => this._notificationListeners.delete(entry);
  }

  /**
   * Calls `listener` for every message from the host, replies included.
   * @param {function(Message): void} listener
   * @returns {function(): void} removes the listener
   */
  onMessage(listener) {
    this._messageListeners.add(listener);
    return () => this._messageListeners.delete(listener);
  }

  /**
   * Calls `listener` once when the channel ends (at once if it has ended).
   * @param {function(ChannelEnd): void} listener
   */
  onClose(listener) {
    if (this._end) {
      listener(this._end);
    } else {
      this._endListeners.add(listener);
    }
  }

  /** Ends the channel: the host exits; pending calls are rejected. */
  close() {
    if (this._end) return;
    try {
      this._port.disconnect();
    } finally {
      this._finish('closed by the extension', true);
    }
  }

  _throwIfEnded() {
    if (this._end) throw new HelperError(`the channel has ended: ${this._end.reason}`, 'CHANNEL_CLOSED', this._end);
  }

  _settle(callId) {
    const entry = this._pending.get(callId);
    this._pending.delete(callId);
    clearTimeout(entry.timer);
    return entry;
  }

  _dispatch(message) {
    if (!isPlainObject(message)) return;
    const callId = message._responseId;
    if (typeof callId === 'number' && this._pending.has(callId)) {
      const entry = this._settle(callId);
      if (message.type === 'DEBUG_LOG') {
        entry.reject(new HelperError(`${entry.type} (call ${callId}): ${message.text}`, 'HOST_REPORT', message));
      } else {
        entry.resolve(message);
      }
    }
    for (const listener of [...this._messageListeners]) callListener(listener, message);
    if (!NOTIFICATION_TYPES.includes(message.type)) return;
    for (const entry of [...this._notificationListeners]) {
      if ((entry.hostWindowId === null || entry.hostWindowId === message.hostWindowId) &&
          (entry.type === null || entry.type === message.type)) {
        callListener(entry.listener, message);
      }
    }
  }

  _finish(reason, byExtension) {
    if (this._end) return;
    this._end = { reason, byExtension };
    this._port.onMessage.removeListener(this._onMessage);
    this._port.onDisconnect.removeListener(this._onDisconnect);
    for (const callId of [...this._pending.keys()]) {
      const entry = this._settle(callId);
      entry.reject(new HelperError(`${entry.type} (call ${callId}): the channel ended: ${reason}`, 'CHANNEL_CLOSED',
        this._end));
    }
    for (const listener of [...this._endListeners]) callListener(listener, this._end);
    this._endListeners.clear();
  }
}

/**
 * Starts the helper (chrome.runtime.connectNative) and resolves once it has
 * sent "READY". Rejects with HelperError "CONNECT_FAILED" and Chromium's
 * reason when the channel ends first ("Specified native messaging host not
 * found.", "Access to the specified native messaging host is forbidden.",
 * "Native host has exited."), or after `readyTimeoutMs`. Rejects with a
 * RangeError, before starting anything, when a time-out is above MAX_TIMEOUT_MS.
 * @param {ConnectOptions} [options]
 * @returns {Promise<HelperChannel>}
 */
export function connect(options = {}) {
  const runtime = options.runtime || globalThis.chrome.runtime;
  const hostName = options.hostName || HOST_NAME;
  const readyTimeoutMs = options.readyTimeoutMs || DEFAULT_READY_TIMEOUT_MS;
  const callTimeoutMs = options.callTimeoutMs || DEFAULT_CALL_TIMEOUT_MS;
  try {
    checkTimeout('readyTimeoutMs', readyTimeoutMs);
    checkTimeout('callTimeoutMs', callTimeoutMs);
  } catch (error) {
    return Promise.reject(error);
  }
  return new Promise((resolve, reject) => {
    let channel;
    try {
      channel = new HelperChannel(runtime.connectNative(hostName), runtime, callTimeoutMs);
    } catch (error) {
      reject(new HelperError(`cannot start ${hostName}: ${error.message}`, 'CONNECT_FAILED'));
      return;
    }
    const timer = setTimeout(() => {
      stopWaiting();
      channel.close();
      reject(new HelperError(`${hostName} sent no READY within ${readyTimeoutMs} ms`, 'CONNECT_FAILED'));
    }, readyTimeoutMs);
    const removeReady = channel.onMessage((message) => {
      if (message.type !== 'READY') return;
      stopWaiting();
      resolve(channel);
    });
    const onEnd = (end) => {
      if (!end.byExtension) {
        stopWaiting();
        reject(new HelperError(`${hostName}: ${end.reason}`, 'CONNECT_FAILED', end));
      }
    };
    channel.onClose(onEnd);
    function stopWaiting() {
      clearTimeout(timer);
      removeReady();
      channel._endListeners.delete(onEnd);
    }
  });
}
