// A small stand-in for the in-page library, with the names and result shapes the adapter
// reads (script/wpp-api.md). Tests steer it through window.fake.
(function () {
    "use strict";
    const me = "5511900000000@c.us";
    const wid = function (id) {
        return { _serialized: id, user: id.split("@")[0], server: id.split("@")[1], toString: () => id };
    };
    const key = function (fromMe, remote, id) {
        return { _serialized: fromMe + "_" + remote + "_" + id, fromMe: fromMe, id: id, remote: wid(remote) };
    };
    const listeners = {};
    window.fake = {
        wid: wid,
        key: key,
        // What the next text send gives: {ack, result} or {error}.
        send: { ack: 1, result: "OK" },
        sentTexts: [],
        chats: [],
        messages: {},
        unreadable: [],
        emit: function (name, value) {
            (listeners[name] || []).slice().forEach((listener) => listener(value));
        },
    };
    const fail = function (message) {
        return Promise.reject(new Error(message));
    };
    window.WPP = {
        isReady: true,
        on: (name, listener) => (listeners[name] = (listeners[name] || []).concat([listener])),
        off: (name, listener) => (listeners[name] = (listeners[name] || []).filter((l) => l !== listener)),
        loader: { onReady: (listener) => listener() },
        conn: {
            isAuthenticated: () => true,
            isMainReady: () => true,
            isOnline: () => true,
            getMyUserId: () => wid(me),
        },
        chat: {
            sendTextMessage: function (to, text) {
                const send = window.fake.send;
                window.fake.sentTexts.push([to, text]);
                if (send.error) {
                    return fail(send.error);
                }
                return Promise.resolve({
                    id: "true_" + to + "_S" + window.fake.sentTexts.length,
                    ack: send.ack,
                    sendMsgResult: send.result === null ? null : { messageSendResult: send.result },
                });
            },
            list: () => Promise.resolve(window.fake.chats),
            getMessages: function (id) {
                if (window.fake.unreadable.indexOf(id) >= 0 || !(id in window.fake.messages)) {
                    return fail("chat " + id + " not found");
                }
                return Promise.resolve(window.fake.messages[id]);
            },
        },
        profile: {},
        contact: {},
        group: {},
    };
})();
