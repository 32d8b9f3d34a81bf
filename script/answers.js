/* ----------------------------------------------------------------------------------------
 * Answers on the console, errors, identifiers
 * ---------------------------------------------------------------------------------------- */

/**
 * Answer names: the host's header names without their "Th_" prefix (matched without regard to
 * letter case). The payload shapes are those of the simulator's own script.
 * @enum {string}
 */
const ANSWER = Object.freeze({
    allContacts: "getAllContacts",
    allChats: "getAllChats",
    unreadMessages: "getUnreadMessages",
    unreadMessagesFromMe: "getUnreadMessagesFromMe",
    groupContacts: "GetAllGroupContacts",
    batteryLevel: "GetBatteryLevel",
    myNumber: "GetMyNumber",
    connectionChange: "OnChangeConnect",
    delivered: "getIsDelivered",
    checkIsValidNumber: "GetCheckIsValidNumber",
    checkIsConnected: "GetCheckIsConnected",
    profilePicThumb: "GetProfilePicThumb",
    allGroups: "getAllGroups",
    groupAdmins: "getAllGroupAdmins",
    statusMessage: "GetStatusMessage",
    groupInviteLink: "GetGroupInviteLink",
    me: "getMe",
    newCheckIsValidNumber: "NewCheckIsValidNumber",
    incomingCall: "GetIncomingCall",
    sendConfirmation: "SendConfirmation",
    sentMessageCheck: "SentMessageCheck",
    scriptError: "ScriptError",
});

/** The error text of a send confirmation that makes the host treat the send as "maybe sent". */
const SEND_UNCONFIRMED = "timeout";

/** Suffix of a chat identifier of a single person. */
const CONTACT_SUFFIX = "@c.us";

/** Suffix of a chat identifier of a group. */
const GROUP_SUFFIX = "@g.us";

/**
 * Writes one answer line to the console: the envelope with the payload text as its result.
 * This is the one place where answers leave the page; the host's command scripts call it too.
 * @param {string} name  the answer name (see ANSWER)
 * @param {string} text  the payload, already a JSON text
 */
function SetConsoleMessage(name, text) {
    console.log(JSON.stringify({ name: String(name), result: String(text) }));
}

/**
 * Serialises a payload (usually {result: ...}) and writes it as the answer of the given name.
 * @param {string} name
 * @param {*} payload  any JSON-serialisable value
 */
function answer(name, payload) {
    SetConsoleMessage(name, JSON.stringify(payload));
}

/**
 * Writes an answer whose envelope "result" is the object itself (send confirmations, sent
 * checks and errors).
 * @param {string} name
 * @param {Object} result
 */
function answerObject(name, result) {
    console.log(JSON.stringify({ name: String(name), result: result }));
}

/**
 * Writes a plain text line: the host logs it and never decodes it (answers start with '{"').
 * @param {string} text
 */
function note(text) {
    console.log("WAPI: " + text);
}

/**
 * Describes an error for a message: its message when it has one, else its text.
 * @param {*} error
 * @returns {string}
 */
function describe(error) {
    if (error && typeof error.message === "string" && error.message) {
        return error.message;
    }
    if (typeof error === "string") {
        return error;
    }
    try {
        return JSON.stringify(error) || String(error);
    } catch (ignored) {
        return String(error);
    }
}

/**
 * Reports to the host what this page cannot do (a feature the service dropped, a library
 * function missing): a plain line for the log and the answer "ScriptError", which the engine
 * passes on to the application as an error.
 *
 * Answer "ScriptError": {"command":"<WAPI function>","id":"<chat or group, may be empty>",
 * "error":"<reason>"} as the envelope's result.
 *
 * @param {string} command  the WAPI function's name
 * @param {*}      id       the chat or group the command was about ("" when none)
 * @param {*}      error    an Error or a reason
 */
function reportError(command, id, error) {
    const reason = describe(error);
    note(command + " failed: " + reason);
    answerObject(ANSWER.scriptError, { command: String(command), id: textOf(id), error: reason });
}

/**
 * A value as a trimmed text; undefined and null give "".
 * @param {*} value
 * @returns {string}
 */
function textOf(value) {
    return value === undefined || value === null ? "" : String(value).trim();
}

/**
 * A value as a text, unchanged; undefined and null give "". Message texts go to the service
 * exactly as the host wrote them.
 * @param {*} value
 * @returns {string}
 */
function rawText(value) {
    return value === undefined || value === null ? "" : String(value);
}

/**
 * The chat identifier for a text: kept when it already names a chat ("...@c.us", "...@g.us"),
 * otherwise its digits followed by "@c.us".
 * @param {*} value  a number, a text with a number, or an identifier
 * @returns {string} the identifier, or "" when the text has no digits
 */
function chatId(value) {
    const text = textOf(value);
    if (text.indexOf("@") >= 0) {
        return text;
    }
    const digits = text.replace(/\D/g, "");
    return digits ? digits + CONTACT_SUFFIX : "";
}

/**
 * The group identifier for a text: kept when it names a chat, otherwise followed by "@g.us".
 * @param {*} value
 * @returns {string}
 */
function groupId(value) {
    const text = textOf(value);
    if (!text || text.indexOf("@") >= 0) {
        return text;
    }
    return text + GROUP_SUFFIX;
}

/**
 * Like chatId, but refuses a value without an identifier.
 * @param {*} value
 * @returns {string}
 * @throws {Error} when the value holds no identifier
 */
function requiredChatId(value) {
    const id = chatId(value);
    if (!id) {
        throw new Error("no chat given");
    }
    return id;
}

/**
 * Like groupId, but refuses an empty value.
 * @param {*} value
 * @returns {string}
 * @throws {Error}
 */
function requiredGroupId(value) {
    const id = groupId(value);
    if (!id) {
        throw new Error("no group given");
    }
    return id;
}

/**
 * The text of an identifier as the library gives it: a Wid or a message key (both carry
 * `_serialized`), or already a text.
 * @param {*} value
 * @returns {string} "" when there is none
 */
function idText(value) {
    if (value === undefined || value === null) {
        return "";
    }
    if (typeof value === "string") {
        return value;
    }
    if (typeof value._serialized === "string") {
        return value._serialized;
    }
    if (typeof value.toString === "function" && value.toString !== Object.prototype.toString) {
        return String(value.toString());
    }
    return "";
}

/**
 * Whether a message key names a message this account sent. Serialised keys start with
 * "true_" for own messages.
 * @param {*} key  a message key or its text
 * @returns {boolean}
 */
function keyFromMe(key) {
    if (key && typeof key === "object" && typeof key.fromMe === "boolean") {
        return key.fromMe;
    }
    return idText(key).startsWith("true_");
}

/**
 * The user part of an identifier ("5511...@c.us" gives "5511...").
 * @param {string} id
 * @returns {string}
 */
function userOf(id) {
    return String(id || "").split("@")[0];
}

/**
 * Whether an identifier names a group.
 * @param {string} id
 * @returns {boolean}
 */
function isGroupId(id) {
    return String(id || "").endsWith(GROUP_SUFFIX);
}

/**
 * The participants of a group command: one identifier or number, or several separated by
 * commas.
 * @param {*} value
 * @returns {Array<string>} the chat identifiers, none empty
 * @throws {Error} when there is none
 */
function participantIds(value) {
    const ids = textOf(value)
        .split(",")
        .map(chatId)
        .filter(function (id) {
            return id !== "";
        });
    if (ids.length === 0) {
        throw new Error("no participant given");
    }
    return ids;
}

/**
 * Reads a flag as the command scripts pass it: true, "true" and "True" count as set.
 * @param {*} value
 * @param {boolean} fallback  the value when the flag is missing
 * @returns {boolean}
 */
function flag(value, fallback) {
    if (value === undefined || value === null || value === "") {
        return fallback;
    }
    if (typeof value === "string") {
        return value.trim().toLowerCase() === "true";
    }
    return Boolean(value);
}

/**
 * Reads a coordinate given as a number or as a text with a decimal point.
 * @param {*} value
 * @returns {number|undefined}
 */
function coordinate(value) {
    const number = typeof value === "number" ? value : parseFloat(String(value));
    return Number.isFinite(number) ? number : undefined;
}

/**
 * A number from the page, or a fallback when it is none.
 * @param {*} value
 * @param {number} fallback
 * @returns {number}
 */
function numberOr(value, fallback) {
    const number = Number(value);
    return value !== null && value !== "" && Number.isFinite(number) ? number : fallback;
}

/**
 * A text from the page, or undefined when it is none (so compact leaves it out).
 * @param {*} value
 * @returns {string|undefined}
 */
function optionalText(value) {
    return typeof value === "string" && value !== "" ? value : undefined;
}

/**
 * Copies an object leaving out every member whose value is undefined.
 * @param {Object} object
 * @returns {Object}
 */
function compact(object) {
    const result = {};
    Object.keys(object).forEach(function (key) {
        if (object[key] !== undefined) {
            result[key] = object[key];
        }
    });
    return result;
}

/**
 * Settles like the promise, or rejects with the message SEND_UNCONFIRMED when it has not
 * settled within the time.
 * @param {Promise} promise
 * @param {number} milliseconds
 * @returns {Promise}
 */
function withDeadline(promise, milliseconds) {
    let timer = 0;
    const deadline = new Promise(function (resolve, reject) {
        timer = setTimeout(function () {
            reject(new Error(SEND_UNCONFIRMED));
        }, milliseconds);
    });
    return Promise.race([promise, deadline]).finally(function () {
        clearTimeout(timer);
    });
}
