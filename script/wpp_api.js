/* ----------------------------------------------------------------------------------------
 * The in-page library: which of its functions we call, and when it is ready
 *
 * This file and the others of script/ are the body of one function: the build wraps them in
 * a single strict function expression, so nothing but the installed globals leaks into the
 * page and a second injection never collides with the first one's names.
 * ---------------------------------------------------------------------------------------- */

/**
 * Every function of `window.WPP` the adapter calls, as paths below `window.WPP`. A refreshed
 * library that renamed or dropped one of them fails the contract test, and the adapter reports
 * it on the page (see checkLibrary). script/wpp-api.md describes arguments and results.
 */
const WPP_FUNCTIONS = Object.freeze([
    "on",
    "off",
    "loader.onReady",
    "conn.isAuthenticated",
    "conn.isMainReady",
    "conn.isOnline",
    "conn.getMyUserId",
    "chat.sendTextMessage",
    "chat.sendFileMessage",
    "chat.sendLocationMessage",
    "chat.sendVCardContactMessage",
    "chat.sendCreatePollMessage",
    "chat.list",
    "chat.getMessages",
    "chat.markIsRead",
    "chat.delete",
    "chat.clear",
    "contact.list",
    "contact.queryWidExists",
    "contact.getStatus",
    "group.getAllGroups",
    "group.create",
    "group.addParticipants",
    "group.removeParticipants",
    "group.promoteParticipants",
    "group.demoteParticipants",
    "group.getParticipants",
    "group.leave",
    "group.join",
    "group.getInviteCode",
    "group.revokeInviteCode",
    "profile.getMyProfileName",
    "profile.getMyStatus",
    "profile.setMyProfileName",
    "profile.setMyStatus",
]);

/** How long a call waits for the page to become ready, in milliseconds. */
const READY_TIMEOUT_MS = 60000;

/**
 * The member of `window.WPP` at a dotted path, or undefined.
 * @param {string} path  for example "chat.sendTextMessage"
 * @returns {*}
 */
function libraryMember(path) {
    return path.split(".").reduce(function (object, key) {
        return object === undefined || object === null ? undefined : object[key];
    }, window.WPP);
}

/**
 * The functions of WPP_FUNCTIONS that this page's `window.WPP` lacks.
 * @returns {Array<string>}
 */
function missingWppFunctions() {
    return WPP_FUNCTIONS.filter(function (path) {
        return typeof libraryMember(path) !== "function";
    });
}

/**
 * The library, or an error saying it is not there.
 * @returns {Object} window.WPP
 * @throws {Error} when the page has no library
 */
function library() {
    if (!window.WPP) {
        throw new Error("the in-page library is not loaded");
    }
    return window.WPP;
}

/**
 * Whether the library found the page's modules and the chat interface is logged in and loaded.
 * The library's checks throw while its modules are missing; that counts as not ready.
 * @returns {boolean}
 */
function pageReady() {
    try {
        return Boolean(window.WPP && window.WPP.isReady && window.WPP.conn.isMainReady());
    } catch (error) {
        return false;
    }
}

/** The wait for readiness that calls share while the page is not ready yet. */
let readiness = null;

/** How often a waiting call looks at the page again, in milliseconds. */
const READY_POLL_MS = 1000;

/**
 * Resolves once the page is ready (at once when it is); rejects after READY_TIMEOUT_MS or when
 * the page has no library. Waits on the library's own signals (its loader becoming ready, the
 * chat interface's "main ready" event) and looks again every second besides: the loader's
 * signal is given only once, to those listening at that moment.
 * @returns {Promise<void>}
 */
function whenReady() {
    if (pageReady()) {
        return Promise.resolve();
    }
    if (!readiness) {
        readiness = new Promise(function (resolve, reject) {
            const lib = library();
            let deadline = 0;
            let poll = 0;
            const stop = function () {
                clearTimeout(deadline);
                clearInterval(poll);
                lib.off("conn.main_ready", settle);
            };
            const settle = function () {
                if (pageReady()) {
                    stop();
                    resolve();
                }
            };
            deadline = setTimeout(function () {
                stop();
                reject(new Error("the chat page did not become ready within " + READY_TIMEOUT_MS / 1000 + " s"));
            }, READY_TIMEOUT_MS);
            poll = setInterval(settle, READY_POLL_MS);
            lib.on("conn.main_ready", settle);
            lib.loader.onReady(settle);
        }).finally(function () {
            readiness = null;
        });
    }
    return readiness;
}
