/**
 * The chat page of the simulator.
 *
 * It behaves the way a browser host expects of a chat web client:
 *  - while no phone is paired it shows a login code in a canvas (the first canvas of the
 *    document) and replaces it with a new code every 20 seconds;
 *  - the document title stays as loaded until a phone pairs, then changes five times within
 *    half a second, which is how a host that counts title changes knows the login happened;
 *  - the login token lives in localStorage, so a browser profile that survives a restart
 *    starts logged in, and `localStorage.clear(); location.reload();` ends the login (the
 *    reloaded page reports the logout to the service).
 *
 * The service is the simulator itself, reached with fetch on the same origin.
 */
"use strict";

(function () {
    /** localStorage key of the login token. */
    const TOKEN_KEY = "chatsim.session";
    /** sessionStorage key remembering the token of this tab, to notice a cleared localStorage. */
    const LAST_TOKEN_KEY = "chatsim.lastSession";
    /** Titles shown one after another once the phone has paired. */
    const LOGIN_TITLES = [
        "Chat \u00b7 conectando",
        "Chat \u00b7 sincronizando mensagens",
        "Chat \u00b7 carregando conversas",
        "Chat \u00b7 quase pronto",
        "Chat",
    ];
    /** Drawing of the login code: module size, quiet zone and textured frame, in pixels. */
    const MODULE_PX = 5;
    const QUIET_MODULES = 4;
    const FRAME_PX = 20;

    const timers = { qr: 0, session: 0, chats: 0 };

    function token() {
        return localStorage.getItem(TOKEN_KEY) || "";
    }

    /**
     * Calls the service and resolves with its JSON answer; rejects with the service's message
     * when it refuses.
     */
    async function api(path, options) {
        const init = Object.assign({ headers: {} }, options || {});
        init.headers["X-Session"] = token();
        if (init.body !== undefined) {
            init.headers["Content-Type"] = "application/json";
        }
        const response = await fetch(path, init);
        const body = await response.json().catch(function () { return {}; });
        if (!response.ok) {
            throw new Error(body.error || ("HTTP " + response.status));
        }
        return body;
    }

    function stopTimers() {
        clearInterval(timers.qr);
        clearInterval(timers.session);
        clearInterval(timers.chats);
        timers.qr = timers.session = timers.chats = 0;
    }

    /** A small deterministic generator, so the frame of one code always looks the same. */
    function seededRandom(text) {
        let seed = 2166136261;
        for (let i = 0; i < text.length; i++) {
            seed = Math.imul(seed ^ text.charCodeAt(i), 16777619) >>> 0;
        }
        return function () {
            seed = (Math.imul(seed, 1664525) + 1013904223) >>> 0;
            return seed / 4294967296;
        };
    }

    /**
     * Draws one login code: a light textured frame (the real code's canvas carries artwork
     * too, which keeps its PNG large), a white quiet zone and the dark modules.
     */
    function drawCode(canvas, code, modules) {
        const count = modules.length;
        const inner = (count + 2 * QUIET_MODULES) * MODULE_PX;
        const size = inner + 2 * FRAME_PX;
        canvas.width = size;
        canvas.height = size;
        const context = canvas.getContext("2d");
        const frame = context.createImageData(size, size);
        const random = seededRandom(code);
        for (let i = 0; i < frame.data.length; i += 4) {
            const shade = 228 + Math.floor(random() * 28);
            frame.data[i] = shade;
            frame.data[i + 1] = shade;
            frame.data[i + 2] = Math.min(255, shade + 6);
            frame.data[i + 3] = 255;
        }
        context.putImageData(frame, 0, 0);
        context.fillStyle = "#ffffff";
        context.fillRect(FRAME_PX, FRAME_PX, inner, inner);
        context.fillStyle = "#122e31";
        const origin = FRAME_PX + QUIET_MODULES * MODULE_PX;
        for (let y = 0; y < count; y++) {
            for (let x = 0; x < count; x++) {
                if (modules[y].charAt(x) === "1") {
                    context.fillRect(origin + x * MODULE_PX, origin + y * MODULE_PX, MODULE_PX, MODULE_PX);
                }
            }
        }
    }

    /** Fetches a fresh code and shows it; the canvas is created with the first code. */
    async function refreshCode() {
        try {
            const answer = await api("/api/qr");
            const box = document.getElementById("qr-box");
            let canvas = box.querySelector("canvas");
            if (!canvas) {
                canvas = document.createElement("canvas");
                box.appendChild(canvas);
            }
            drawCode(canvas, answer.code, answer.modules);
            document.getElementById("qr-note").textContent = "Aponte o celular para o código.";
        } catch (error) {
            document.getElementById("qr-note").textContent = "Sem conexão com o serviço: " + error.message;
        }
    }

    /** Shows the login code and waits for the phone to pair. */
    function showLogin() {
        stopTimers();
        document.getElementById("main").hidden = true;
        document.getElementById("login").hidden = false;
        refreshCode();
        timers.qr = setInterval(refreshCode, 20000);
        timers.session = setInterval(async function () {
            try {
                const answer = await api("/api/session");
                if (answer.loggedIn) {
                    if (answer.token) {
                        localStorage.setItem(TOKEN_KEY, answer.token);
                    }
                    showChat();
                }
            } catch (error) {
                // The service may be restarting; the next poll tries again.
            }
        }, 250);
    }

    /** Changes the title once per step, the last one 400 ms after pairing was noticed. */
    function announceLogin() {
        LOGIN_TITLES.forEach(function (title, index) {
            setTimeout(function () { document.title = title; }, index * 100);
        });
    }

    function chatLine(chat) {
        const item = document.createElement("li");
        const name = document.createElement("div");
        name.className = "name";
        name.textContent = chat.name;
        if (chat.unreadCount > 0) {
            const badge = document.createElement("span");
            badge.className = "unread";
            badge.textContent = String(chat.unreadCount);
            name.appendChild(badge);
        }
        const last = document.createElement("div");
        last.className = "last";
        const message = chat.messages[chat.messages.length - 1];
        last.textContent = message ? (message.body || message.caption || message.filename || message.type) : "";
        item.append(name, last);
        return item;
    }

    async function renderChats() {
        try {
            const me = await api("/api/me");
            document.getElementById("me").textContent = me.pushname + " (+" + me.number + ")";
            const answer = await api("/api/chats");
            const list = document.getElementById("chats");
            list.replaceChildren.apply(list, answer.items.map(chatLine));
        } catch (error) {
            // Shown again at the next refresh.
        }
    }

    /** The logged-in view; falls back to the login code when the phone unpairs. */
    function showChat() {
        stopTimers();
        sessionStorage.setItem(LAST_TOKEN_KEY, token());
        const box = document.getElementById("qr-box");
        box.replaceChildren();
        document.getElementById("login").hidden = true;
        document.getElementById("main").hidden = false;
        announceLogin();
        renderChats();
        timers.chats = setInterval(renderChats, 2000);
        timers.session = setInterval(async function () {
            try {
                const answer = await api("/api/session");
                if (!answer.loggedIn) {
                    localStorage.removeItem(TOKEN_KEY);
                    sessionStorage.removeItem(LAST_TOKEN_KEY);
                    showLogin();
                } else if (answer.token) {
                    // The phone paired again and this tab took the new session: keep its
                    // token, or another tab of the profile could not log in with it.
                    localStorage.setItem(TOKEN_KEY, answer.token);
                    sessionStorage.setItem(LAST_TOKEN_KEY, answer.token);
                }
            } catch (error) {
                // Keep the view; the next poll tries again.
            }
        }, 1000);
    }

    /**
     * A tab that was logged in but finds its localStorage empty has been logged out by
     * `localStorage.clear(); location.reload();`: tell the service.
     */
    async function reportLogout() {
        const last = sessionStorage.getItem(LAST_TOKEN_KEY);
        sessionStorage.removeItem(LAST_TOKEN_KEY);
        if (!last || token()) {
            return;
        }
        try {
            await api("/api/logout", { method: "POST", body: JSON.stringify({ token: last }) });
        } catch (error) {
            // The session had ended already.
        }
    }

    async function start() {
        await reportLogout();
        try {
            const answer = await api("/api/session");
            if (answer.loggedIn) {
                if (answer.token) {
                    localStorage.setItem(TOKEN_KEY, answer.token);
                }
                showChat();
                return;
            }
        } catch (error) {
            // Fall through to the login code, which retries.
        }
        showLogin();
    }

    start();
})();
