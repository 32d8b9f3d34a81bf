/* ----------------------------------------------------------------------------------------
 * Reading from the page, and the monitor
 * ---------------------------------------------------------------------------------------- */

/** Most message identifiers kept per remembered set; the oldest are forgotten first. */
const REMEMBERED_LIMIT = 5000;

/** Monitor interval used when startMonitor receives no usable number, in seconds. */
const DEFAULT_MONITOR_SECONDS = 10;

/** Shortest monitor interval accepted, in seconds; shorter requests are raised to it. */
const MIN_MONITOR_SECONDS = 1;

/**
 * Adds an identifier to a set that keeps at most REMEMBERED_LIMIT of them.
 * @param {Set<string>} set
 * @param {string} id
 */
function remember(set, id) {
    set.add(id);
    if (set.size > REMEMBERED_LIMIT) {
        set.delete(set.values().next().value);
    }
}

/** Messages this page sent (so that they never come back as sent from elsewhere). */
const sentHere = new Set();

/** Own messages the service reported as delivered to the recipient's phone. */
const delivered = new Set();

/**
 * The account's own identifier.
 * @returns {string}
 * @throws {Error} when the page is not logged in
 */
function myId() {
    const id = idText(library().conn.getMyUserId());
    if (!id) {
        throw new Error("the page is not logged in");
    }
    return id;
}

/**
 * Whether the page is logged in and the service reachable. The library's checks throw while
 * it is not loaded; that counts as not connected.
 * @returns {boolean}
 */
function connectedNow() {
    try {
        const conn = library().conn;
        return Boolean(conn.isAuthenticated() && conn.isOnline());
    } catch (error) {
        return false;
    }
}

/**
 * The messages of a chat, or none when the page cannot read them (noted, so that one broken
 * chat does not spoil a whole list).
 * @param {string} id
 * @param {Object} options  the library's options ({count}, {count, onlyUnread})
 * @returns {Promise<Array<Object>>}
 */
async function messagesOf(id, options) {
    try {
        const messages = await library().chat.getMessages(id, options);
        return Array.isArray(messages) ? messages : [];
    } catch (error) {
        note("messages of " + id + " not read: " + describe(error));
        return [];
    }
}

/**
 * The chats with unread incoming messages, each with those messages, in answer shape. Own
 * messages are never listed, so a receiver never takes its own sends for incoming ones.
 *
 * @param {boolean} withMe       also list the chat with the own number
 * @param {boolean} withNotices  keep system notices
 * @param {function(Object): boolean} accept  a further filter per message
 * @returns {Promise<Array<Object>>}
 */
async function unreadChats(withMe, withNotices, accept) {
    const me = myId();
    const chats = await library().chat.list({ onlyWithUnreadMessage: true });
    const result = [];
    for (const chat of chats) {
        const id = idText(chat.id);
        if (!id || (!withMe && id === me)) {
            continue;
        }
        const unread = (await messagesOf(id, { count: -1, onlyUnread: true })).filter(function (message) {
            if (keyFromMe(message.id)) {
                return false;
            }
            return (withNotices || NOTIFICATION_TYPES.indexOf(message.type) < 0) && accept(message);
        });
        if (unread.length > 0) {
            result.push(chatShape(chat, unread, me));
        }
    }
    return result;
}

/**
 * Remembers the own messages that the service reports as delivered ("chat.msg_ack_change",
 * ack 2 received, 3 read, 4 played).
 * @param {Object} change  {ack, chat, ids}
 */
function onAckChange(change) {
    if (!change || numberOr(change.ack, 0) < 2 || !Array.isArray(change.ids)) {
        return;
    }
    change.ids.forEach(function (key) {
        if (keyFromMe(key)) {
            remember(delivered, idText(key));
        }
    });
}

/**
 * State of the monitor: its timer, whether a tick runs, the connection state last reported
 * (the script is injected into a logged-in page, so it starts true), the incoming messages
 * reported already, the own messages sent from elsewhere waiting for the next tick, and the
 * event listeners it subscribed.
 */
const monitor = {
    timer: 0,
    seconds: 0,
    busy: false,
    reportedConnected: true,
    reported: new Set(),
    fromElsewhere: [],
    listeners: [],
};

/**
 * Reports a change of the connection state, once per change.
 * @param {boolean} connected
 */
function reportConnection(connected) {
    if (connected === monitor.reportedConnected) {
        return;
    }
    monitor.reportedConnected = connected;
    answer(ANSWER.connectionChange, { result: connected });
}

/**
 * Writes the own messages sent from elsewhere (another device of the account) since the last
 * tick, grouped by chat, as "getUnreadMessagesFromMe". Messages this page sent are left out;
 * they are known by then, as a send completes well within a tick.
 * @param {string} me
 */
function reportMessagesFromElsewhere(me) {
    const pending = monitor.fromElsewhere.splice(0).filter(function (message) {
        return !sentHere.has(idText(message.id));
    });
    if (pending.length === 0) {
        return;
    }
    const byChat = new Map();
    pending.forEach(function (message) {
        const id = messageChatId(message);
        if (!byChat.has(id)) {
            byChat.set(id, []);
        }
        byChat.get(id).push(message);
    });
    const chats = [];
    byChat.forEach(function (messages, id) {
        chats.push(chatShape({ id: id }, messages, me));
    });
    answer(ANSWER.unreadMessagesFromMe, { result: chats });
}

/**
 * Takes the unread message not reported before; marks it reported.
 * @param {Object} message
 * @returns {boolean}
 */
function notReportedYet(message) {
    const id = idText(message.id);
    if (monitor.reported.has(id)) {
        return false;
    }
    remember(monitor.reported, id);
    return true;
}

/**
 * One monitor tick. Writes, in this order:
 *  1. a connection change, when the login or the service's connection was lost or came back
 *     ("OnChangeConnect");
 *  2. own messages sent from elsewhere ("getUnreadMessagesFromMe"), when there are any;
 *  3. the unread incoming messages not reported before ("getUnreadMessages"), or the exact
 *     empty form {"result":[]} when there are none.
 * Incoming calls are written when they ring (see startMonitor). A tick while the page is not
 * loaded writes nothing; one that finds the page logged out reports only the lost connection.
 * Ticks never overlap: one that is due while another runs is skipped.
 * @returns {Promise<void>}
 */
async function monitorTick() {
    if (monitor.busy || !window.WPP || !window.WPP.isReady) {
        return;
    }
    monitor.busy = true;
    try {
        const connected = connectedNow();
        reportConnection(connected);
        if (!connected || !pageReady()) {
            return;
        }
        reportMessagesFromElsewhere(myId());
        answer(ANSWER.unreadMessages, { result: await unreadChats(false, true, notReportedYet) });
    } catch (error) {
        note("monitor: " + describe(error));
    } finally {
        monitor.busy = false;
    }
}

/**
 * The monitor's event listeners, by event name.
 * @returns {Object<string, Function>}
 */
function monitorListeners() {
    return {
        "conn.logout": function () {
            reportConnection(false);
        },
        "conn.online": function (online) {
            reportConnection(Boolean(online) && connectedNow());
        },
        "conn.main_ready": function () {
            reportConnection(connectedNow());
        },
        "call.incoming_call": function (call) {
            const caller = call ? idText(call.sender) || idText(call.peerJid) : "";
            answer(ANSWER.incomingCall, { result: caller });
        },
        "chat.new_message": function (message) {
            if (message && keyFromMe(message.id)) {
                monitor.fromElsewhere.push(message);
            }
        },
    };
}

/**
 * Starts the monitor, replacing one that runs already: subscribes its listeners, runs the
 * first tick at once, then one every intervalSeconds seconds.
 *
 * The host calls it as `startMonitor(intervalSeconds=10)`.
 *
 * @param {number|string} intervalSeconds  seconds between ticks; texts are read as numbers;
 *                                         missing or unusable values give 10, values below 1
 *                                         give 1
 */
function startMonitor(intervalSeconds) {
    stopMonitor();
    let seconds = Number(intervalSeconds);
    if (!Number.isFinite(seconds) || seconds <= 0) {
        seconds = DEFAULT_MONITOR_SECONDS;
    }
    seconds = Math.max(MIN_MONITOR_SECONDS, seconds);
    monitor.seconds = seconds;
    try {
        const lib = library();
        const listeners = monitorListeners();
        Object.keys(listeners).forEach(function (name) {
            lib.on(name, listeners[name]);
            monitor.listeners.push([name, listeners[name]]);
        });
    } catch (error) {
        note("monitor: " + describe(error));
    }
    monitor.timer = setInterval(monitorTick, seconds * 1000);
    monitorTick();
}

/**
 * Stops the monitor and unsubscribes its listeners. Calling it when no monitor runs does
 * nothing.
 */
function stopMonitor() {
    if (monitor.timer) {
        clearInterval(monitor.timer);
    }
    monitor.timer = 0;
    monitor.seconds = 0;
    monitor.listeners.splice(0).forEach(function (entry) {
        try {
            library().off(entry[0], entry[1]);
        } catch (error) {
            note("monitor: " + describe(error));
        }
    });
}
