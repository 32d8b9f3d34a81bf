#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace chatsim {

// Outcome of a request that may be refused: a refusal carries a message for the 4xx answer.
struct Outcome {
    QString error;    // empty when accepted
    QJsonObject data; // the answer's payload when accepted

    bool ok() const { return error.isEmpty(); }
    static Outcome accepted(QJsonObject data = {}) { return {QString(), std::move(data)}; }
    static Outcome refused(QString message) { return {std::move(message), {}}; }
};

// How a simulator starts: the accounts that exist and the paired phone's own number.
struct SimConfig {
    QStringList accounts; // digits with country code
    QString ownNumber = QStringLiteral("5511987650000");
    int logins = 1; // browser pages that may log in to one pairing at the same time
};

// Everything the simulated chat service knows: the paired phone and its browser session,
// the accounts that exist, chats, groups, the messages sent and received, pending calls, and
// the ordered record of every operation that changed the world. It has no HTTP in it so the
// tests can drive it directly; SimServer maps requests onto it.
class SimState final {
public:
    using Config = SimConfig;

    explicit SimState(Config config = {});

    // Back to the state of construction (the accounts given at start included).
    void reset();

    // --- control (tests and the demo) ---
    bool pair();
    void unpair();
    Outcome setAccounts(const QJsonObject& body);
    Outcome addIncoming(const QJsonObject& body);
    // A message the account sent from the phone itself: the page has not seen it yet.
    Outcome addOwnMessage(const QJsonObject& body);
    Outcome addCall(const QJsonObject& body);
    Outcome setBattery(const QJsonObject& body);
    Outcome setConnection(const QJsonObject& body);
    QJsonObject stateJson() const;
    QJsonArray logJson() const;
    QJsonArray messagesJson() const;
    bool isPaired() const { return m_paired; }

    // --- the page ---
    // Tells a page whether its stored token is logged in; a page without a valid token
    // receives the pairing's token while fewer pages than Config::logins took it.
    QJsonObject session(const QString& token);
    bool isValidSession(const QString& token) const;
    Outcome logout(const QString& token);
    // A fresh login code text; the page shows a new one every 20 seconds.
    QString nextQrCode();

    // --- the injected script (raw service data; the script shapes the answers) ---
    QJsonObject me() const;
    QJsonArray contacts() const;
    QJsonArray chats() const;
    // Chats with unseen incoming messages; onlyNew keeps the messages not reported before
    // and marks them reported.
    QJsonArray unread(bool onlyNew);
    // Chats with own messages sent from the phone that the page has not seen; onlyNew as above.
    QJsonArray ownUnread(bool onlyNew);
    QJsonArray groups() const;
    QJsonObject checkNumber(const QString& idOrNumber) const;
    QJsonArray delivered() const;
    // One monitor tick: login and connection state, calls not yet reported, new unread chats
    // and new own unread chats.
    QJsonObject monitor();
    // Applies one world-changing operation named after the script function that asked for
    // it and records it with its arguments.
    Outcome apply(const QString& name, const QJsonArray& args);
    static QStringList operationNames();

private:
    struct Message {
        QString id;
        QString chatId;
        QString author;
        bool fromMe = false;
        QString type;
        QString body;
        QString caption;
        QString filename;
        QString mimetype;
        qint64 size = 0;
        std::optional<double> lat;
        std::optional<double> lng;
        QJsonObject extra;
        qint64 t = 0;
        bool seen = false;
        bool reported = false;
    };
    struct Group {
        QString id;
        QString name;
        QString owner;
        QString inviteCode;
        QStringList participants;
        QStringList admins;
        qint64 creation = 0;
    };
    struct Operation {
        QString name;
        QJsonArray args;
        QString time;
    };
    using Handler = Outcome (SimState::*)(const QJsonArray&);
    // Which messages of a chat a listing holds.
    enum class Listing { All, Incoming, Own };
    static bool isListed(const Message& message, Listing listing);

    QString ownId() const;
    QString newMessageId(bool fromMe, const QString& chatId);
    QString newInviteCode();
    void touchChat(const QString& chatId);
    Group* findGroup(const QString& id);
    const Group* findGroup(const QString& id) const;
    // Files a message in its chat with a fresh id and time.
    Outcome addMessage(Message message);
    Outcome sendMessage(Message message);
    QJsonObject messageJson(const Message& message) const;
    QJsonObject chatJson(const QString& chatId, Listing listing, bool onlyNew) const;
    QJsonArray unreadChats(Listing listing, bool onlyNew);
    void record(const QString& name, const QJsonArray& args);

    Outcome opSendText(const QJsonArray& args);
    Outcome opSendImage(const QJsonArray& args);
    Outcome opSendButtons(const QJsonArray& args);
    Outcome opSendOptions(const QJsonArray& args);
    Outcome opSendContact(const QJsonArray& args);
    Outcome opSendLink(const QJsonArray& args);
    Outcome opSendLocation(const QJsonArray& args);
    Outcome opSendPoll(const QJsonArray& args);
    Outcome opSendSeen(const QJsonArray& args);
    Outcome opDeleteConversation(const QJsonArray& args);
    Outcome opClearChat(const QJsonArray& args);
    Outcome opCreateGroup(const QJsonArray& args);
    Outcome opAddParticipant(const QJsonArray& args);
    Outcome opRemoveParticipant(const QJsonArray& args);
    Outcome opPromoteParticipant(const QJsonArray& args);
    Outcome opDemoteParticipant(const QJsonArray& args);
    Outcome opLeaveGroup(const QJsonArray& args);
    Outcome opJoinViaLink(const QJsonArray& args);
    Outcome opRevokeInvite(const QJsonArray& args);
    Outcome opSetName(const QJsonArray& args);
    Outcome opSetStatus(const QJsonArray& args);
    Outcome changeMembers(const QJsonArray& args, bool add, bool admin);

    static const QList<std::pair<QString, Handler>>& handlers();

    Config m_config;
    QStringList m_accounts;
    bool m_paired = false;
    int m_logins = 0; // pages that took the pairing's token
    QString m_token;
    bool m_connected = true;
    int m_battery = 87;
    QString m_name;
    QString m_status;
    int m_qrCount = 0;
    QString m_qrCode;
    qint64 m_counter = 0;
    QList<Message> m_messages;
    // Every message the account sent, kept when its chat is cleared or deleted.
    QList<Message> m_sent;
    QStringList m_chatIds;
    QList<Group> m_groups;
    QStringList m_pendingCalls;
    QList<Operation> m_log;
};

// "5511...@c.us" for digits, the text itself when it already names a chat ("...@g.us").
QString chatIdFor(const QString& idOrNumber);
// Digits of the user part of an identifier or number.
QString digitsOf(const QString& idOrNumber);
// The account numbers of an accounts file: numbers separated by commas, semicolons or line
// breaks (blanks, "+", "-" and parentheses inside a number are allowed), "#" starting a
// comment. Empty with *error set when an entry is not a number.
QStringList readAccounts(const QString& text, QString* error);

} // namespace chatsim
