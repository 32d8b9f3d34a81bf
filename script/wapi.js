/* ----------------------------------------------------------------------------------------
 * window.WAPI
 *
 * Every function waits until the page is ready and never throws into the command script that
 * called it. What the service does not offer any more is reported with the answer
 * "ScriptError" (see reportError), which the engine passes on to the application as an error;
 * other failures are logged lines (see command). Functions that change something write no
 * answer when they succeed, as the host expects none.
 * ---------------------------------------------------------------------------------------- */

/** How long a send waits for the service to take the message, in milliseconds. */
const SEND_CONFIRM_TIMEOUT_MS = 60000;

/** How many of a chat's last messages a chat list carries. */
const CHAT_MESSAGES_COUNT = 50;

/** How many of a chat's last messages are searched for a message sent before. */
const SENT_CHECK_COUNT = 100;

/** The head of a group's invitation address; the invitation code follows it. */
const INVITE_LINK_HEAD = "https://chat.whatsapp.com/";

/** The file types by name extension, for files given as bare Base64. */
const MIME_TYPES = Object.freeze({
    png: "image/png",
    jpg: "image/jpeg",
    jpeg: "image/jpeg",
    gif: "image/gif",
    webp: "image/webp",
    pdf: "application/pdf",
    txt: "text/plain",
    csv: "text/csv",
    doc: "application/msword",
    docx: "application/vnd.openxmlformats-officedocument.wordprocessingml.document",
    xls: "application/vnd.ms-excel",
    xlsx: "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
    zip: "application/zip",
    mp3: "audio/mpeg",
    ogg: "audio/ogg",
    mp4: "video/mp4",
});

const WAPI = {};

/**
 * Wraps a WAPI function body: waits for the page, runs the body, and turns a failure into a
 * plain line for the host's log instead of throwing. The host learns of it by the missing
 * answer (its own timeouts keep the affected notice pending), so a page problem is never
 * mistaken for a fact about a number or a chat. The wrapper resolves with the body's value,
 * or undefined after a failure.
 *
 * @param {string}   name  the function's name, for the line
 * @param {Function} body  an async function doing the work
 * @returns {Function}
 */
function command(name, body) {
    return function () {
        const args = arguments;
        return whenReady()
            .then(function () {
                return body.apply(null, args);
            })
            .catch(function (error) {
                note(name + " failed: " + describe(error));
                return undefined;
            });
    };
}

/**
 * A function for something the service no longer offers: it reports that and does nothing.
 * @param {string} name  the WAPI function's name
 * @param {string} what  what is not offered, for the message
 * @returns {Function}
 */
function notOffered(name, what) {
    return function (id) {
        reportError(name, id, what + " are not offered by the chat service any more");
        return Promise.resolve(undefined);
    };
}

/**
 * The identifier of a message the service took, from the library's send result.
 *
 * The send counts as taken when the service's result says "OK", or, without a result, when
 * the message reached the server (ack 1 or more). A result other than "OK" or a failed ack is
 * a refusal; anything else is unconfirmed: the message waits in the page and may still go out.
 *
 * @param {Object}  sent        {id, ack, sendMsgResult}
 * @param {boolean} mustBeTaken whether an unconfirmed send fails (with SEND_UNCONFIRMED)
 * @returns {Promise<string>} the message identifier
 * @throws {Error} a refusal, or SEND_UNCONFIRMED
 */
async function takenMessageId(sent, mustBeTaken) {
    if (!sent || typeof sent !== "object") {
        throw new Error(mustBeTaken ? SEND_UNCONFIRMED : "the page gave no result for the send");
    }
    const outcome = await sent.sendMsgResult;
    const result = outcome && typeof outcome === "object" ? outcome.messageSendResult : outcome;
    const ack = numberOr(sent.ack, 0);
    if (result !== undefined && result !== null && String(result) !== "OK") {
        throw new Error("the service refused the message: " + String(result));
    }
    if (ack < 0) {
        throw new Error("the service refused the message (ack " + ack + ")");
    }
    if (mustBeTaken && (result === undefined || result === null) && ack < 1) {
        throw new Error(SEND_UNCONFIRMED);
    }
    const id = idText(sent.id);
    remember(sentHere, id);
    if (ack >= 2) {
        remember(delivered, id);
    }
    return id;
}

/**
 * Sends through one of the library's send functions; fails when the service refused.
 * @param {Promise<Object>} sending  the library's send call
 * @returns {Promise<string>} the message identifier
 */
async function sendChecked(sending) {
    return takenMessageId(await sending, false);
}

/* ---- sending ------------------------------------------------------------------------- */

/**
 * Sends a text message.
 *
 * Answer "SendConfirmation" as the envelope's result, once the service took the message:
 *     {"id":"<id as given>","messageId":"<the new message's id>","sent":true}
 * or, when it refused it:
 *     {"id":"<id as given>","messageId":"","sent":false,"error":"<reason>"}
 * When the service does not confirm within 60 s (or the page is not ready to send), the error
 * is "timeout": the message may still go out, and the host looks for it before any resend.
 *
 * @param {string} id    the chat identifier ("5511...@c.us" or a group's "...@g.us")
 * @param {string} text  the message
 * @returns {Promise<string|undefined>} the message identifier
 */
WAPI.sendMessageToID = function (id, text) {
    const given = id === undefined || id === null ? "" : String(id);
    const ready = whenReady().catch(function (error) {
        note("sendMessageToID: " + describe(error));
        throw new Error(SEND_UNCONFIRMED);
    });
    return ready
        .then(function () {
            const sending = library().chat.sendTextMessage(requiredChatId(id), rawText(text), {
                createChat: true,
                waitForAck: true,
            });
            return withDeadline(
                Promise.resolve(sending).then(function (sent) {
                    return takenMessageId(sent, true);
                }),
                SEND_CONFIRM_TIMEOUT_MS
            );
        })
        .then(
            function (messageId) {
                answerObject(ANSWER.sendConfirmation, { id: given, messageId: messageId, sent: true });
                return messageId;
            },
            function (error) {
                note("sendMessageToID failed: " + describe(error));
                answerObject(ANSWER.sendConfirmation, {
                    id: given,
                    messageId: "",
                    sent: false,
                    error: describe(error),
                });
                return undefined;
            }
        );
};

/**
 * Whether a message with this text went from this account to the chat at or after a time.
 *
 * Answer "SentMessageCheck" as the envelope's result:
 *     {"id":"<chat>","since":<seconds>,"found":true|false,"messageId":"<id or empty>",
 *      "messageIds":["<id>", ...]}
 * messageIds lists every such message, oldest first (messageId is the first of them): the same
 * text may have gone out for several notices, and the host tells whose each one is.
 * Only a definite look answers: a chat that does not exist answers found:false, while a chat
 * whose messages cannot be read answers nothing but the error (the host then keeps the notice
 * pending rather than risk sending it twice).
 *
 * @param {string} id     the chat identifier
 * @param {string} text   the message text, as it was sent
 * @param {number} since  unix seconds
 * @returns {Promise<Object|undefined>}
 */
WAPI.checkSentMessage = command("checkSentMessage", async function (id, text, since) {
    const wanted = requiredChatId(id);
    const from = Math.floor(Number(since)) || 0;
    const body = textOf(text);
    let messages = [];
    try {
        messages = await library().chat.getMessages(wanted, { count: SENT_CHECK_COUNT });
    } catch (error) {
        const chats = await library().chat.list();
        const known = chats.some(function (chat) {
            return idText(chat.id) === wanted;
        });
        if (known) {
            throw error;
        }
    }
    const ids = (Array.isArray(messages) ? messages : [])
        .filter(function (message) {
            return keyFromMe(message.id) && numberOr(message.t, 0) >= from && textOf(message.body) === body;
        })
        .map(function (message) {
            return idText(message.id);
        });
    const result = { id: wanted, since: from, found: ids.length > 0, messageId: ids[0] || "", messageIds: ids };
    answerObject(ANSWER.sentMessageCheck, result);
    return result;
});

/**
 * The file as a data address: kept when it is one, else the Base64 with the type that the
 * file name's extension gives.
 * @param {string} base64
 * @param {string} filename
 * @returns {string}
 */
function fileDataAddress(base64, filename) {
    const data = textOf(base64);
    if (data.startsWith("data:")) {
        return data;
    }
    const extension = textOf(filename).split(".").pop().toLowerCase();
    const type = MIME_TYPES[extension] || "application/octet-stream";
    return "data:" + type + ";base64," + data;
}

/**
 * Sends a file (picture, document, audio, video). No answer line on success.
 * @param {string} base64    the file as Base64, with or without a data-address head
 * @param {string} id        the chat identifier
 * @param {string} filename  the file's name shown to the recipient
 * @param {string} caption   the text under the file (may be empty)
 * @returns {Promise<string|undefined>} the message identifier
 */
WAPI.sendImage = command(
    "sendImage",
    function (base64, id, filename, caption) {
        if (!textOf(base64)) {
            throw new Error("no file given");
        }
        return sendChecked(
            library().chat.sendFileMessage(requiredChatId(id), fileDataAddress(base64, filename), compact({
                type: "auto-detect",
                filename: optionalText(textOf(filename)),
                caption: optionalText(textOf(caption)),
                createChat: true,
            }))
        );
    }
);

/** Reply buttons: no longer offered by the service; reported as an error. */
WAPI.sendButtons = notOffered("sendButtons", "reply buttons");

/** Option lists behind a button: no longer offered by the service; reported as an error. */
WAPI.sendOptions = notOffered("sendOptions", "option lists");

/**
 * Sends a contact card. No answer line on success.
 * @param {string} to         the chat that receives the card
 * @param {string} contactId  the contact the card describes
 * @returns {Promise<string|undefined>}
 */
WAPI.sendContact = command("sendContact", function (to, contactId) {
    return sendChecked(library().chat.sendVCardContactMessage(requiredChatId(to), requiredChatId(contactId)));
});

/**
 * Sends a text with a link whose preview the recipient sees. The link is added below the
 * text unless the text holds it already. No answer line on success.
 * @param {string} id    the chat identifier
 * @param {string} link  the address to preview
 * @param {string} text  the message text
 * @returns {Promise<string|undefined>}
 */
WAPI.sendLinkWithAutoPreview = command("sendLinkWithAutoPreview", function (id, link, text) {
    const address = textOf(link);
    const body = textOf(text);
    let content = body;
    if (address && body.indexOf(address) < 0) {
        content = body ? body + "\n" + address : address;
    }
    if (!content) {
        throw new Error("no text or link given");
    }
    return sendChecked(library().chat.sendTextMessage(requiredChatId(id), content, { createChat: true, linkPreview: true }));
});

/**
 * Sends a location. No answer line on success; a place without usable coordinates is refused.
 * @param {string} id     the chat identifier
 * @param {Object} place  {lat, lng, name, address}; lat and lng as numbers or texts
 * @returns {Promise<string|undefined>}
 */
WAPI.sendLocation = command("sendLocation", function (id, place) {
    const value = place && typeof place === "object" ? place : {};
    const lat = coordinate(value.lat);
    const lng = coordinate(value.lng);
    if (lat === undefined || lng === undefined) {
        throw new Error("a location needs lat and lng");
    }
    return sendChecked(
        library().chat.sendLocationMessage(requiredChatId(id), compact({
            lat: lat,
            lng: lng,
            name: optionalText(textOf(value.name)),
            address: optionalText(textOf(value.address)),
        }))
    );
});

/**
 * The choices of a poll as the caller built them: an array, or an object with an `options`
 * array; each choice a text or an object with `name` or `text`.
 * @param {*} survey
 * @returns {Array<string>}
 */
function pollChoices(survey) {
    let list = [];
    if (Array.isArray(survey)) {
        list = survey;
    } else if (survey && Array.isArray(survey.options)) {
        list = survey.options;
    }
    return list
        .map(function (choice) {
            if (choice && typeof choice === "object") {
                return textOf(choice.name || choice.text);
            }
            return textOf(choice);
        })
        .filter(function (choice) {
            return choice !== "";
        });
}

/**
 * Sends a poll. No answer line on success; fewer than two choices are refused.
 * @param {string} id     the chat that receives the poll (usually a group)
 * @param {string} title  the question
 * @param {*}      survey the choices (see pollChoices)
 * @returns {Promise<string|undefined>}
 */
WAPI.sendPool = command("sendPool", function (id, title, survey) {
    const choices = pollChoices(survey);
    if (choices.length < 2) {
        throw new Error("a poll needs at least two choices");
    }
    return sendChecked(library().chat.sendCreatePollMessage(requiredChatId(id), textOf(title), choices));
});

/* ---- lists ---------------------------------------------------------------------------- */

/**
 * The last lists answered, kept readable in the page (`window.Store.Chat.models`,
 * `window.Store.Contact.models`) for WAPI.getChat, WAPI.getContact and anyone looking at the
 * page's console. A second injection keeps the store it finds.
 */
if (!window.Store || !window.Store.Chat || !window.Store.Contact) {
    window.Store = { Chat: { models: [] }, Contact: { models: [] } };
}

/**
 * Answers the contact list.
 * Answer "getAllContacts": {"result":[contact, ...]} (see contactShape).
 * @returns {Promise<Array|undefined>}
 */
WAPI.getAllContacts = command(
    "getAllContacts",
    async function () {
        const me = myId();
        const contacts = (await library().contact.list())
            .map(function (contact) {
                return contactShape(contact, me);
            })
            .filter(function (contact) {
                return contact.id !== "";
            });
        window.Store.Contact.models = contacts;
        answer(ANSWER.allContacts, { result: contacts });
        return contacts;
    }
);

/**
 * Answers the identifiers of the groups the account is in.
 * Answer "getAllGroups": {"result":["120363...@g.us", ...]}.
 * @returns {Promise<Array|undefined>}
 */
WAPI.getAllGroups = command(
    "getAllGroups",
    async function () {
        const ids = (await library().group.getAllGroups())
            .map(function (chat) {
                return chat ? idText(chat.id) : "";
            })
            .filter(function (id) {
                return id !== "";
            });
        answer(ANSWER.allGroups, { result: ids });
        return ids;
    }
);

/**
 * Answers every chat with its last messages (up to CHAT_MESSAGES_COUNT each).
 * Answer "getAllChats": {"result":[chat, ...]} (see chatShape).
 * @returns {Promise<Array|undefined>}
 */
WAPI.getAllChats = command(
    "getAllChats",
    async function () {
        const me = myId();
        const chats = [];
        for (const chat of await library().chat.list()) {
            const id = idText(chat.id);
            if (id) {
                chats.push(chatShape(chat, await messagesOf(id, { count: CHAT_MESSAGES_COUNT }), me));
            }
        }
        window.Store.Chat.models = chats;
        answer(ANSWER.allChats, { result: chats });
        return chats;
    }
);

/**
 * Answers the chats that have unread incoming messages, each with those messages.
 *
 * The host calls it as
 * `getUnreadMessages(includeMe="True", includeNotifications="True", use_unread_count="True")`.
 * The service finds unread messages by each chat's unread counter, so both ways of the third
 * flag agree.
 *
 * @param {boolean|string} includeMe             also list the chat with the own number
 * @param {boolean|string} includeNotifications  keep system notices
 * Answer "getUnreadMessages": {"result":[chat, ...]}, or exactly {"result":[]}.
 * @returns {Promise<Array|undefined>}
 */
WAPI.getUnreadMessages = command(
    "getUnreadMessages",
    async function (includeMe, includeNotifications) {
        const chats = await unreadChats(flag(includeMe, false), flag(includeNotifications, true), function () {
            return true;
        });
        answer(ANSWER.unreadMessages, { result: chats });
        return chats;
    }
);

/**
 * The chat with the identifier as last answered by getAllChats, or undefined. Reads nothing
 * from the page and writes no answer.
 * @param {string} id
 * @returns {Object|undefined}
 */
WAPI.getChat = function (id) {
    const wanted = chatId(id);
    return window.Store.Chat.models.find(function (chat) {
        return chat.id === wanted;
    });
};

/**
 * The contact with the identifier as last answered by getAllContacts, or undefined.
 * @param {string} id
 * @returns {Object|undefined}
 */
WAPI.getContact = function (id) {
    const wanted = chatId(id);
    return window.Store.Contact.models.find(function (contact) {
        return contact.id === wanted;
    });
};

/* ---- connection, own number, delivery ------------------------------------------------ */

/** Whether the missing battery was reported already (once per injection is enough). */
let batteryReported = false;

/**
 * The service no longer reports the phone's battery: the first call reports that as an error,
 * later ones only note it, so a periodic battery check does not flood the application.
 * @returns {Promise<undefined>}
 */
WAPI.getBatteryLevel = function () {
    const reason = "the chat service no longer reports the phone's battery";
    if (batteryReported) {
        note("getBatteryLevel: " + reason);
    } else {
        batteryReported = true;
        reportError("getBatteryLevel", "", reason);
    }
    return Promise.resolve(undefined);
};

/**
 * Answers whether the page is logged in and the service reachable.
 * Answer "GetCheckIsConnected": {"result":true|false}.
 * @returns {Promise<boolean|undefined>}
 */
WAPI.isConnected = command(
    "isConnected",
    function () {
        const connected = connectedNow();
        answer(ANSWER.checkIsConnected, { result: connected });
        return connected;
    }
);

/**
 * Answers whether the page is still logged in, as a connection state: false tells the host
 * that the login was lost. Does not wait for the page: while the library is still loading
 * there is nothing to tell, and that is only noted.
 * Answer "OnChangeConnect": {"result":true|false}.
 * @returns {Promise<boolean|undefined>}
 */
WAPI.isLoggedIn = function () {
    if (!window.WPP || !window.WPP.isReady) {
        note("isLoggedIn: the chat page is still loading");
        return Promise.resolve(undefined);
    }
    let loggedIn = false;
    try {
        loggedIn = Boolean(window.WPP.conn.isAuthenticated());
    } catch (error) {
        note("isLoggedIn: " + describe(error));
    }
    monitor.reportedConnected = loggedIn;
    answer(ANSWER.connectionChange, { result: loggedIn });
    return Promise.resolve(loggedIn);
};

/**
 * Answers the own messages the service reported as delivered since this script was injected.
 * Answer "getIsDelivered": {"result":"id1,id2,..."} (one text, empty when none).
 * @returns {Promise<string|undefined>}
 */
WAPI.getDelivered = command(
    "getDelivered",
    function () {
        const text = Array.from(delivered).join(",");
        answer(ANSWER.delivered, { result: text });
        return text;
    }
);

/**
 * Answers the account's own chat identifier.
 * Answer "GetMyNumber": {"result":"5511987650000@c.us"}.
 * @returns {Promise<string|undefined>}
 */
const getMyNumber = command(
    "getMyNumber",
    function () {
        const me = myId();
        answer(ANSWER.myNumber, { result: me });
        return me;
    }
);

/* ---- numbers -------------------------------------------------------------------------- */

/**
 * Asks the service whether a number has an account.
 * @param {string} number
 * @returns {Promise<{id: string, valid: boolean}>} the identifier to send to (the service
 *          may know the account under a different form of the number) and whether it exists
 */
async function lookUpNumber(number) {
    const asked = requiredChatId(number);
    const found = await library().contact.queryWidExists(asked);
    const id = found ? idText(found.wid) : "";
    return { id: id || asked, valid: Boolean(found) };
}

/**
 * The older number check: returns a promise and writes nothing itself; the command script
 * writes {"result":true|false,"number":"5511...@c.us"} as "GetCheckIsValidNumber". When the
 * service cannot be asked the promise is rejected with the same shape (result false), so the
 * command's catch branch writes a decodable answer too.
 * @param {string} number
 * @returns {Promise<{result: boolean, number: string}>}
 */
WAPI.isValidNumber = function (number) {
    return whenReady()
        .then(function () {
            return lookUpNumber(number);
        })
        .then(
            function (found) {
                return { result: found.valid, number: found.id };
            },
            function (error) {
                note("isValidNumber failed: " + describe(error));
                return Promise.reject({ result: false, number: chatId(number) });
            }
        );
};

/**
 * The newer number check.
 * Answer "NewCheckIsValidNumber": {"result":{"id":"5511...@c.us","valid":true|false}}. When
 * the service cannot be asked, only the error is reported: a number is never called invalid
 * because the page had a problem.
 * @param {string} id
 * @returns {Promise<Object|undefined>}
 */
WAPI.checkNumberStatus = command("checkNumberStatus", async function (id) {
    const result = await lookUpNumber(id);
    answer(ANSWER.newCheckIsValidNumber, { result: result });
    return result;
});

/* ---- pictures, status texts, own profile ----------------------------------------------- */

/**
 * A picture as a PNG data address: loaded from its address and drawn into a canvas.
 * @param {string} url
 * @returns {Promise<string>}
 */
async function pngDataAddress(url) {
    const response = await fetch(url, { mode: "cors", credentials: "omit", cache: "no-store" });
    if (!response.ok) {
        throw new Error("picture not loaded: HTTP " + response.status);
    }
    const bitmap = await createImageBitmap(await response.blob());
    const canvas = document.createElement("canvas");
    canvas.width = bitmap.width;
    canvas.height = bitmap.height;
    canvas.getContext("2d").drawImage(bitmap, 0, 0);
    return canvas.toDataURL("image/png");
}

/**
 * Fetches a profile picture and answers it as a PNG data address.
 * Answer "GetProfilePicThumb": {"result":"data:image/png;base64,<picture>"} (the host cuts
 * the Base64 out at fixed places, so the payload has exactly this form).
 * @param {string} url  the picture's address
 * @returns {Promise<string|undefined>}
 */
WAPI.teste = command("teste", async function (url) {
    const address = textOf(url);
    if (!address) {
        throw new Error("no picture address given");
    }
    const picture = await pngDataAddress(address);
    answer(ANSWER.profilePicThumb, { result: picture });
    return picture;
});

/**
 * Answers the status text of a contact or of the own account.
 * Answer "GetStatusMessage": {"result":{"id":"5511...@c.us","status":"..."}} (empty status
 * when the contact shows none).
 * @param {string} id
 * @returns {Promise<Object|undefined>}
 */
WAPI.getStatus = command("getStatus", async function (id) {
    const wanted = requiredChatId(id);
    const lib = library();
    const status = wanted === myId() ? await lib.profile.getMyStatus() : await lib.contact.getStatus(wanted);
    const result = { id: wanted, status: textOf(status) };
    answer(ANSWER.statusMessage, { result: result });
    return result;
});

/**
 * Answers the own profile.
 * Answer "getMe": {"result":{me, pushname, locate, lc, lg, status: {id, status}}}.
 * @returns {Promise<Object|undefined>}
 */
WAPI.getMe = command(
    "getMe",
    async function () {
        const lib = library();
        const me = myId();
        const profile = meShape(me, lib.profile.getMyProfileName(), await lib.profile.getMyStatus());
        answer(ANSWER.me, { result: profile });
        return profile;
    }
);

/**
 * Changes the own display name (an empty name is refused). No answer line on success.
 * @param {string} name
 * @returns {Promise<*>}
 */
WAPI.setMyName = command(
    "setMyName",
    function (name) {
        const text = textOf(name);
        if (!text) {
            throw new Error("an empty name is refused");
        }
        return library().profile.setMyProfileName(text);
    }
);

/**
 * Changes the own status text (may be empty). No answer line on success.
 * @param {string} status
 * @returns {Promise<*>}
 */
WAPI.setMyStatus = command(
    "setMyStatus",
    function (status) {
        return library().profile.setMyStatus(textOf(status));
    }
);

/* ---- chats ------------------------------------------------------------------------------ */

/**
 * Marks a chat's messages as seen. No answer line on success.
 * @param {string} id
 * @returns {Promise<*>}
 */
WAPI.sendSeen = command("sendSeen", function (id) {
    return library().chat.markIsRead(requiredChatId(id));
});

/**
 * Deletes a chat with its messages; for a group, leaves the group first (a group the account
 * has left already is only noted). No answer line on success.
 * @param {string} id
 * @returns {Promise<*>}
 */
WAPI.deleteConversation = command("deleteConversation", async function (id) {
    const wanted = requiredChatId(id);
    const lib = library();
    if (isGroupId(wanted)) {
        try {
            await lib.group.leave(wanted);
        } catch (error) {
            note("deleteConversation: group " + wanted + " not left: " + describe(error));
        }
    }
    return lib.chat.delete(wanted);
});

/**
 * Deletes the messages of a chat and keeps the chat. No answer line on success.
 * @param {string} id
 * @returns {Promise<*>}
 */
WAPI.clearChat = command("clearChat", function (id) {
    return library().chat.clear(requiredChatId(id));
});

/* ---- groups ----------------------------------------------------------------------------- */

/**
 * The participants the service did not take, from a per-participant result such as
 * {"5511...@c.us": {code: 403, message: "..."}}; code 200 means taken.
 * @param {*} result
 * @returns {Array<string>} one description per refused participant
 */
function refusedParticipants(result) {
    if (!result || typeof result !== "object") {
        return [];
    }
    return Object.keys(result)
        .filter(function (key) {
            const entry = result[key];
            return entry && typeof entry === "object" && entry.code !== undefined && Number(entry.code) !== 200;
        })
        .map(function (key) {
            const entry = result[key];
            return key + ": " + (textOf(entry.message) || "code " + entry.code);
        });
}

/**
 * Fails when the service refused a participant.
 * @param {*} result  the library's per-participant result
 * @returns {*} the result
 * @throws {Error}
 */
function requireParticipantsTaken(result) {
    const refused = refusedParticipants(result);
    if (refused.length > 0) {
        throw new Error("participants refused: " + refused.join("; "));
    }
    return result;
}

/**
 * Creates a group. No answer line on success (the host asks for the group list later).
 * @param {string} name          the group's name
 * @param {string} participants  one identifier or number, or several separated by commas
 * @returns {Promise<*>}
 */
WAPI.createGroup = command(
    "createGroup",
    async function (name, participants) {
        const title = textOf(name);
        if (!title) {
            throw new Error("a group needs a name");
        }
        const created = await library().group.create(title, participantIds(participants));
        return requireParticipantsTaken(created && created.participants);
    }
);

/**
 * Adds a participant to a group. No answer line on success.
 * @param {string} id      the group
 * @param {string} number  the participant
 * @returns {Promise<*>}
 */
WAPI.addParticipant = command("addParticipant", async function (id, number) {
    return requireParticipantsTaken(await library().group.addParticipants(requiredGroupId(id), participantIds(number)));
});

/**
 * Removes a participant from a group. No answer line on success.
 * @param {string} id
 * @param {string} number
 * @returns {Promise<*>}
 */
WAPI.removeParticipant = command("removeParticipant", function (id, number) {
    return library().group.removeParticipants(requiredGroupId(id), participantIds(number));
});

/**
 * Makes a participant an administrator of a group. No answer line on success.
 * @param {string} id
 * @param {string} number
 * @returns {Promise<*>}
 */
WAPI.promoteParticipant = command("promoteParticipant", function (id, number) {
    return library().group.promoteParticipants(requiredGroupId(id), participantIds(number));
});

/**
 * Takes the administrator role away from a participant. No answer line on success.
 * @param {string} id
 * @param {string} number
 * @returns {Promise<*>}
 */
WAPI.demoteParticipant = command("demoteParticipant", function (id, number) {
    return library().group.demoteParticipants(requiredGroupId(id), participantIds(number));
});

/**
 * The participants of a group.
 * @param {string} id
 * @returns {Promise<Array<Object>>} {id, isAdmin, isSuperAdmin} each
 */
async function participantsOf(id) {
    return modelsOf(await library().group.getParticipants(requiredGroupId(id))).map(participantShape);
}

/**
 * Answers the participants of a group.
 * Answer "GetAllGroupContacts": {"result":"5511...@c.us,5521...@c.us"} (one text).
 * @param {string} id
 * @returns {Promise<string|undefined>}
 */
WAPI.getGroupParticipantIDs = command("getGroupParticipantIDs", async function (id) {
    const text = (await participantsOf(id))
        .map(function (participant) {
            return participant.id;
        })
        .join(",");
    answer(ANSWER.groupContacts, { result: text });
    return text;
});

/**
 * Answers the administrators of a group (the creator counts as one).
 * Answer "getAllGroupAdmins": {"result":["5511...@c.us", ...]}.
 * @param {string} id
 * @returns {Promise<Array|undefined>}
 */
WAPI.getGroupAdmins = command("getGroupAdmins", async function (id) {
    const admins = (await participantsOf(id))
        .filter(function (participant) {
            return participant.isAdmin || participant.isSuperAdmin;
        })
        .map(function (participant) {
            return participant.id;
        });
    answer(ANSWER.groupAdmins, { result: admins });
    return admins;
});

/**
 * Leaves a group; the chat stays until it is deleted. No answer line on success.
 * @param {string} id
 * @returns {Promise<*>}
 */
WAPI.leaveGroup = command("leaveGroup", function (id) {
    return library().group.leave(requiredGroupId(id));
});

/**
 * The invitation code of an invitation address: its last path part.
 * @param {string} link
 * @returns {string}
 * @throws {Error} when there is none
 */
function inviteCode(link) {
    const path = textOf(link).split(/[?#]/)[0].replace(/\/+$/, "");
    const code = path.slice(path.lastIndexOf("/") + 1);
    if (!code) {
        throw new Error("no invitation given");
    }
    return code;
}

/**
 * Joins a group through its invitation address. No answer line on success.
 * @param {string} link
 * @returns {Promise<*>}
 */
WAPI.joinGroupViaLink = command("joinGroupViaLink", function (link) {
    return library().group.join(inviteCode(link));
});

/**
 * Answers the invitation address of a group.
 * Answer "GetGroupInviteLink": {"result":"https://chat.whatsapp.com/<code>"}.
 * @param {string} id
 * @returns {Promise<string|undefined>}
 */
WAPI.getGroupInviteLink = command("getGroupInviteLink", async function (id) {
    const code = textOf(await library().group.getInviteCode(requiredGroupId(id)));
    if (!code) {
        throw new Error("the service gave no invitation code");
    }
    const link = INVITE_LINK_HEAD + code;
    answer(ANSWER.groupInviteLink, { result: link });
    return link;
});

/**
 * Replaces a group's invitation code, so the old address stops working. No answer line.
 * @param {string} id
 * @returns {Promise<*>}
 */
WAPI.revokeGroupInviteLink = command("revokeGroupInviteLink", function (id) {
    return library().group.revokeInviteCode(requiredGroupId(id));
});

/* ---- state ------------------------------------------------------------------------------ */

/**
 * Whether the monitor is running, and its interval in seconds.
 * @returns {{running: boolean, seconds: number}}
 */
WAPI.monitorState = function () {
    return { running: monitor.timer !== 0, seconds: monitor.seconds };
};

/**
 * The library functions this adapter calls that the page's `window.WPP` lacks (none on a
 * page whose library matches the one the adapter was written for).
 * @returns {Array<string>}
 */
WAPI.missingWppFunctions = missingWppFunctions;

/** Every library function this adapter calls (see script/wpp-api.md). */
WAPI.wppFunctions = WPP_FUNCTIONS;

/**
 * Stops the monitor and unsubscribes every listener of this injection; a new injection
 * calls it on the one it replaces.
 */
WAPI.detach = function () {
    stopMonitor();
    try {
        library().off("chat.msg_ack_change", onAckChange);
    } catch (error) {
        note("detach: " + describe(error));
    }
};

/* ----------------------------------------------------------------------------------------
 * Installation
 * ---------------------------------------------------------------------------------------- */

/**
 * Reports, once the page is ready, the library functions this page lacks: a refreshed library
 * that renamed one shows up as an error at once, not at the first command that needs it.
 */
function checkLibrary() {
    whenReady().then(
        function () {
            const missing = missingWppFunctions();
            if (missing.length > 0) {
                reportError("adapter", "", "the in-page library lacks " + missing.join(", "));
            }
        },
        function (error) {
            note("adapter: " + describe(error));
        }
    );
}

// A new injection replaces the previous interface: its monitor and listeners must not keep
// running beside the new ones.
if (window.WAPI && typeof window.WAPI.detach === "function") {
    try {
        window.WAPI.detach();
    } catch (error) {
        note("could not detach the previous script: " + describe(error));
    }
} else if (typeof window.stopMonitor === "function") {
    try {
        window.stopMonitor();
    } catch (error) {
        note("could not stop the previous monitor: " + describe(error));
    }
}

try {
    library().on("chat.msg_ack_change", onAckChange);
} catch (error) {
    note("adapter: " + describe(error));
}

window.WAPI = Object.freeze(WAPI);
window.getMyNumber = getMyNumber;
window.startMonitor = startMonitor;
window.stopMonitor = stopMonitor;
window.SetConsoleMessage = SetConsoleMessage;
checkLibrary();
