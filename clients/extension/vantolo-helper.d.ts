/** The host name under which the helper registers itself with Chrome. */
export declare const HOST_NAME = "com.vantolo.helper.peruser";
/** Messages the host sends on its own for a tab, each with "hostWindowId". */
export declare const NOTIFICATION_TYPES: readonly string[];
/** Chrome does not pass a message of more bytes to a host. */
export declare const MAX_MESSAGE_BYTES: number;
/**
 * The longest time-out accepted, in ms (about 24.8 days): a timer cannot
 * hold more and would fire at once.
 */
export declare const MAX_TIMEOUT_MS: number;
export type Message = Record<string, any>;
export type ConnectOptions = {
    /**
     * default HOST_NAME
     */
    hostName?: string;
    /**
     * how long to wait for "READY" (default 20000, at most MAX_TIMEOUT_MS)
     */
    readyTimeoutMs?: number;
    /**
     * default time-out of `call` (default 10000, at most MAX_TIMEOUT_MS)
     */
    callTimeoutMs?: number;
    /**
     * default chrome.runtime
     */
    runtime?: Runtime;
};
export type Runtime = {
    connectNative: (hostName: string) => Port;
    lastError?: {
        message?: string;
    };
};
export type Port = {
    postMessage: (message: any) => void;
    disconnect: () => void;
    onMessage: PortEvent<(message: any) => void>;
    onDisconnect: PortEvent<() => void>;
};
export type ChannelEnd = {
    /**
     * Chromium's reason ("Native host has exited.", ...) or ours
     */
    reason: string;
    /**
     * true when `close()` ended it
     */
    byExtension: boolean;
};
export type NotificationListener = (message: Message) => void;
export type PortEvent<F extends Function> = {
    addListener: (listener: F) => void;
    removeListener: (listener: F) => void;
};
export type PendingCall = {
    resolve: (message: Message) => void;
    reject: (error: HelperError) => void;
    timer: ReturnType<typeof setTimeout>;
    type: string;
};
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
export declare class HelperError extends Error {
    code: string;
    detail: any;
    /**
     * @param {string} message
     * @param {string} code
     * @param {any} [detail]  the reply, or the channel's end
     */
    constructor(message: string, code: string, detail?: any);
}
/**
 * Throws HelperError "NOT_ENCODABLE" unless `message` goes through JSON
 * unchanged and within Chrome's size limit.
 * @param {any} message
 */
export declare function checkEncodable(message: any): void;
/** One open channel to the helper. Made by `connect`. */
export declare class HelperChannel {
    #private;
    /** @type {Promise<ChannelEnd>} resolves once, when the channel ends */
    closed: Promise<ChannelEnd>;
    /** @param {Port} port  @param {Runtime} runtime  @param {number} callTimeoutMs */
    constructor(port: Port, runtime: Runtime, callTimeoutMs: number);
    /** @returns {boolean} whether messages can still be sent */
    get isOpen(): boolean;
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
    call(type: string, members?: Record<string, any>, timeoutMs?: number): Promise<Message>;
    /**
     * Sends {type, ...members} without "_callId", for commands that never reply
     * ("OPTIONS", "RESIZE", "NAVIGATE", ...). Throws HelperError when the message
     * cannot be encoded or the channel has ended.
     * @param {string} type
     * @param {Object<string, any>} [members]
     */
    send(type: string, members?: Record<string, any>): void;
    /**
     * Calls `listener` for each tab notification of that tab and type; null for
     * either means any. Returns a function that removes the listener.
     * @param {number|null} hostWindowId
     * @param {string|null} type  one of NOTIFICATION_TYPES, or null
     * @param {NotificationListener} listener
     * @returns {() => void}
     */
    onNotification(hostWindowId: number | null, type: string | null, listener: NotificationListener): () => void;
    /**
     * Calls `listener` for every message from the host, replies included.
     * @param {(message: Message) => void} listener
     * @returns {() => void} removes the listener
     */
    onMessage(listener: (message: Message) => void): () => void;
    /**
     * Calls `listener` once when the channel ends (at once if it has ended).
     * @param {(end: ChannelEnd) => void} listener
     * @returns {() => void} removes the listener
     */
    onClose(listener: (end: ChannelEnd) => void): () => void;
    /** Ends the channel: the host exits; pending calls are rejected. */
    close(): void;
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
export declare function connect(options?: ConnectOptions): Promise<HelperChannel>;
