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
 * @typedef {Record<string, any>} Message  A JSON object; the host gives each a string "type".
 *
 * @typedef {Object} ConnectOptions
 * @property {string} [hostName]        default HOST_NAME
 * @property {number} [readyTimeoutMs]  how long to wait for "READY" (default 20000, at most MAX_TIMEOUT_MS)
 * @property {number} [callTimeoutMs]   default time-out of `call` (default 10000, at most MAX_TIMEOUT_MS)
 * @property {Runtime} [runtime]        default chrome.runtime
 *
 * @typedef {Object} Runtime  chrome.runtime as far as the module uses it.
 * @property {(hostName: string) => Port} connectNative
 * @property {{message?: string}} [lastError]
 *
 * @typedef {Object} Port  chrome.runtime.Port as far as the module uses it.
 * @property {(message: any) => void} postMessage
 * @property {() => void} disconnect
 * @property {PortEvent<(message: any) => void>} onMessage
 * @property {PortEvent<() => void>} onDisconnect
 *
 * @typedef {Object} ChannelEnd
 * @property {string} reason        Chromium's reason ("Native host has exited.", ...) or ours
 * @property {boolean} byExtension  true when `close()` ended it
 *
 * @callback NotificationListener
 * @param {Message} message  the notification, with "type" and "hostWindowId"
 * @returns {void}
 */

/**
 * @template {Function} F
 * @typedef {Object} PortEvent
 * @property {(listener: F) => void} addListener
 * @property {(listener: F) => void} removeListener
 */

/**
 * @typedef {Object} PendingCall
 * @property {(message: Message) => void} resolve
 * @property {(error: HelperError) => void} reject
 * @property {ReturnType<typeof setTimeout>} timer
 * @property {string} type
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
  ? (/** @type {string} */ text) => !text.isWellFormed()
  : (/** @type {string} */ text) => LONE_SURROGATE.test(text);

// JSON.stringify would quietly drop or change these; Chrome would refuse or
// mangle the rest. The path names the first offending value.
// `walk.units` adds up the length of every text met, for a cheap size bound.
/**
 * @param {unknown} value  @param {string} path
 * @param {{ancestors: Set<object>, units: number}} walk
 * @returns {string|null}
 */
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
  const object = /** @type {Object<string, unknown>} */ (value);
  const ancestors = walk.ancestors;
  if (ancestors.has(object)) return `${path} refers back to itself`;
  const isArray = Array.isArray(object);
  const proto = Object.getPrototypeOf(object);
  if (!isArray && proto !== Object.prototype && proto !== null) {
    return `${path} is a ${object.constructor ? object.constructor.name : 'non-plain object'}, not a plain object`;
  }
  ancestors.add(object);
  try {
    if (isArray) {
      for (let i = 0; i < /** @type {unknown[]} */ (object).length; i++) {
        const problem = unencodableAt(/** @type {unknown[]} */ (object)[i], `${path}[${i}]`, walk);
        if (problem) return problem;
      }
      return null;
    }
    for (const key of Object.keys(object)) {
      if (hasLoneSurrogate(key)) return `${path} has a member name with a lone surrogate`;
      walk.units += key.length + 4;  // quotes, colon, comma
      const problem = unencodableAt(object[key], `${path}.${key}`, walk);
      if (problem) return problem;
    }
    return null;
  } finally {
    ancestors.delete(object);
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
/** @template T  @param {(argument: T) => void} listener  @param {T} argument */
function callListener(listener, argument) {
  try {
    listener(argument);
  } catch (error) {
    console.error('vantolo-helper: a listener failed:', error);
  }
}

/** @param {unknown} error */
function textOf(error) {
  return error instanceof Error ? error.message : String(error);
}

/** @param {unknown} value  @returns {value is Object<string, any>} */
function isPlainObject(value) {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** @param {unknown} type  @param {unknown} members  @returns {Message} */
function buildMessage(type, members) {
  if (typeof type !== 'string' || type === '') throw new TypeError('type must be a non-empty string');
  if (!isPlainObject(members)) throw new TypeError('members must be an object');
  if ('type' in members || '_callId' in members) throw new TypeError('members must not hold "type" or "_callId"');
  return Object.assign({ type }, members);
}

/** One open channel to the helper. Made by `connect`. */
export class HelperChannel {
  /** @type {Port} */
  #port;
  /** @type {number} */
  #callTimeoutMs;
  #nextCallId = 1;
  /** @type {Map<number, PendingCall>} */
  #pending = new Map();
  /** @type {Set<{hostWindowId: number|null, type: string|null, listener: NotificationListener}>} */
  #notificationListeners = new Set();
  /** @type {Set<(message: Message) => void>} */
  #messageListeners = new Set();
  /** @type {ChannelEnd|null} */
  #end = null;
  /** @type {Set<(end: ChannelEnd) => void>} */
  #endListeners = new Set();
  /** @type {(message: unknown) => void} */
  #onMessage;
  /** @type {() => void} */
  #onDisconnect;

  /** @param {Port} port  @param {Runtime} runtime  @param {number} callTimeoutMs */
  constructor(port, runtime, callTimeoutMs) {
    this.#port = port;
    this.#callTimeoutMs = callTimeoutMs;
    /** @type {Promise<ChannelEnd>} resolves once, when the channel ends */
    this.closed = new Promise((resolve) => this.#endListeners.add(resolve));
    this.#onMessage = (message) => this.#dispatch(message);
    this.#onDisconnect = () => {
      const error = runtime.lastError;  // read, so Chromium does not warn it went unchecked
      this.#finish((error && error.message) || 'the channel closed', false);
    };
    port.onMessage.addListener(this.#onMessage);
    port.onDisconnect.addListener(this.#onDisconnect);
  }

  /** @returns {boolean} whether messages can still be sent */
  get isOpen() {
    return this.#end === null;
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
  call(type, members = {}, timeoutMs = this.#callTimeoutMs) {
    let message;
    try {
      checkTimeout('timeoutMs', timeoutMs);
      message = buildMessage(type, members);
      message._callId = this.#nextCallId;
      checkEncodable(message);
      this.#throwIfEnded();
    } catch (error) {
      return Promise.reject(error);
    }
    const callId = this.#nextCallId++;
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.#pending.delete(callId);
        reject(new HelperError(`${type} (call ${callId}): no reply within ${timeoutMs} ms`, 'TIMEOUT'));
      }, timeoutMs);
      this.#pending.set(callId, { resolve, reject, timer, type });
      try {
        this.#port.postMessage(message);
      } catch (error) {
        this.#settle(callId).reject(new HelperError(`${type} not sent: ${textOf(error)}`, 'CHANNEL_CLOSED'));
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
    this.#throwIfEnded();
    try {
      this.#port.postMessage(message);
    } catch (error) {
      throw new HelperError(`${type} not sent: ${textOf(error)}`, 'CHANNEL_CLOSED');
    }
  }

  /**
   * Calls `listener` for each tab notification of that tab and type; null for
   * either means any. Returns a function that removes the listener.
   * @param {number|null} hostWindowId
   * @param {string|null} type  one of NOTIFICATION_TYPES, or null
   * @param {NotificationListener} listener
   * @returns {() => void}
   */
  onNotification(hostWindowId, type, listener) {
    const entry = { hostWindowId, type, listener };
    this.#notificationListeners.add(entry);
    return () => { this.#notificationListeners.delete(entry); };
  }

  /**
   * Calls `listener` for every message from the host, replies included.
   * @param {(message: Message) => void} listener
   * @returns {() => void} removes the listener
   */
  onMessage(listener) {
    this.#messageListeners.add(listener);
    return () => { this.#messageListeners.delete(listener); };
  }

  /**
   * Calls `listener` once when the channel ends (at once if it has ended).
   * @param {(end: ChannelEnd) => void} listener
   * @returns {() => void} removes the listener
   */
  onClose(listener) {
    if (this.#end) {
      listener(this.#end);
    } else {
      this.#endListeners.add(listener);
    }
    return () => { this.#endListeners.delete(listener); };
  }

  /** Ends the channel: the host exits; pending calls are rejected. */
  close() {
    if (this.#end) return;
    try {
      this.#port.disconnect();
    } finally {
      this.#finish('closed by the extension', true);
    }
  }

  #throwIfEnded() {
    if (this.#end) throw new HelperError(`the channel has ended: ${this.#end.reason}`, 'CHANNEL_CLOSED', this.#end);
  }

  /** @param {number} callId  @returns {PendingCall} only for a pending call */
  #settle(callId) {
    const entry = /** @type {PendingCall} */ (this.#pending.get(callId));
    this.#pending.delete(callId);
    clearTimeout(entry.timer);
    return entry;
  }

  /** @param {unknown} message */
  #dispatch(message) {
    if (!isPlainObject(message)) return;
    const callId = message._responseId;
    if (typeof callId === 'number' && this.#pending.has(callId)) {
      const entry = this.#settle(callId);
      if (message.type === 'DEBUG_LOG') {
        entry.reject(new HelperError(`${entry.type} (call ${callId}): ${message.text}`, 'HOST_REPORT', message));
      } else {
        entry.resolve(message);
      }
    }
    for (const listener of [...this.#messageListeners]) callListener(listener, message);
    if (!NOTIFICATION_TYPES.includes(message.type)) return;
    for (const entry of [...this.#notificationListeners]) {
      if ((entry.hostWindowId === null || entry.hostWindowId === message.hostWindowId) &&
          (entry.type === null || entry.type === message.type)) {
        callListener(entry.listener, message);
      }
    }
  }

  /** @param {string} reason  @param {boolean} byExtension */
  #finish(reason, byExtension) {
    if (this.#end) return;
    const end = { reason, byExtension };
    this.#end = end;
    this.#port.onMessage.removeListener(this.#onMessage);
    this.#port.onDisconnect.removeListener(this.#onDisconnect);
    for (const callId of [...this.#pending.keys()]) {
      const entry = this.#settle(callId);
      entry.reject(new HelperError(`${entry.type} (call ${callId}): the channel ended: ${reason}`, 'CHANNEL_CLOSED',
        end));
    }
    for (const listener of [...this.#endListeners]) callListener(listener, end);
    this.#endListeners.clear();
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
  /** @type {Runtime} */
  const runtime = options.runtime || /** @type {any} */ (globalThis).chrome.runtime;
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
    /** @type {HelperChannel} */
    let channel;
    try {
      channel = new HelperChannel(runtime.connectNative(hostName), runtime, callTimeoutMs);
    } catch (error) {
      reject(new HelperError(`cannot start ${hostName}: ${textOf(error)}`, 'CONNECT_FAILED'));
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
    /** @param {ChannelEnd} end */
    const onEnd = (end) => {
      if (!end.byExtension) {
        stopWaiting();
        reject(new HelperError(`${hostName}: ${end.reason}`, 'CONNECT_FAILED', end));
      }
    };
    const removeEnd = channel.onClose(onEnd);
    function stopWaiting() {
      clearTimeout(timer);
      removeReady();
      removeEnd();
    }
  });
}
