/* ----------------------------------------------------------------------------------------
 * Answer shapes
 *
 * The host decodes each payload into a record whose fields take the JSON members of the same
 * name, ignoring letter case; a member of the wrong JSON type spoils the record. So every
 * member below is made a text, a number or a flag explicitly, whatever the page's model held,
 * and members without a value are left out.
 * ---------------------------------------------------------------------------------------- */

/** Message types the service uses for system notices rather than conversation. */
const NOTIFICATION_TYPES = Object.freeze(["notification", "notification_template", "e2e_notification", "gp2", "call_log", "protocol"]);

/** Message types that carry a file. */
const MEDIA_TYPES = Object.freeze(["image", "video", "audio", "ptt", "document", "sticker"]);

/**
 * The elements of a collection the library gives either as an array or as a collection model.
 * @param {*} collection
 * @returns {Array}
 */
function modelsOf(collection) {
    if (Array.isArray(collection)) {
        return collection;
    }
    if (collection && typeof collection.getModelsArray === "function") {
        return collection.getModelsArray();
    }
    if (collection && Array.isArray(collection.models)) {
        return collection.models;
    }
    return [];
}

/**
 * A phone number as people write it, from an identifier: "+5511987650000".
 * @param {string} id
 * @returns {string}
 */
function formatNumber(id) {
    const digits = userOf(id).replace(/\D/g, "");
    return digits ? "+" + digits : "";
}

/**
 * One contact.
 * Members: id, name, pushname, type, formattedName, verifiedName, isMe, isMyContact, isPSA,
 * isUser, isWAContact, statusMute, labels.
 * @param {Object} contact     a contact model
 * @param {string} me          the account's own identifier
 * @param {Object} [fallback]  {id, name} used where the model has none (a chat's own)
 * @returns {Object}
 */
function contactShape(contact, me, fallback) {
    const spare = fallback || {};
    const id = idText(contact.id) || textOf(spare.id);
    return compact({
        id: id,
        name: optionalText(contact.name) || optionalText(spare.name),
        pushname: optionalText(contact.pushname),
        type: "in",
        formattedName: optionalText(contact.formattedName) || formatNumber(id),
        verifiedName: optionalText(contact.verifiedName),
        isMe: id !== "" && id === me,
        isMyContact: Boolean(contact.isMyContact),
        isPSA: false,
        isUser: typeof contact.isUser === "boolean" ? contact.isUser : !isGroupId(id),
        isWAContact: Boolean(contact.isWAContact),
        statusMute: false,
        labels: [],
    });
}

/**
 * The sender of a message.
 * Members: id, name, pushname, formattedName, type, isBusiness, isEnterprise, fromMe,
 * isMyContact, isPSA, isUser, isWAContact, statusMute, labels.
 * @param {Object} message  the library's message
 * @param {string} me
 * @returns {Object}
 */
function senderShape(message, me) {
    const fromMe = keyFromMe(message.id);
    const id = fromMe ? me : idText(message.author) || idText(message.from);
    const name = optionalText(message.notifyName);
    return compact({
        id: id,
        name: name,
        pushname: name,
        formattedName: formatNumber(id),
        type: "in",
        isBusiness: false,
        isEnterprise: false,
        fromMe: fromMe,
        isMyContact: true,
        isPSA: false,
        isUser: true,
        isWAContact: true,
        statusMute: false,
        labels: [],
    });
}

/**
 * The media description of a message that carries a file, or undefined.
 * Members: type, mediaStage, size, mimetype, filehash.
 * @param {Object} message
 * @returns {Object|undefined}
 */
function mediaShape(message) {
    if (MEDIA_TYPES.indexOf(message.type) < 0) {
        return undefined;
    }
    return compact({
        type: String(message.type),
        mediaStage: "RESOLVED",
        size: numberOr(message.size, undefined),
        mimetype: optionalText(message.mimetype),
        filehash: optionalText(message.filehash),
    });
}

/**
 * The chat a message belongs to: the key's remote part, else the other party.
 * @param {Object} message
 * @returns {string}
 */
function messageChatId(message) {
    const remote = message.id && typeof message.id === "object" ? idText(message.id.remote) : "";
    if (remote) {
        return remote;
    }
    return keyFromMe(message.id) ? idText(message.to) : idText(message.from);
}

/**
 * One message.
 * Members: id, body, type, subType, t, timestamp, notifyName, from, to, self, fromMe, ack,
 * invis, isNewMsg, star, recvFresh, broadcast, isForwarded, isGroupMsg, isMedia, isMMS,
 * isNotification, isPSA, chatId, content, caption, filename, mimetype, size, lat, lng, sender,
 * mediaData, mentionedJidList, labels. The body of a file message is its caption: the page
 * keeps a picture preview there, which is no text for the host.
 * @param {Object} message  the library's message
 * @param {string} me
 * @returns {Object}
 */
function messageShape(message, me) {
    const fromMe = keyFromMe(message.id);
    const media = mediaShape(message);
    const chat = messageChatId(message);
    const body = media !== undefined ? optionalText(message.caption) : optionalText(message.body);
    const t = numberOr(message.t, undefined);
    return compact({
        id: idText(message.id),
        body: body,
        type: optionalText(message.type),
        subType: optionalText(message.subtype),
        t: t,
        timestamp: t,
        notifyName: optionalText(message.notifyName),
        from: idText(message.from) || undefined,
        to: idText(message.to) || undefined,
        self: fromMe ? "out" : "in",
        fromMe: fromMe,
        ack: numberOr(message.ack, 0),
        invis: false,
        isNewMsg: Boolean(message.isNewMsg),
        star: Boolean(message.star),
        recvFresh: !fromMe,
        broadcast: Boolean(message.broadcast),
        isForwarded: Boolean(message.isForwarded),
        isGroupMsg: isGroupId(chat),
        isMedia: media !== undefined,
        isMMS: media !== undefined,
        isNotification: NOTIFICATION_TYPES.indexOf(message.type) >= 0,
        isPSA: false,
        chatId: chat || undefined,
        content: body,
        caption: optionalText(message.caption),
        filename: optionalText(message.filename),
        mimetype: optionalText(message.mimetype),
        size: media !== undefined ? numberOr(message.size, undefined) : undefined,
        lat: coordinate(message.lat),
        lng: coordinate(message.lng),
        sender: senderShape(message, me),
        mediaData: media,
        mentionedJidList: [],
        labels: [],
    });
}

/**
 * The key of the last message received in a chat, or undefined.
 * Members: _serialized, fromMe, id, remote.
 * @param {Object} chat  the library's chat
 * @returns {Object|undefined}
 */
function lastReceivedKeyShape(chat) {
    const key = chat.lastReceivedKey;
    const serialized = idText(key);
    if (!serialized) {
        return undefined;
    }
    return {
        _serialized: serialized,
        fromMe: keyFromMe(key),
        id: typeof key.id === "string" ? key.id : serialized.split("_").pop(),
        remote: idText(key.remote) || idText(chat.id),
    };
}

/**
 * The metadata of a group chat, or undefined for other chats.
 * Members: id, creation, owner, desc, descOwner, descTime, restrict, participants (each
 * {id, isAdmin, isSuperAdmin}).
 * @param {Object} chat
 * @returns {Object|undefined}
 */
function groupMetadataShape(chat) {
    const metadata = chat.groupMetadata;
    if (!metadata) {
        return undefined;
    }
    return compact({
        id: idText(metadata.id) || idText(chat.id),
        creation: numberOr(metadata.creation, undefined),
        owner: idText(metadata.owner) || undefined,
        desc: optionalText(metadata.desc),
        descOwner: idText(metadata.descOwner) || undefined,
        descTime: numberOr(metadata.descTime, undefined),
        restrict: Boolean(metadata.restrict),
        participants: modelsOf(metadata.participants).map(participantShape),
    });
}

/**
 * One group participant: {id, isAdmin, isSuperAdmin}.
 * @param {Object} participant
 * @returns {Object}
 */
function participantShape(participant) {
    return {
        id: idText(participant.id),
        isAdmin: Boolean(participant.isAdmin),
        isSuperAdmin: Boolean(participant.isSuperAdmin),
    };
}

/**
 * One chat with the given messages.
 * Members: id, kind ("chat" or "group"), isGroup, t, unreadCount, pendingMsgs, archive,
 * isReadOnly, muteExpiration, notSpam, pin, isAnnounceGrpRestrict, contact, groupMetadata
 * (groups), lastReceivedKey (when something was received), messages.
 * @param {Object} chat      the library's chat (or {id} built from a message)
 * @param {Array}  messages  the library's messages to include
 * @param {string} me
 * @returns {Object}
 */
function chatShape(chat, messages, me) {
    const id = idText(chat.id);
    const group = typeof chat.isGroup === "boolean" ? chat.isGroup : isGroupId(id);
    const contact = chat.contact && typeof chat.contact === "object" ? chat.contact : {};
    const title = optionalText(chat.name) || optionalText(chat.formattedTitle);
    return compact({
        id: id,
        kind: group ? "group" : "chat",
        isGroup: group,
        t: numberOr(chat.t, undefined),
        unreadCount: numberOr(chat.unreadCount, 0),
        pendingMsgs: false,
        archive: Boolean(chat.archive),
        isReadOnly: Boolean(chat.isReadOnly),
        muteExpiration: numberOr(chat.muteExpiration, 0),
        notSpam: chat.notSpam === undefined ? true : Boolean(chat.notSpam),
        pin: numberOr(chat.pin, 0),
        isAnnounceGrpRestrict: false,
        contact: contactShape(contact, me, { id: id, name: title }),
        groupMetadata: group ? groupMetadataShape(chat) : undefined,
        lastReceivedKey: lastReceivedKeyShape(chat),
        messages: messages.map(function (message) {
            return messageShape(message, me);
        }),
    });
}

/**
 * The own profile.
 * Members: me, pushname, locate, lc, lg, status ({id, status}). The service no longer reports
 * the phone's battery or device, so those members are left out.
 * @param {string} me
 * @param {string} pushname
 * @param {string} status
 * @returns {Object}
 */
function meShape(me, pushname, status) {
    const language = String(navigator.language || "pt-BR").split("-");
    const lg = language[0] || "pt";
    const lc = (language[1] || "").toUpperCase();
    return compact({
        me: me,
        pushname: optionalText(pushname),
        locate: lc ? lg + "_" + lc : lg,
        lc: lc || undefined,
        lg: lg,
        status: { id: me, status: textOf(status) },
    });
}
