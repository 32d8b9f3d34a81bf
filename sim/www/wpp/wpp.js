/**
 * The library stand-in of the simulator's "wpp" face.
 *
 * The real chat page runs an in-page library that exposes `window.WPP`; the real-service
 * script drives the page only through it. This file provides `window.WPP` with the members
 * that script uses, under the same names, with the same arguments and result shapes as the
 * library's type definitions (script/wpp-api.md lists them), backed by the simulator's
 * service on the same origin: reads come from the "/api/..." endpoints, every change goes
 * through "/api/op" under the name and arguments of the own script's operation, so the
 * simulator's records are the same whichever face the test uses.
 *
 * State the library keeps in the page (online, the own profile) is refreshed by a poll of
 * "/api/monitor", which also yields the incoming calls and the messages new to the page;
 * changes are raised as the library's events.
 */
"use strict";

(function () {
    /** localStorage key of the page's login token (see page.js). */
    const TOKEN_KEY = "chatsim.session";
    /** Milliseconds between two polls of the service. */
    const POLL_MS = 500;
    /** Acknowledgement levels of a message. */
    const ACK = Object.freeze({ sent: 1, received: 2 });
    /** What getMessages returns without a count. */
    const DEFAULT_MESSAGE_COUNT = 20;

    const state = {
        refusedToken: null,
        mainReady: false,
        online: true,
        me: null,
    };
    const listeners = new Map();

    /* ---------------------------------------------------------------- service access */

    function token() {
        return localStorage.getItem(TOKEN_KEY) || "";
    }

    /**
     * Logged in as far as the page knows: it holds a login token the service has not refused.
     * The page stores its token before it shows the chats, so a script injected into the chat
     * view finds it logged in at once, as on the real page.
     */
    function authenticated() {
        const current = token();
        return current !== "" && current !== state.refusedToken;
    }

    /** Calls the service; rejects with an Error carrying the service's reason. */
    async function api(path, body) {
        const init = { headers: { "X-Session": token() } };
        if (body !== undefined) {
            init.method = "POST";
            init.headers["Content-Type"] = "application/json";
            init.body = JSON.stringify(body);
        }
        const response = await fetch(path, init);
        const answer = await response.json().catch(function () { return {}; });
        if (!response.ok) {
            throw new Error(answer.error || ("HTTP " + response.status));
        }
        return answer;
    }

    async function items(path) {
        const answer = await api(path);
        return Array.isArray(answer.items) ? answer.items : [];
    }

    /** A change, recorded by the service under the own script's operation name. */
    function operation(name, args) {
        return api("/api/op", { name: name, args: args });
    }

    /* ---------------------------------------------------------------- value shapes */

    /** The text of an identifier given as a string or a Wid. */
    function idText(value) {
        if (value && typeof value === "object" && typeof value._serialized === "string") {
            return value._serialized;
        }
        return value === undefined || value === null ? "" : String(value);
    }

    function wid(value) {
        const text = idText(value);
        const at = text.indexOf("@");
        return {
            _serialized: text,
            user: at < 0 ? text : text.slice(0, at),
            server: at < 0 ? "" : text.slice(at + 1),
            toString: function () { return text; },
        };
    }

    function ids(list) {
        return (Array.isArray(list) ? list : [list]).map(idText).filter(function (id) { return id !== ""; });
    }

    function msgKey(message) {
        return {
            _serialized: message.id,
            fromMe: message.fromMe,
            id: message.id.split("_").pop(),
            remote: wid(message.chatId),
        };
    }

    function rawMessage(message) {
        const raw = {
            id: msgKey(message),
            body: message.body,
            type: message.type,
            t: message.t,
            from: wid(message.from),
            to: wid(message.to),
            notifyName: message.senderName,
            ack: message.fromMe ? ACK.received : 0,
            isNewMsg: !message.seen,
            caption: message.caption,
            filename: message.filename,
            mimetype: message.mimetype,
            size: message.size,
            isForwarded: false,
            star: false,
        };
        if (message.chatId.endsWith("@g.us")) {
            raw.author = wid(message.from);
        }
        if (message.lat !== undefined) {
            raw.lat = message.lat;
            raw.lng = message.lng;
        }
        return raw;
    }

    function participants(group) {
        return group.participants.map(function (id) {
            return { id: wid(id), isAdmin: group.admins.includes(id), isSuperAdmin: id === group.owner };
        });
    }

    function chatModel(chat, groups) {
        const group = groups.find(function (item) { return item.id === chat.id; });
        const model = {
            id: wid(chat.id),
            name: chat.name,
            formattedTitle: chat.name,
            t: chat.t,
            unreadCount: chat.unreadCount,
            isGroup: chat.isGroup,
            archive: false,
            isReadOnly: chat.isGroup && !group,
            muteExpiration: 0,
            pin: 0,
            notSpam: true,
        };
        if (group) {
            model.groupMetadata = {
                id: wid(group.id),
                creation: group.creation,
                owner: wid(group.owner),
                desc: "",
                participants: participants(group),
            };
        }
        return model;
    }

    function contactModel(contact) {
        return {
            id: wid(contact.id),
            name: contact.name,
            pushname: contact.name,
            shortName: contact.name.split(" ")[0],
            formattedName: contact.name,
            isMyContact: true,
            isWAContact: contact.exists,
            isUser: true,
            isGroup: false,
            isBusiness: false,
            isEnterprise: false,
        };
    }

    async function findChat(chatId) {
        const id = idText(chatId);
        const chat = (await items("/api/chats")).find(function (item) { return item.id === id; });
        if (!chat) {
            throw new Error("chat not found: " + id);
        }
        return chat;
    }

    /** A group the account belongs to; rejects for any other. */
    async function findGroup(groupId) {
        const id = idText(groupId);
        const group = (await items("/api/groups")).find(function (item) { return item.id === id; });
        if (!group) {
            throw new Error("group not found: " + id);
        }
        return group;
    }

    /* ---------------------------------------------------------------- events */

    function on(name, listener) {
        if (!listeners.has(name)) {
            listeners.set(name, []);
        }
        listeners.get(name).push(listener);
    }

    function off(name, listener) {
        const list = listeners.get(name) || [];
        const index = list.indexOf(listener);
        if (index >= 0) {
            list.splice(index, 1);
        }
    }

    /** Raises an event; a failing listener does not keep the others from it. */
    function emit(name, argument) {
        (listeners.get(name) || []).slice().forEach(function (listener) {
            try {
                listener(argument);
            } catch (error) {
                console.error(error);
            }
        });
    }

    /* ---------------------------------------------------------------- sending */

    /**
     * Performs a send operation and answers as the library does once the service took the
     * message; the receipt follows as an acknowledgement event.
     */
    async function send(name, args, chatId) {
        const done = await operation(name, args);
        const key = {
            _serialized: done.id,
            fromMe: true,
            id: done.id.split("_").pop(),
            remote: wid(chatId),
        };
        setTimeout(function () {
            emit("chat.msg_ack_change", { ack: ACK.received, chat: wid(chatId), ids: [key] });
        }, 0);
        return {
            id: done.id,
            from: state.me ? state.me.id : undefined,
            to: idText(chatId),
            ack: ACK.sent,
            sendMsgResult: { messageSendResult: "OK", t: Math.floor(Date.now() / 1000) },
        };
    }

    /** The first web address in a text, for a message sent with a link preview. */
    function firstLink(text) {
        const match = /https?:\/\/\S+/.exec(text);
        return match ? match[0] : "";
    }

    function sendTextMessage(chatId, content, options) {
        const id = idText(chatId);
        const text = String(content);
        if (options && options.linkPreview) {
            return send("sendLinkWithAutoPreview", [id, firstLink(text), text], id);
        }
        return send("sendMessageToID", [id, text], id);
    }

    function sendFileMessage(chatId, content, options) {
        const id = idText(chatId);
        const opts = options || {};
        return send("sendImage", [String(content), id, opts.filename || "", opts.caption || ""], id);
    }

    function sendLocationMessage(chatId, options) {
        const id = idText(chatId);
        const place = options || {};
        return send("sendLocation", [id, { lat: place.lat, lng: place.lng, name: place.name || "",
                                           address: place.address || "" }], id);
    }

    /** One card per call, as the own script sends it: a contact id, a Wid or {id, name}. */
    function sendVCardContactMessage(chatId, contacts) {
        const id = idText(chatId);
        const first = Array.isArray(contacts) ? contacts[0] : contacts;
        const card = first && typeof first === "object" && first.id !== undefined ? first.id : first;
        return send("sendContact", [id, idText(card)], id);
    }

    function sendCreatePollMessage(chatId, name, choices) {
        const id = idText(chatId);
        return send("sendPool", [id, String(name), Array.isArray(choices) ? choices.map(String) : []], id);
    }

    /* ---------------------------------------------------------------- chats */

    async function listChats(options) {
        const opts = options || {};
        const [chats, groups] = await Promise.all([items("/api/chats"), items("/api/groups")]);
        let list = chats;
        if (opts.onlyWithUnreadMessage) {
            list = list.filter(function (chat) { return chat.unreadCount > 0; });
        }
        if (opts.onlyGroups) {
            list = list.filter(function (chat) { return chat.isGroup; });
        }
        if (opts.onlyUsers) {
            list = list.filter(function (chat) { return !chat.isGroup; });
        }
        list = list.slice().sort(function (a, b) { return b.t - a.t; });
        if (typeof opts.count === "number" && opts.count >= 0) {
            list = list.slice(0, opts.count);
        }
        return list.map(function (chat) { return chatModel(chat, groups); });
    }

    async function getMessages(chatId, options) {
        const opts = options || {};
        let messages = (await findChat(chatId)).messages;
        if (opts.onlyUnread) {
            messages = messages.filter(function (message) { return !message.fromMe && !message.seen; });
        }
        const count = typeof opts.count === "number" ? opts.count : DEFAULT_MESSAGE_COUNT;
        if (count >= 0) {
            messages = messages.slice(Math.max(0, messages.length - count));
        }
        return messages.map(rawMessage);
    }

    async function markIsRead(chatId) {
        const id = idText(chatId);
        await operation("sendSeen", [id]);
        return { wid: wid(id), unreadCount: 0 };
    }

    async function deleteChat(chatId) {
        const id = idText(chatId);
        await operation("deleteConversation", [id]);
        return { wid: wid(id), status: 200 };
    }

    async function clearChat(chatId) {
        const id = idText(chatId);
        await operation("clearChat", [id]);
        return { wid: wid(id), status: 200, keepStarred: false };
    }

    /* ---------------------------------------------------------------- contacts */

    async function listContacts() {
        return (await items("/api/contacts")).map(contactModel);
    }

    async function queryWidExists(contactId) {
        const answer = await api("/api/number?id=" + encodeURIComponent(idText(contactId)));
        return answer.valid ? { wid: wid(answer.id), biz: false } : null;
    }

    async function getStatus(contactId) {
        const id = idText(contactId);
        const me = await api("/api/me");
        return id === me.id ? me.status : "Dispon\u00edvel";
    }

    /* ---------------------------------------------------------------- groups */

    async function getAllGroups() {
        return listChats({ onlyGroups: true });
    }

    function memberResults(list) {
        const results = {};
        list.forEach(function (id) {
            results[id] = { wid: id, code: 200, message: "OK", invite_code: null, invite_code_exp: null };
        });
        return results;
    }

    async function createGroup(groupName, participantIds) {
        const members = ids(participantIds);
        const done = await operation("createGroup", [String(groupName), members.join(",")]);
        return { gid: wid(done.id), participants: memberResults(members) };
    }

    /** One operation per participant, as the own script changes members one at a time. */
    async function changeMembers(name, groupId, participantIds) {
        const group = idText(groupId);
        const members = ids(participantIds);
        for (const member of members) {
            await operation(name, [group, member]);
        }
        return memberResults(members);
    }

    async function getParticipants(groupId) {
        return participants(await findGroup(groupId));
    }

    async function leave(groupId) {
        await operation("leaveGroup", [idText(groupId)]);
    }

    async function join(inviteCode) {
        const done = await operation("joinGroupViaLink", [String(inviteCode)]);
        return { id: done.id, pendingApproval: false };
    }

    async function getInviteCode(groupId) {
        return (await findGroup(groupId)).inviteCode;
    }

    async function revokeInviteCode(groupId) {
        return (await operation("revokeGroupInviteLink", [idText(groupId)])).inviteCode;
    }

    /* ---------------------------------------------------------------- profile */

    async function setMyProfileName(name) {
        await operation("setMyName", [String(name)]);
        if (state.me) {
            state.me.pushname = String(name);
        }
        return true;
    }

    async function setMyStatus(text) {
        await operation("setMyStatus", [String(text)]);
        return true;
    }

    /* ---------------------------------------------------------------- the poll */

    function loggedOut(refusedToken) {
        const wasReady = state.mainReady;
        state.refusedToken = refusedToken;
        state.mainReady = false;
        state.me = null;
        if (wasReady) {
            emit("conn.logout");
        }
    }

    async function poll() {
        const asked = token();
        let monitor;
        try {
            monitor = await api("/api/monitor");
        } catch (error) {
            // Not logged in (or the service restarts): the page shows its login code meanwhile.
            loggedOut(asked);
            return;
        }
        if (!state.mainReady) {
            state.me = await api("/api/me");
            state.refusedToken = null;
            state.mainReady = true;
            state.online = monitor.connected;
            emit("conn.authenticated");
            emit("conn.main_ready");
        } else if (monitor.connected !== state.online) {
            state.online = monitor.connected;
            emit("conn.online", state.online);
        }
        // Messages new to the page: incoming ones, and those the account sent from the phone.
        (monitor.unread || []).concat(monitor.ownUnread || []).forEach(function (chat) {
            (chat.messages || []).forEach(function (message) {
                emit("chat.new_message", rawMessage(message));
            });
        });
        (monitor.calls || []).forEach(function (caller) {
            const offerTime = Math.floor(Date.now() / 1000);
            emit("call.incoming_call", {
                id: "call-" + caller + "-" + offerTime,
                sender: wid(caller),
                peerJid: wid(caller),
                isGroup: false,
                isVideo: false,
                offerTime: offerTime,
            });
        });
    }

    function schedulePoll() {
        setTimeout(function () {
            poll().catch(function () {}).then(schedulePoll);
        }, POLL_MS);
    }

    /* ---------------------------------------------------------------- the namespace */

    window.WPP = {
        isReady: true,
        on: on,
        off: off,
        loader: {
            onReady: function (listener) { setTimeout(listener, 0); },
        },
        conn: {
            isAuthenticated: authenticated,
            isOnline: function () { return state.online; },
            isMainReady: function () { return state.mainReady; },
            getMyUserId: function () { return state.me ? wid(state.me.id) : undefined; },
        },
        chat: {
            sendTextMessage: sendTextMessage,
            sendFileMessage: sendFileMessage,
            sendLocationMessage: sendLocationMessage,
            sendVCardContactMessage: sendVCardContactMessage,
            sendCreatePollMessage: sendCreatePollMessage,
            list: listChats,
            getMessages: getMessages,
            markIsRead: markIsRead,
            delete: deleteChat,
            clear: clearChat,
        },
        contact: {
            list: listContacts,
            queryWidExists: queryWidExists,
            getStatus: getStatus,
        },
        group: {
            getAllGroups: getAllGroups,
            create: createGroup,
            addParticipants: function (groupId, participantIds) {
                return changeMembers("addParticipant", groupId, participantIds);
            },
            removeParticipants: async function (groupId, participantIds) {
                await changeMembers("removeParticipant", groupId, participantIds);
            },
            promoteParticipants: async function (groupId, participantIds) {
                await changeMembers("promoteParticipant", groupId, participantIds);
            },
            demoteParticipants: async function (groupId, participantIds) {
                await changeMembers("demoteParticipant", groupId, participantIds);
            },
            getParticipants: getParticipants,
            leave: leave,
            join: join,
            getInviteCode: getInviteCode,
            revokeInviteCode: revokeInviteCode,
        },
        profile: {
            getMyProfileName: function () { return state.me ? state.me.pushname : undefined; },
            getMyStatus: async function () { return (await api("/api/me")).status; },
            setMyProfileName: setMyProfileName,
            setMyStatus: setMyStatus,
        },
    };

    poll().catch(function () {}).then(schedulePoll);
})();
