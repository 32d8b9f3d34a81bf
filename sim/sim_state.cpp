/*
 * Keeps the chat simulator's whole state in memory and answers three kinds of callers. Control
 * requests (setAccounts, addIncoming, addOwnMessage, addCall, setBattery, setConnection, pair,
 * unpair) change it directly. The page uses session, logout and nextQrCode, and the injected
 * script reads me, contacts, chats, unread and monitor. Named script operations go through apply,
 * which looks them up in the handlers table and logs each accepted one. Every stored message
 * passes through addMessage, which stamps the id and time and registers the chat. sendMessage also
 * keeps a copy for messagesJson, and reset puts everything back to the configured start.
 */
#include "sim/sim_state.h"

#include <QDateTime>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace chatsim {

namespace {

// Person chats are their digits plus kContactSuffix, and group chats end in kGroupSuffix; contacts
// and checkNumber tell the two apart by these endings.
constexpr auto kContactSuffix = "@c.us";
constexpr auto kGroupSuffix = "@g.us";

qint64 nowSeconds() {
    return QDateTime::currentSecsSinceEpoch();
}

// Base64url without padding, so the text has ceil(4 * bytes / 3) characters: 16 bytes give 22, 24
// give 32, 32 give 43 and 48 give 64.
QString randomText(int bytes) {
    QByteArray raw(bytes, Qt::Uninitialized);
    for (auto& b : raw)
        b = static_cast<char>(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Script arguments arrive as whatever the command gave: texts, numbers, or nothing at all.
QString argText(const QJsonArray& args, int index) {
    // A missing index yields an empty text, as do objects, arrays and nulls. Numbers and booleans
    // go through QVariant, so 5 becomes "5" and true becomes "true".
    if (index >= args.size())
        return {};
    const QJsonValue value = args.at(index);
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return {};
}

QJsonValue argValue(const QJsonArray& args, int index) {
    // A missing argument becomes a JSON null, which is then stored as it is in a message's extra
    // members.
    return index < args.size() ? args.at(index) : QJsonValue();
}

std::optional<double> numberOf(const QJsonValue& value) {
    // Takes JSON numbers and numeric texts, so " -23.5 " gives -23.5; anything else, such as
    // "abc", gives no value.
    if (value.isDouble())
        return value.toDouble();
    if (value.isString()) {
        bool ok = false;
        const double number = value.toString().trimmed().toDouble(&ok);
        if (ok)
            return number;
    }
    return std::nullopt;
}

// An account number: digits with country code, tolerating the usual punctuation.
std::optional<QString> accountNumber(const QJsonValue& value) {
    QString text;
    // Only texts and positive whole JSON numbers count: 5511912345678 is accepted, while 12.5, 0
    // and negatives are refused.
    if (value.isString())
        text = value.toString();
    else if (value.isDouble() && value.toDouble() == static_cast<double>(value.toInteger()) &&
             value.toInteger() > 0)
        text = QString::number(value.toInteger());
    else
        return std::nullopt;
    // Strips spaces, '+', parentheses, hyphens and dots, so "+55 (11) 91234-5678" becomes
    // "5511912345678", whose 13 digits pass the 8 to 15 digit check.
    static const QRegularExpression punctuation(QStringLiteral("[\\s+()\\-.]"));
    text.remove(punctuation);
    static const QRegularExpression digits(QStringLiteral("^\\d{8,15}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    return text;
}

QString mediaType(const QString& mimetype) {
    // "image/png" gives "image", while "application/pdf" or an empty type falls through to
    // "document".
    for (const char* kind : {"image", "video", "audio"})
        if (mimetype.startsWith(QLatin1String(kind) + QLatin1Char('/')))
            return QString::fromLatin1(kind);
    return QStringLiteral("document");
}

// The chat a control request names under key, or empty when the member is no number or
// chat identifier.
QString chatArg(const QJsonObject& body, const char* key) {
    const QJsonValue value = body.value(QLatin1String(key));
    if (!value.isString() || digitsOf(value.toString()).isEmpty())
        return {};
    return chatIdFor(value.toString());
}

Outcome refusedChatArg(const char* key) {
    return Outcome::refused(
        QStringLiteral("\"%1\" must be a phone number or chat identifier").arg(QLatin1String(key)));
}

// The refusal for the first of the optional members that is present but not a text.
std::optional<Outcome> refusedNonText(const QJsonObject& body, std::initializer_list<const char*> keys) {
    // Absent members pass, but an explicit null is not undefined and not a string, so it is
    // refused like a number would be.
    for (const char* key : keys) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (!value.isUndefined() && !value.isString())
            return Outcome::refused(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(key)));
    }
    return std::nullopt;
}

QString contactName(const QString& id) {
    // Uses the last four digits of the identifier's number part, so any id ending in "5678" is
    // shown as "Contato 5678".
    return QStringLiteral("Contato %1").arg(digitsOf(id).right(4));
}

} // namespace

QString digitsOf(const QString& idOrNumber) {
    QString digits;
    for (const QChar c : idOrNumber.section(QLatin1Char('@'), 0, 0))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

QString chatIdFor(const QString& idOrNumber) {
    // A text with '@' is returned trimmed but otherwise unchecked. Otherwise the digits get
    // kContactSuffix, and a text with no digits yields an empty id, which callers treat as "no
    // recipient" or "no chat".
    const QString text = idOrNumber.trimmed();
    if (text.contains(QLatin1Char('@')))
        return text;
    const QString digits = digitsOf(text);
    return digits.isEmpty() ? QString() : digits + QLatin1String(kContactSuffix);
}

QStringList readAccounts(const QString& text, QString* error) {
    // error must point to a QString, since it is written without a check. Lines may carry a '#'
    // comment, and entries are separated by ',' or ';'. The first bad entry sets the error and
    // empties the result, and repeats keep only their first place. Empty text gives an empty list
    // with an empty error, so callers tell success apart by the error.
    QStringList accounts;
    error->clear();
    static const QRegularExpression separators(QStringLiteral("[,;]"));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        for (const QString& entry :
             line.section(QLatin1Char('#'), 0, 0).split(separators, Qt::SkipEmptyParts)) {
            if (entry.trimmed().isEmpty())
                continue;
            const auto number = accountNumber(entry);
            if (!number) {
                *error = QStringLiteral("\"%1\" is not a phone number with country code (8 to 15 digits)")
                             .arg(entry.trimmed());
                return {};
            }
            if (!accounts.contains(*number))
                accounts.append(*number);
        }
    }
    return accounts;
}

SimState::SimState(Config config)
    : m_config(std::move(config)) {
    // Every runtime field gets its starting value from reset, so the constructor and a later reset
    // start from the same state.
    reset();
}

void SimState::reset() {
    // Discards accounts set through setAccounts, along with groups, messages, the log and the
    // pairing. The counter goes back to 0, so message and group ids start over.
    m_accounts = m_config.accounts;
    m_paired = false;
    m_logins = 0;
    m_token.clear();
    m_connected = true;
    m_battery = 87;
    m_name = QStringLiteral("Loja Simulada");
    m_status = QStringLiteral("Disponível");
    m_qrCount = 0;
    m_qrCode.clear();
    m_counter = 0;
    m_messages.clear();
    m_sent.clear();
    m_chatIds.clear();
    m_groups.clear();
    m_pendingCalls.clear();
    m_log.clear();
}

QString SimState::ownId() const {
    return m_config.ownNumber + QLatin1String(kContactSuffix);
}

QString SimState::newMessageId(bool fromMe, const QString& chatId) {
    // The counter is shared with opCreateGroup, so no message id repeats a group's number. With
    // the counter at 26, a page send to chat X gives "true_X_3EB0000000000000001A", where 26 is
    // hex 1A padded to 16 characters.
    ++m_counter;
    const QString serial = QString::number(m_counter, 16).toUpper().rightJustified(16, QLatin1Char('0'));
    return QStringLiteral("%1_%2_3EB0%3")
        .arg(fromMe ? QStringLiteral("true") : QStringLiteral("false"), chatId, serial);
}

QString SimState::newInviteCode() {
    return randomText(16);
}

void SimState::touchChat(const QString& chatId) {
    // Chats keep the order in which they were first touched, which chats, unreadChats and
    // stateJson then follow.
    if (!m_chatIds.contains(chatId))
        m_chatIds.append(chatId);
}

SimState::Group* SimState::findGroup(const QString& id) {
    // Only the query is trimmed, while stored ids are compared as they are; the search is linear
    // over all groups, including ones the own account has left.
    for (auto& group : m_groups)
        if (group.id == id.trimmed())
            return &group;
    return nullptr;
}

const SimState::Group* SimState::findGroup(const QString& id) const {
    // Delegates to the non-const lookup, which only reads, so both overloads share one search.
    return const_cast<SimState*>(this)->findGroup(id);
}

void SimState::record(const QString& name, const QJsonArray& args) {
    // Each entry is stamped with UTC time in ISO form with milliseconds.
    m_log.append({name, args, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs)});
}

// --- control ---

bool SimState::pair() {
    // A second pair while paired changes nothing and keeps the token. A fresh pairing gets a new
    // token and resets the login count, so session can hand the token out again.
    if (m_paired)
        return false;
    m_paired = true;
    m_logins = 0;
    m_token = randomText(24);
    return true;
}

void SimState::unpair() {
    // Clearing the token and the login count makes isValidSession false for every token until the
    // next pair.
    m_paired = false;
    m_logins = 0;
    m_token.clear();
}

Outcome SimState::setAccounts(const QJsonObject& body) {
    // The change is all or nothing: the first bad index, e.g. numbers[2], refuses the request and
    // leaves the accounts as they were. An empty array clears them, and repeats are dropped.
    const QJsonValue numbers = body.value(QLatin1String("numbers"));
    if (!numbers.isArray())
        return Outcome::refused(QStringLiteral("\"numbers\" must be an array of phone numbers"));
    QStringList accounts;
    const QJsonArray list = numbers.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const auto number = accountNumber(list.at(i));
        if (!number)
            return Outcome::refused(
                QStringLiteral("numbers[%1] is not a phone number with country code (8 to 15 digits)")
                    .arg(i));
        if (!accounts.contains(*number))
            accounts.append(*number);
    }
    m_accounts = accounts;
    return Outcome::accepted({{QStringLiteral("accounts"), QJsonArray::fromStringList(m_accounts)}});
}

Outcome SimState::addIncoming(const QJsonObject& body) {
    // "from" is required, while "body" and "type" are optional texts. A missing or blank type
    // becomes "chat", and the message is left unseen, so it counts as unread.
    Message message;
    message.chatId = chatArg(body, "from");
    if (message.chatId.isEmpty())
        return refusedChatArg("from");
    if (auto refused = refusedNonText(body, {"body", "type"}))
        return *refused;
    message.author = message.chatId;
    message.body = body.value(QLatin1String("body")).toString();
    message.type = body.value(QLatin1String("type")).toString(QStringLiteral("chat")).trimmed();
    if (message.type.isEmpty())
        message.type = QStringLiteral("chat");
    // An absent or null "lat"/"lng" is skipped; otherwise it must be a number or numeric text,
    // e.g. "-23.5".
    for (const auto& key : {"lat", "lng"}) {
        const QJsonValue value = body.value(QLatin1String(key));
        if (value.isUndefined() || value.isNull())
            continue;
        const auto number = numberOf(value);
        if (!number)
            return Outcome::refused(QStringLiteral("\"%1\" must be a number").arg(QLatin1String(key)));
        (QLatin1String(key) == QLatin1String("lat") ? message.lat : message.lng) = number;
    }
    // Only the "location" type requires both coordinates; other types may carry one or none.
    if (message.type == QLatin1String("location") && (!message.lat || !message.lng))
        return Outcome::refused(QStringLiteral("a location needs \"lat\" and \"lng\""));
    return addMessage(message);
}

Outcome SimState::addOwnMessage(const QJsonObject& body) {
    // Unlike sendMessage, this does not set seen, so the message keeps Message's default and can
    // show in ownUnread listings until a sendSeen on its chat.
    Message message;
    message.chatId = chatArg(body, "to");
    if (message.chatId.isEmpty())
        return refusedChatArg("to");
    if (auto refused = refusedNonText(body, {"body"}))
        return *refused;
    message.author = ownId();
    message.fromMe = true;
    message.type = QStringLiteral("chat");
    message.body = body.value(QLatin1String("body")).toString();
    // Not among the page's sends: the phone sent it, and the page has yet to see it.
    return addMessage(message);
}

Outcome SimState::addCall(const QJsonObject& body) {
    const QString caller = chatArg(body, "from");
    if (caller.isEmpty())
        return refusedChatArg("from");
    // Calls queue up, duplicates included, until monitor hands them out once and empties the
    // queue.
    m_pendingCalls.append(caller);
    return Outcome::accepted();
}

Outcome SimState::setBattery(const QJsonObject& body) {
    // Only a JSON number will do: 50.5, -1, 101 and the text "50" are all refused. A missing
    // member reads as -1 and fails too.
    const QJsonValue level = body.value(QLatin1String("level"));
    const double value = level.toDouble(-1);
    if (!level.isDouble() || value < 0 || value > 100 || value != static_cast<int>(value))
        return Outcome::refused(QStringLiteral("\"level\" must be a whole number from 0 to 100"));
    m_battery = static_cast<int>(value);
    return Outcome::accepted();
}

Outcome SimState::setConnection(const QJsonObject& body) {
    const QJsonValue connected = body.value(QLatin1String("connected"));
    // Only a JSON boolean is accepted; "true" as text or 1 is refused.
    if (!connected.isBool())
        return Outcome::refused(QStringLiteral("\"connected\" must be true or false"));
    m_connected = connected.toBool();
    return Outcome::accepted();
}

QJsonObject SimState::stateJson() const {
    // Counts incoming unseen messages across all chats. sessionClaimed turns true once session has
    // handed out the token since the last pairing.
    int unreadCount = 0;
    for (const auto& message : m_messages)
        unreadCount += (!message.fromMe && !message.seen) ? 1 : 0;
    return {
        {QStringLiteral("paired"), m_paired},
        {QStringLiteral("sessionClaimed"), m_logins > 0},
        {QStringLiteral("connected"), m_connected},
        {QStringLiteral("battery"), m_battery},
        {QStringLiteral("ownNumber"), m_config.ownNumber},
        {QStringLiteral("name"), m_name},
        {QStringLiteral("status"), m_status},
        {QStringLiteral("accounts"), QJsonArray::fromStringList(m_accounts)},
        {QStringLiteral("qrCodesShown"), m_qrCount},
        {QStringLiteral("qrCode"), m_qrCode},
        {QStringLiteral("chats"), QJsonArray::fromStringList(m_chatIds)},
        {QStringLiteral("groups"), groups()},
        {QStringLiteral("unread"), unreadCount},
        {QStringLiteral("pendingCalls"), QJsonArray::fromStringList(m_pendingCalls)},
        {QStringLiteral("operations"), static_cast<int>(m_log.size())},
    };
}

QJsonArray SimState::logJson() const {
    // Entries appear in the order recorded, and only operations that apply accepted are listed
    // here.
    QJsonArray log;
    for (const auto& op : m_log)
        log.append(QJsonObject{{QStringLiteral("name"), op.name},
                               {QStringLiteral("args"), op.args},
                               {QStringLiteral("time"), op.time}});
    return log;
}

QJsonArray SimState::messagesJson() const {
    // Lists only page sends kept by sendMessage, not incoming or phone-sent messages. Extra
    // members go in first, so a fixed key such as "type" overwrites an extra member of the same
    // name.
    QJsonArray sent;
    for (const auto& message : m_sent) {
        QJsonObject item = message.extra;
        item.insert(QStringLiteral("id"), message.id);
        item.insert(QStringLiteral("to"), message.chatId);
        item.insert(QStringLiteral("type"), message.type);
        item.insert(QStringLiteral("body"), message.body);
        item.insert(QStringLiteral("caption"), message.caption);
        item.insert(QStringLiteral("filename"), message.filename);
        item.insert(QStringLiteral("mimetype"), message.mimetype);
        item.insert(QStringLiteral("size"), message.size);
        item.insert(QStringLiteral("t"), message.t);
        if (message.lat)
            item.insert(QStringLiteral("lat"), *message.lat);
        if (message.lng)
            item.insert(QStringLiteral("lng"), *message.lng);
        sent.append(item);
    }
    return sent;
}

// --- the page ---

QJsonObject SimState::session(const QString& token) {
    // A valid token just confirms the login. Without one, a paired state hands out the token while
    // fewer than config.logins have been given. With logins = 1, the first tokenless call gets the
    // token and a second gets loggedIn false.
    if (isValidSession(token))
        return {{QStringLiteral("loggedIn"), true}};
    if (m_paired && m_logins < m_config.logins) {
        ++m_logins;
        return {{QStringLiteral("loggedIn"), true}, {QStringLiteral("token"), m_token}};
    }
    return {{QStringLiteral("loggedIn"), false}};
}

bool SimState::isValidSession(const QString& token) const {
    // Requires pairing, at least one token handed out, and an exact match with a non-empty token.
    return m_paired && m_logins > 0 && !token.isEmpty() && token == m_token;
}

Outcome SimState::logout(const QString& token) {
    // The logout is logged before unpair, so it appears in the log even though the session ends.
    // After it, session refuses until the next pair.
    if (!isValidSession(token))
        return Outcome::refused(QStringLiteral("no such session"));
    record(QStringLiteral("logout"), {});
    unpair();
    return Outcome::accepted();
}

QString SimState::nextQrCode() {
    // Each call counts a new code and keeps it as the current one. Both the count and the latest
    // code appear in stateJson, and the count is also the code's last comma-separated part.
    ++m_qrCount;
    m_qrCode = QStringLiteral("2@%1,%2,%3==").arg(randomText(48), randomText(32)).arg(m_qrCount);
    return m_qrCode;
}

// --- the injected script ---

QJsonObject SimState::me() const {
    // plugged is true only at a battery level of 100.
    return {
        {QStringLiteral("id"), ownId()},
        {QStringLiteral("number"), m_config.ownNumber},
        {QStringLiteral("pushname"), m_name},
        {QStringLiteral("status"), m_status},
        {QStringLiteral("battery"), m_battery},
        {QStringLiteral("plugged"), m_battery >= 100},
        {QStringLiteral("connected"), m_connected},
    };
}

QJsonArray SimState::contacts() const {
    // Configured accounts come first, in their order, then person chats not already listed; group
    // chats are left out by their suffix. exists is true only for numbers among the accounts.
    QStringList ids;
    for (const auto& number : m_accounts)
        ids.append(number + QLatin1String(kContactSuffix));
    for (const auto& chatId : m_chatIds)
        if (chatId.endsWith(QLatin1String(kContactSuffix)) && !ids.contains(chatId))
            ids.append(chatId);
    QJsonArray list;
    for (const auto& id : ids)
        list.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("name"), contactName(id)},
                                {QStringLiteral("number"), digitsOf(id)},
                                {QStringLiteral("exists"), m_accounts.contains(digitsOf(id))}});
    return list;
}

QJsonObject SimState::messageJson(const Message& message) const {
    // Extra members go first and fixed keys overwrite them. Own messages run from ownId to the
    // chat, and incoming ones from their author to ownId.
    QJsonObject item = message.extra;
    item.insert(QStringLiteral("id"), message.id);
    item.insert(QStringLiteral("chatId"), message.chatId);
    item.insert(QStringLiteral("from"), message.fromMe ? ownId() : message.author);
    item.insert(QStringLiteral("to"), message.fromMe ? message.chatId : ownId());
    item.insert(QStringLiteral("fromMe"), message.fromMe);
    item.insert(QStringLiteral("type"), message.type);
    item.insert(QStringLiteral("body"), message.body);
    item.insert(QStringLiteral("caption"), message.caption);
    item.insert(QStringLiteral("filename"), message.filename);
    item.insert(QStringLiteral("mimetype"), message.mimetype);
    item.insert(QStringLiteral("size"), message.size);
    item.insert(QStringLiteral("t"), message.t);
    item.insert(QStringLiteral("seen"), message.seen);
    item.insert(QStringLiteral("senderName"), message.fromMe ? m_name : contactName(message.author));
    if (message.lat)
        item.insert(QStringLiteral("lat"), *message.lat);
    if (message.lng)
        item.insert(QStringLiteral("lng"), *message.lng);
    return item;
}

bool SimState::isListed(const Message& message, Listing listing) {
    // Page sends are created seen, so Own only matches messages stored without seen being set,
    // such as those from addOwnMessage.
    switch (listing) {
    case Listing::All:
        return true;
    case Listing::Incoming:
        return !message.fromMe && !message.seen;
    case Listing::Own:
        return message.fromMe && !message.seen;
    }
    return false;
}

QJsonObject SimState::chatJson(const QString& chatId, Listing listing, bool onlyNew) const {
    // unreadCount and t cover all of the chat's messages, whatever the listing. t starts at the
    // group's creation, so a new empty group has a time while an empty person chat has 0.
    const Group* group = findGroup(chatId);
    QJsonArray messages;
    int unreadCount = 0;
    qint64 last = group ? group->creation : 0;
    for (const auto& message : m_messages) {
        if (message.chatId != chatId)
            continue;
        const bool unread = !message.fromMe && !message.seen;
        unreadCount += unread ? 1 : 0;
        last = std::max(last, message.t);
        // With onlyNew, messages already reported by an earlier unreadChats call are left out of
        // the list but still counted above.
        if (!isListed(message, listing) || (onlyNew && message.reported))
            continue;
        messages.append(messageJson(message));
    }
    return {
        {QStringLiteral("id"), chatId},
        {QStringLiteral("isGroup"), group != nullptr},
        {QStringLiteral("name"), group ? group->name : contactName(chatId)},
        {QStringLiteral("t"), last},
        {QStringLiteral("unreadCount"), unreadCount},
        {QStringLiteral("messages"), messages},
    };
}

QJsonArray SimState::chats() const {
    // Every known chat is listed with all its messages, even chats left empty by clearChat.
    QJsonArray list;
    for (const auto& chatId : m_chatIds)
        list.append(chatJson(chatId, Listing::All, false));
    return list;
}

QJsonArray SimState::unreadChats(Listing listing, bool onlyNew) {
    // Only chats with at least one listed message are returned.
    QJsonArray list;
    for (const auto& chatId : m_chatIds) {
        const QJsonObject chat = chatJson(chatId, listing, onlyNew);
        if (!chat.value(QLatin1String("messages")).toArray().isEmpty())
            list.append(chat);
    }
    // Marking happens after the list is built, so this call still reports the messages. With two
    // unseen incoming messages in one chat, unread(true) returns both and a second call returns
    // nothing until a new one arrives. With onlyNew false, nothing is marked.
    if (onlyNew)
        for (auto& message : m_messages)
            message.reported = message.reported || isListed(message, listing);
    return list;
}

QJsonArray SimState::unread(bool onlyNew) {
    return unreadChats(Listing::Incoming, onlyNew);
}

QJsonArray SimState::ownUnread(bool onlyNew) {
    return unreadChats(Listing::Own, onlyNew);
}

QJsonArray SimState::groups() const {
    // Groups the own account has left stay stored, so they can be rejoined by invite, but are
    // hidden here.
    QJsonArray list;
    for (const auto& group : m_groups) {
        if (!group.participants.contains(ownId()))
            continue;
        list.append(
            QJsonObject{{QStringLiteral("id"), group.id},
                        {QStringLiteral("name"), group.name},
                        {QStringLiteral("owner"), group.owner},
                        {QStringLiteral("inviteCode"), group.inviteCode},
                        {QStringLiteral("participants"), QJsonArray::fromStringList(group.participants)},
                        {QStringLiteral("admins"), QJsonArray::fromStringList(group.admins)},
                        {QStringLiteral("creation"), group.creation}});
    }
    return list;
}

QJsonObject SimState::checkNumber(const QString& idOrNumber) const {
    // A group id is valid only if the group is stored, even if the own account has left it.
    const QString text = idOrNumber.trimmed();
    if (text.endsWith(QLatin1String(kGroupSuffix)))
        return {{QStringLiteral("id"), text}, {QStringLiteral("valid"), findGroup(text) != nullptr}};
    const QString digits = digitsOf(text);
    auto exists = [this](const QString& number) {
        return !number.isEmpty() && (m_accounts.contains(number) || number == m_config.ownNumber);
    };
    // The service knows Brazilian mobiles with and without the ninth digit and answers with
    // the form the account was registered under.
    QStringList candidates{digits};
    // "5511912345678" has 13 digits with '9' at index 4, so "551112345678" is tried too. A
    // 12-digit "551112345678" also tries "5511912345678", and the first form that exists is
    // answered.
    if (digits.startsWith(QLatin1String("55")) && digits.size() == 13 && digits.at(4) == QLatin1Char('9'))
        candidates.append(digits.left(4) + digits.mid(5));
    else if (digits.startsWith(QLatin1String("55")) && digits.size() == 12)
        candidates.append(digits.left(4) + QLatin1Char('9') + digits.mid(4));
    for (const auto& candidate : candidates)
        if (exists(candidate))
            return {{QStringLiteral("id"), candidate + QLatin1String(kContactSuffix)},
                    {QStringLiteral("valid"), true}};
    // With no match, the answer is the digits plus kContactSuffix, or the trimmed text itself when
    // it has no digits.
    return {{QStringLiteral("id"), digits.isEmpty() ? text : digits + QLatin1String(kContactSuffix)},
            {QStringLiteral("valid"), false}};
}

QJsonArray SimState::delivered() const {
    // Covers every stored own message, including phone-sent ones from addOwnMessage, but not those
    // removed by clearChat.
    QJsonArray ids;
    for (const auto& message : m_messages)
        if (message.fromMe)
            ids.append(message.id);
    return ids;
}

QJsonObject SimState::monitor() {
    // Consuming poll: pending calls are emptied, and unread(true) and ownUnread(true) mark what
    // they report. A second call therefore returns only what arrived in between. loggedIn reflects
    // pairing, not whether a session was claimed.
    const QJsonArray calls = QJsonArray::fromStringList(m_pendingCalls);
    m_pendingCalls.clear();
    return {
        {QStringLiteral("loggedIn"), m_paired},   {QStringLiteral("connected"), m_connected},
        {QStringLiteral("battery"), m_battery},   {QStringLiteral("calls"), calls},
        {QStringLiteral("unread"), unread(true)}, {QStringLiteral("ownUnread"), ownUnread(true)},
    };
}

// --- operations ---

const QList<std::pair<QString, SimState::Handler>>& SimState::handlers() {
    // Maps the operation names the script uses to their handlers; the order here is the order
    // operationNames returns.
    static const QList<std::pair<QString, Handler>> table{
        {QStringLiteral("sendMessageToID"), &SimState::opSendText},
        {QStringLiteral("sendImage"), &SimState::opSendImage},
        {QStringLiteral("sendButtons"), &SimState::opSendButtons},
        {QStringLiteral("sendOptions"), &SimState::opSendOptions},
        {QStringLiteral("sendContact"), &SimState::opSendContact},
        {QStringLiteral("sendLinkWithAutoPreview"), &SimState::opSendLink},
        {QStringLiteral("sendLocation"), &SimState::opSendLocation},
        {QStringLiteral("sendPool"), &SimState::opSendPoll},
        {QStringLiteral("sendSeen"), &SimState::opSendSeen},
        {QStringLiteral("deleteConversation"), &SimState::opDeleteConversation},
        {QStringLiteral("clearChat"), &SimState::opClearChat},
        {QStringLiteral("createGroup"), &SimState::opCreateGroup},
        {QStringLiteral("addParticipant"), &SimState::opAddParticipant},
        {QStringLiteral("removeParticipant"), &SimState::opRemoveParticipant},
        {QStringLiteral("promoteParticipant"), &SimState::opPromoteParticipant},
        {QStringLiteral("demoteParticipant"), &SimState::opDemoteParticipant},
        {QStringLiteral("leaveGroup"), &SimState::opLeaveGroup},
        {QStringLiteral("joinGroupViaLink"), &SimState::opJoinViaLink},
        {QStringLiteral("revokeGroupInviteLink"), &SimState::opRevokeInvite},
        {QStringLiteral("setMyName"), &SimState::opSetName},
        {QStringLiteral("setMyStatus"), &SimState::opSetStatus},
    };
    return table;
}

QStringList SimState::operationNames() {
    QStringList names;
    for (const auto& [name, handler] : handlers())
        names.append(name);
    return names;
}

Outcome SimState::apply(const QString& name, const QJsonArray& args) {
    // Lookup is linear by exact name. Only accepted operations are logged, so a refusal leaves no
    // trace in logJson.
    for (const auto& [known, handler] : handlers()) {
        if (known != name)
            continue;
        Outcome outcome = (this->*handler)(args);
        if (outcome.ok())
            record(name, args);
        return outcome;
    }
    return Outcome::refused(QStringLiteral("unknown operation \"%1\"").arg(name));
}

Outcome SimState::sendMessage(Message message) {
    // An empty recipient is refused before addMessage, so no id is used up. The copy in m_sent is
    // taken from the stored message so it carries the id and time addMessage assigned.
    if (message.chatId.isEmpty())
        return Outcome::refused(QStringLiteral("no recipient"));
    message.fromMe = true;
    message.author = ownId();
    message.seen = true;
    const Outcome added = addMessage(message);
    m_sent.append(m_messages.last());
    return added;
}

Outcome SimState::addMessage(Message message) {
    // Any id or time set by the caller is replaced here. The chat is registered even for messages
    // that are later cleared, and the result is always accepted.
    message.id = newMessageId(message.fromMe, message.chatId);
    message.t = nowSeconds();
    touchChat(message.chatId);
    m_messages.append(message);
    return Outcome::accepted({{QStringLiteral("id"), message.id}});
}

Outcome SimState::opSendText(const QJsonArray& args) {
    // Arguments: recipient, then text.
    Message message;
    message.chatId = chatIdFor(argText(args, 0));
    message.type = QStringLiteral("chat");
    message.body = argText(args, 1);
    return sendMessage(message);
}

Outcome SimState::opSendImage(const QJsonArray& args) {
    Message message;
    // Arguments: data, recipient, file name, caption. Only the base name is kept, so
    // "C:\\dir\\a.png" or "dir/a.png" gives "a.png".
    message.chatId = chatIdFor(argText(args, 1));
    QString data = argText(args, 0).trimmed();
    QString name = argText(args, 2).trimmed();
    name = name.mid(std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\'))) + 1);
    static const QRegularExpression dataUrl(QStringLiteral("^data:([^;,]*)(;[^,]*)?,"));
    const auto match = dataUrl.match(data);
    // A prefix such as "data:image/png;base64," sets the type to "image/png" and is cut off before
    // decoding.
    if (match.hasMatch()) {
        message.mimetype = match.captured(1);
        data = data.mid(match.capturedLength());
    }
    // Without a data URL type, the type is guessed from the file name's extension. A name the
    // database does not know gives its default type, which mediaType files as "document".
    if (message.mimetype.isEmpty())
        message.mimetype = QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name();
    const auto decoded =
        QByteArray::fromBase64Encoding(data.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // Empty data or data containing U+FFFD is refused, as is any text Base64 decoding rejects. A
    // valid file with no recipient is then refused by sendMessage instead.
    if (!decoded || data.isEmpty() || data.contains(QChar(0xFFFD)))
        return Outcome::refused(QStringLiteral("the file is not valid Base64"));
    message.type = mediaType(message.mimetype);
    message.filename = name;
    message.caption = argText(args, 3);
    // size is the decoded byte count: "aGVsbG8=" decodes to 5 bytes.
    message.size = decoded.decoded.size();
    return sendMessage(message);
}

Outcome SimState::opSendButtons(const QJsonArray& args) {
    // Arguments: recipient, text, buttons (kept as given JSON), footer.
    Message message;
    message.chatId = chatIdFor(argText(args, 0));
    message.type = QStringLiteral("buttons");
    message.body = argText(args, 1);
    message.extra = {{QStringLiteral("buttons"), argValue(args, 2)},
                     {QStringLiteral("footer"), argText(args, 3)}};
    return sendMessage(message);
}

Outcome SimState::opSendOptions(const QJsonArray& args) {
    // Reads arguments 0, 1, 3, 4 and 5: recipient, title, description, button text and options
    // kept as given JSON.
    Message message;
    message.chatId = chatIdFor(argText(args, 0));
    message.type = QStringLiteral("list");
    message.body = argText(args, 1);
    message.extra = {{QStringLiteral("description"), argText(args, 3)},
                     {QStringLiteral("buttonText"), argText(args, 4)},
                     {QStringLiteral("options"), argValue(args, 5)}};
    return sendMessage(message);
}

Outcome SimState::opSendContact(const QJsonArray& args) {
    // The shared contact is normalised like a recipient, so a number becomes its chat id in both
    // body and extra.
    Message message;
    message.chatId = chatIdFor(argText(args, 0));
    message.type = QStringLiteral("vcard");
    message.body = chatIdFor(argText(args, 1));
    message.extra = {{QStringLiteral("contact"), message.body}};
    return sendMessage(message);
}

Outcome SimState::opSendLink(const QJsonArray& args) {
    // Arguments: recipient, link, then text; the link goes into extra.
    Message message;
    message.chatId = chatIdFor(argText(args, 0));
    message.type = QStringLiteral("link");
    message.body = argText(args, 2);
    message.extra = {{QStringLiteral("link"), argText(args, 1)}};
    return sendMessage(message);
}

Outcome SimState::opSendLocation(const QJsonArray& args) {
    // The second argument is an object with lat and lng, given as numbers or numeric texts, and
    // optional name and address. Coordinates are checked before the recipient.
    Message message;
    message.chatId = chatIdFor(argText(args, 0));
    const QJsonObject place = argValue(args, 1).toObject();
    message.lat = numberOf(place.value(QLatin1String("lat")));
    message.lng = numberOf(place.value(QLatin1String("lng")));
    if (!message.lat || !message.lng)
        return Outcome::refused(QStringLiteral("a location needs numeric lat and lng"));
    message.type = QStringLiteral("location");
    message.body = place.value(QLatin1String("name")).toString();
    message.extra = {{QStringLiteral("name"), message.body},
                     {QStringLiteral("address"), place.value(QLatin1String("address")).toString()}};
    return sendMessage(message);
}

Outcome SimState::opSendPoll(const QJsonArray& args) {
    // Arguments: recipient, question, then options kept as given JSON.
    Message message;
    message.chatId = chatIdFor(argText(args, 0));
    message.type = QStringLiteral("poll");
    message.body = argText(args, 1);
    message.extra = {{QStringLiteral("options"), argValue(args, 2)}};
    return sendMessage(message);
}

Outcome SimState::opSendSeen(const QJsonArray& args) {
    // Marks every message of the chat seen, own ones included, but leaves reported untouched. An
    // unknown chat is still accepted.
    const QString chatId = chatIdFor(argText(args, 0));
    if (chatId.isEmpty())
        return Outcome::refused(QStringLiteral("no chat"));
    for (auto& message : m_messages)
        if (message.chatId == chatId)
            message.seen = true;
    return Outcome::accepted();
}

Outcome SimState::opClearChat(const QJsonArray& args) {
    // Removes the chat's stored messages but keeps the chat listed and leaves the copies in
    // m_sent, so messagesJson still shows earlier sends.
    const QString chatId = chatIdFor(argText(args, 0));
    if (chatId.isEmpty())
        return Outcome::refused(QStringLiteral("no chat"));
    m_messages.removeIf([&](const Message& message) { return message.chatId == chatId; });
    return Outcome::accepted();
}

Outcome SimState::opDeleteConversation(const QJsonArray& args) {
    // Refuses exactly as clearChat does. On success it also drops the chat from the list, and for
    // a group it takes the own account out of its members and admins, so the group is left.
    const Outcome cleared = opClearChat(args);
    if (!cleared.ok())
        return cleared;
    const QString chatId = chatIdFor(argText(args, 0));
    m_chatIds.removeAll(chatId);
    if (Group* group = findGroup(chatId)) {
        group->participants.removeAll(ownId());
        group->admins.removeAll(ownId());
    }
    return Outcome::accepted();
}

Outcome SimState::opCreateGroup(const QJsonArray& args) {
    const QString name = argText(args, 0).trimmed();
    if (name.isEmpty())
        return Outcome::refused(QStringLiteral("a group needs a name"));
    Group group;
    ++m_counter;
    group.id = QStringLiteral("120363%1@g.us").arg(m_counter, 12, 10, QLatin1Char('0'));
    group.name = name;
    group.owner = ownId();
    group.inviteCode = newInviteCode();
    group.creation = nowSeconds();
    group.participants = {ownId()};
    group.admins = {ownId()};
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    // Members in the second argument may be separated by commas, semicolons or whitespace. Entries
    // without digits are skipped, and repeats are dropped.
    for (const auto& part : argText(args, 1).split(separators, Qt::SkipEmptyParts)) {
        const QString id = chatIdFor(part);
        if (!id.isEmpty() && !group.participants.contains(id))
            group.participants.append(id);
    }
    m_groups.append(group);
    touchChat(group.id);
    return Outcome::accepted({{QStringLiteral("id"), group.id}});
}

Outcome SimState::changeMembers(const QJsonArray& args, bool add, bool admin) {
    // The own account must be a member of the group. admin picks the admin list over the member
    // list.
    Group* group = findGroup(argText(args, 0));
    if (!group || !group->participants.contains(ownId()))
        return Outcome::refused(QStringLiteral("unknown group \"%1\"").arg(argText(args, 0)));
    const QString member = chatIdFor(argText(args, 1));
    if (member.isEmpty())
        return Outcome::refused(QStringLiteral("no participant"));
    QStringList& list = admin ? group->admins : group->participants;
    // Promotion needs existing membership, while adding twice changes nothing. Removing a member
    // also strips admin rights, and demotion touches only the admin list.
    if (admin && add && !group->participants.contains(member))
        return Outcome::refused(QStringLiteral("%1 is not in the group").arg(member));
    if (add && !list.contains(member))
        list.append(member);
    if (!add) {
        list.removeAll(member);
        if (!admin)
            group->admins.removeAll(member);
    }
    return Outcome::accepted();
}

Outcome SimState::opAddParticipant(const QJsonArray& args) {
    return changeMembers(args, true, false);
}
Outcome SimState::opRemoveParticipant(const QJsonArray& args) {
    return changeMembers(args, false, false);
}
Outcome SimState::opPromoteParticipant(const QJsonArray& args) {
    return changeMembers(args, true, true);
}
Outcome SimState::opDemoteParticipant(const QJsonArray& args) {
    return changeMembers(args, false, true);
}

Outcome SimState::opLeaveGroup(const QJsonArray& args) {
    // The group stays stored and in the chat list. groups() then hides it, and it can be rejoined
    // by invite.
    Group* group = findGroup(argText(args, 0));
    if (!group || !group->participants.contains(ownId()))
        return Outcome::refused(QStringLiteral("unknown group \"%1\"").arg(argText(args, 0)));
    group->participants.removeAll(ownId());
    group->admins.removeAll(ownId());
    return Outcome::accepted();
}

Outcome SimState::opJoinViaLink(const QJsonArray& args) {
    // Only the text after the last '/' is compared, so a full invite link and the bare code both
    // work. An empty code matches no group.
    const QString code = argText(args, 0).trimmed().section(QLatin1Char('/'), -1);
    for (auto& group : m_groups) {
        if (code.isEmpty() || group.inviteCode != code)
            continue;
        // Rejoining a group already joined is accepted without a duplicate entry, and the chat is
        // listed again if it was deleted.
        if (!group.participants.contains(ownId()))
            group.participants.append(ownId());
        touchChat(group.id);
        return Outcome::accepted({{QStringLiteral("id"), group.id}});
    }
    return Outcome::refused(QStringLiteral("no group has the invite \"%1\"").arg(code));
}

Outcome SimState::opRevokeInvite(const QJsonArray& args) {
    // Only an admin may revoke. The new code replaces the old, so joins with the old one are
    // refused from then on.
    Group* group = findGroup(argText(args, 0));
    if (!group || !group->admins.contains(ownId()))
        return Outcome::refused(QStringLiteral("not an administrator of \"%1\"").arg(argText(args, 0)));
    group->inviteCode = newInviteCode();
    return Outcome::accepted({{QStringLiteral("inviteCode"), group->inviteCode}});
}

Outcome SimState::opSetName(const QJsonArray& args) {
    // The name is trimmed and must not be empty.
    const QString name = argText(args, 0).trimmed();
    if (name.isEmpty())
        return Outcome::refused(QStringLiteral("the name is empty"));
    m_name = name;
    return Outcome::accepted();
}

Outcome SimState::opSetStatus(const QJsonArray& args) {
    // Any text is taken untrimmed, including an empty one.
    m_status = argText(args, 0);
    return Outcome::accepted();
}

} // namespace chatsim
