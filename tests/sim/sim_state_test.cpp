/*
 * Unit tests drive SimState directly, without a server or page. Each test builds a fresh state,
 * sometimes seeded with registered account numbers or a Config, and calls its operations through
 * apply, pair/session/logout, addIncoming/addCall/addOwnMessage and monitor. It then inspects the
 * JSON views the state exposes: logJson, messagesJson, groups, stateJson and me. Successful
 * operations append to the log, while refused ones return an Outcome whose ok() is false and, in
 * the cases here, leave the log and message list untouched. monitor() reports each new item once,
 * while unread(false) and ownUnread(false) keep listing a chat until a sendSeen on it;
 * readAccounts is checked as the parser of an accounts text.
 */
#include "sim/sim_state.h"

#include <gtest/gtest.h>

using chatsim::Outcome;
using chatsim::SimState;

namespace {

// Collects the "name" field of each log entry in order; an entry without one contributes an empty
// string, so it still takes a position in the compared list.
QStringList Names(const QJsonArray& log) {
    QStringList names;
    for (const auto& entry : log)
        names.append(entry.toObject().value(QLatin1String("name")).toString());
    return names;
}

// A missing or non-string value reads as an empty QString, which the tests use to assert absence
// with isEmpty().
QString StringAt(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

} // namespace

// The registered accounts are 5511912345678 and 552133334444. A query that differs from one of
// them only by a 9 after the first four digits resolves to the registered form: 551112345678 gains
// the 9 to become 5511912345678, and 5521933334444 loses it to become 552133334444. Text with
// spaces and a hyphen is reduced to its digits first. Unregistered numbers echo back as given with
// valid false, except 5511987650000, the account's own id, which counts as valid. 'abc' and the
// empty string come back unchanged and invalid.
TEST(SimState, NumberCheckAnswersWithTheIdTheAccountIsRegisteredUnder) {
    SimState state({{QStringLiteral("5511912345678"), QStringLiteral("552133334444")}});
    const struct {
        QString asked;
        QString id;
        bool valid;
    } cases[] = {
        {QStringLiteral("5511912345678@c.us"), QStringLiteral("5511912345678@c.us"), true},
        {QStringLiteral("551112345678@c.us"), QStringLiteral("5511912345678@c.us"),
         true}, // ninth digit added
        {QStringLiteral("5521933334444@c.us"), QStringLiteral("552133334444@c.us"),
         true}, // ninth digit dropped
        {QStringLiteral(" 55 11 91234-5678 "), QStringLiteral("5511912345678@c.us"), true},
        {QStringLiteral("5511900000000@c.us"), QStringLiteral("5511900000000@c.us"), false},
        {QStringLiteral("5511987650000@c.us"), QStringLiteral("5511987650000@c.us"), true}, // own number
        {QStringLiteral("abc"), QStringLiteral("abc"), false},
        {QString(), QString(), false},
    };
    for (const auto& c : cases) {
        const QJsonObject found = state.checkNumber(c.asked);
        // The query is streamed into each failure message so a mismatch names its input.
        EXPECT_EQ(StringAt(found, "id"), c.id) << c.asked.toStdString();
        EXPECT_EQ(found.value(QLatin1String("valid")).toBool(), c.valid) << c.asked.toStdString();
    }
}

// A fresh state starts unpaired, and pair() succeeds once, then refuses while paired. The first
// session(QString()) after pairing claims the login and returns a token; later empty-token calls
// get loggedIn false, while presenting the token keeps the login. Only logout appears in the log,
// so pair and session calls leave no entry there.
TEST(SimState, PairingIsClaimedByOnePageAndLogoutEndsIt) {
    SimState state;
    EXPECT_FALSE(state.session(QString()).value(QLatin1String("loggedIn")).toBool());
    ASSERT_TRUE(state.pair());
    EXPECT_FALSE(state.pair()); // already paired

    const QJsonObject claimed = state.session(QString());
    const QString token = StringAt(claimed, "token");
    ASSERT_FALSE(token.isEmpty());
    EXPECT_TRUE(claimed.value(QLatin1String("loggedIn")).toBool());
    // Another page (another browser profile) does not get the same login.
    EXPECT_FALSE(state.session(QString()).value(QLatin1String("loggedIn")).toBool());
    EXPECT_TRUE(state.session(token).value(QLatin1String("loggedIn")).toBool());

    // A wrong token is refused and leaves the pairing intact, which is why the following logout
    // with the right token still succeeds.
    EXPECT_FALSE(state.logout(QStringLiteral("other")).ok());
    EXPECT_TRUE(state.logout(token).ok());
    EXPECT_FALSE(state.isPaired());
    EXPECT_FALSE(state.isValidSession(token));
    EXPECT_EQ(Names(state.logJson()), QStringList{QStringLiteral("logout")});
}

// With config.logins set to 2, the first two empty-token sessions are served and a third is
// refused. unpair followed by pair resets the count, so two pages may claim again.
TEST(SimState, APairingForTwoLoginsServesTwoPagesAndNoThird) {
    SimState::Config config;
    config.logins = 2;
    SimState state(config);
    ASSERT_TRUE(state.pair());
    const QString first = StringAt(state.session(QString()), "token");
    const QString second = StringAt(state.session(QString()), "token");
    ASSERT_FALSE(first.isEmpty());
    // Both claims return the same token rather than one token per page.
    EXPECT_EQ(second, first);
    EXPECT_FALSE(state.session(QString()).value(QLatin1String("loggedIn")).toBool());
    EXPECT_TRUE(state.isValidSession(first));

    // Unpaired and paired again: two pages may log in again.
    state.unpair();
    ASSERT_TRUE(state.pair());
    EXPECT_FALSE(StringAt(state.session(QString()), "token").isEmpty());
    EXPECT_FALSE(StringAt(state.session(QString()), "token").isEmpty());
}

TEST(SimState, OperationsAreRecordedInOrderWithTheirArgumentsAndRefusalsAreNot) {
    SimState state;
    // The text mixes a non-ASCII letter, quotes, a real newline, an emoji and a literal
    // backslash-n, so the log and the sent message must keep it unchanged.
    const QString text = QStringLiteral("Olá \"amigo\"\nlinha 2 😀 \\n");
    EXPECT_TRUE(
        state.apply(QStringLiteral("sendMessageToID"), {QStringLiteral("5511912345678@c.us"), text}).ok());
    // An unknown operation, an addParticipant naming a group id that was never created, and a send
    // with an empty recipient are all refused and must not reach the log.
    EXPECT_FALSE(state.apply(QStringLiteral("format"), {}).ok());
    EXPECT_FALSE(
        state.apply(QStringLiteral("addParticipant"), {QStringLiteral("1@g.us"), QStringLiteral("55")}).ok());
    EXPECT_FALSE(state.apply(QStringLiteral("sendMessageToID"), {QString(), text}).ok()); // no recipient
    EXPECT_TRUE(state.apply(QStringLiteral("sendSeen"), {QStringLiteral("5511912345678@c.us")}).ok());
    EXPECT_TRUE(state.apply(QStringLiteral("setMyName"), {QStringLiteral("Loja Nova")}).ok());

    // The log keeps call order and holds only the three successful calls, each with its arguments
    // as given and a non-empty time stamp.
    const QJsonArray log = state.logJson();
    EXPECT_EQ(Names(log), (QStringList{QStringLiteral("sendMessageToID"), QStringLiteral("sendSeen"),
                                       QStringLiteral("setMyName")}));
    EXPECT_EQ(log.at(0).toObject().value(QLatin1String("args")).toArray().at(1).toString(), text);
    EXPECT_FALSE(StringAt(log.at(0).toObject(), "time").isEmpty());

    // Only sendMessageToID lands in messagesJson; setMyName shows up instead as the pushname
    // reported by me().
    const QJsonArray sent = state.messagesJson();
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(StringAt(sent.at(0).toObject(), "to"), QStringLiteral("5511912345678@c.us"));
    EXPECT_EQ(StringAt(sent.at(0).toObject(), "body"), text);
    EXPECT_EQ(StringAt(state.me(), "pushname"), QStringLiteral("Loja Nova"));
}

// sendImage takes data, recipient, file name and caption, in that order. The PNG carries a data:
// header and is typed image. The bare base64 PDF with a Windows path is typed document, with
// mimetype application/pdf, and keeps only its last path segment as filename. The size counts
// decoded bytes: 300 for the 'x' run and 18 for "%PDF-1.4 relatorio".
TEST(SimState, SentFilesCarryTheirTypeNameAndSize) {
    SimState state;
    const QString png =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(QByteArray(300, 'x').toBase64());
    const QString pdf = QString::fromLatin1(QByteArray("%PDF-1.4 relatorio").toBase64());
    ASSERT_TRUE(
        state
            .apply(QStringLiteral("sendImage"), {png, QStringLiteral("5511912345678@c.us"),
                                                 QStringLiteral("foto.png"), QStringLiteral("legenda")})
            .ok());
    ASSERT_TRUE(
        state
            .apply(QStringLiteral("sendImage"), {pdf, QStringLiteral("5511912345678@c.us"),
                                                 QStringLiteral("C:\\docs\\relatorio.pdf"), QString()})
            .ok());
    // Text that is not base64 is refused and adds no message, as the size of 2 below confirms.
    EXPECT_FALSE(state
                     .apply(QStringLiteral("sendImage"),
                            {QStringLiteral("not base64!"), QStringLiteral("5511912345678@c.us"),
                             QStringLiteral("a.txt"), QString()})
                     .ok());

    const QJsonArray sent = state.messagesJson();
    ASSERT_EQ(sent.size(), 2);
    const QJsonObject picture = sent.at(0).toObject();
    EXPECT_EQ(StringAt(picture, "type"), QStringLiteral("image"));
    EXPECT_EQ(StringAt(picture, "mimetype"), QStringLiteral("image/png"));
    EXPECT_EQ(StringAt(picture, "caption"), QStringLiteral("legenda"));
    EXPECT_EQ(picture.value(QLatin1String("size")).toInt(), 300);
    const QJsonObject document = sent.at(1).toObject();
    EXPECT_EQ(StringAt(document, "type"), QStringLiteral("document"));
    EXPECT_EQ(StringAt(document, "mimetype"), QStringLiteral("application/pdf"));
    EXPECT_EQ(StringAt(document, "filename"), QStringLiteral("relatorio.pdf"));
    EXPECT_EQ(document.value(QLatin1String("size")).toInt(), 18);
}

// createGroup takes a name and a comma-separated member list. The group's participants are those
// two plus the account itself, and the account alone starts as admin.
TEST(SimState, GroupAdministrationFollowsMembership) {
    SimState state;
    const QString me = QStringLiteral("5511987650000@c.us");
    const QString ana = QStringLiteral("5511912345678@c.us");
    const Outcome created =
        state.apply(QStringLiteral("createGroup"),
                    {QStringLiteral("Clientes"), QStringLiteral("5511912345678, 5521933334444")});
    ASSERT_TRUE(created.ok());
    const QString id = StringAt(created.data, "id");
    EXPECT_TRUE(id.endsWith(QLatin1String("@g.us")));
    auto group = [&] { return state.groups().at(0).toObject(); };
    EXPECT_EQ(group().value(QLatin1String("participants")).toArray().size(), 3);
    EXPECT_EQ(group().value(QLatin1String("admins")).toArray(), QJsonArray{me});

    // Promoting a number that is not a participant is refused. Promoting a member appends them
    // after the existing admin, and removing that member drops the admin role with them.
    EXPECT_FALSE(
        state.apply(QStringLiteral("promoteParticipant"), {id, QStringLiteral("5531900000000")}).ok());
    EXPECT_TRUE(state.apply(QStringLiteral("promoteParticipant"), {id, ana}).ok());
    EXPECT_EQ(group().value(QLatin1String("admins")).toArray(), (QJsonArray{me, ana}));
    EXPECT_TRUE(state.apply(QStringLiteral("removeParticipant"), {id, ana}).ok());
    EXPECT_EQ(group().value(QLatin1String("admins")).toArray(), QJsonArray{me}); // removal ends the role

    // Revoking the invite link replaces the code. After leaving, the group is gone from groups();
    // a link ending in the old code is then refused, while one ending in the new code rejoins.
    const QString oldCode = StringAt(group(), "inviteCode");
    EXPECT_TRUE(state.apply(QStringLiteral("revokeGroupInviteLink"), {id}).ok());
    const QString newCode = StringAt(group(), "inviteCode");
    EXPECT_NE(newCode, oldCode);
    EXPECT_TRUE(state.apply(QStringLiteral("leaveGroup"), {id}).ok());
    EXPECT_TRUE(state.groups().isEmpty());
    EXPECT_FALSE(
        state.apply(QStringLiteral("joinGroupViaLink"), {QStringLiteral("http://x/invite/") + oldCode}).ok());
    EXPECT_TRUE(
        state.apply(QStringLiteral("joinGroupViaLink"), {QStringLiteral("http://x/invite/") + newCode}).ok());
    EXPECT_EQ(state.groups().size(), 1);
    // deleteConversation removes both the group and its id from the chats listed by stateJson.
    EXPECT_TRUE(state.apply(QStringLiteral("deleteConversation"), {id}).ok());
    EXPECT_TRUE(state.groups().isEmpty());
    EXPECT_FALSE(state.stateJson().value(QLatin1String("chats")).toArray().contains(id));
}

// addIncoming and addCall accept a bare number and report it in @c.us form. The first monitor()
// hands out the call and the unread chat; the second returns empty lists. unread(false) still
// returns the chat until sendSeen marks it read.
TEST(SimState, UnreadMessagesAreReportedOnceAndStayUnreadUntilSeen) {
    SimState state;
    ASSERT_TRUE(state
                    .addIncoming({{QStringLiteral("from"), QStringLiteral("5511912345678")},
                                  {QStringLiteral("body"), QStringLiteral("oi")}})
                    .ok());
    ASSERT_TRUE(state.addCall({{QStringLiteral("from"), QStringLiteral("5511912345678")}}).ok());

    const QJsonObject first = state.monitor();
    EXPECT_EQ(first.value(QLatin1String("calls")).toArray(),
              QJsonArray{QStringLiteral("5511912345678@c.us")});
    const QJsonArray unread = first.value(QLatin1String("unread")).toArray();
    ASSERT_EQ(unread.size(), 1);
    const QJsonObject message =
        unread.at(0).toObject().value(QLatin1String("messages")).toArray().at(0).toObject();
    EXPECT_EQ(StringAt(message, "body"), QStringLiteral("oi"));
    EXPECT_EQ(StringAt(message, "from"), QStringLiteral("5511912345678@c.us"));

    const QJsonObject second = state.monitor();
    EXPECT_TRUE(second.value(QLatin1String("calls")).toArray().isEmpty());
    EXPECT_TRUE(second.value(QLatin1String("unread")).toArray().isEmpty());
    EXPECT_EQ(state.unread(false).size(), 1);
    ASSERT_TRUE(state.apply(QStringLiteral("sendSeen"), {QStringLiteral("5511912345678@c.us")}).ok());
    EXPECT_TRUE(state.unread(false).isEmpty());
}

// A message the account sent from the phone is listed apart from incoming ones, once by the
// monitor, until the page marks its chat seen; it is not one of the page's sends.
TEST(SimState, OwnMessagesFromThePhoneAreOwnUnreadUntilSeen) {
    SimState state;
    const QString ana = QStringLiteral("5511912345678@c.us");
    ASSERT_TRUE(state.apply(QStringLiteral("sendMessageToID"), {ana, QStringLiteral("da página")}).ok());
    ASSERT_TRUE(
        state.addIncoming({{QStringLiteral("from"), ana}, {QStringLiteral("body"), QStringLiteral("oi")}})
            .ok());
    // addOwnMessage addresses the message with a bare number under "to"; it comes back in @c.us
    // form with fromMe set.
    ASSERT_TRUE(state
                    .addOwnMessage({{QStringLiteral("to"), QStringLiteral("5511912345678")},
                                    {QStringLiteral("body"), QStringLiteral("do celular")}})
                    .ok());

    const QJsonObject first = state.monitor();
    const QJsonArray own = first.value(QLatin1String("ownUnread")).toArray();
    ASSERT_EQ(own.size(), 1);
    EXPECT_EQ(StringAt(own.at(0).toObject(), "id"), ana);
    const QJsonArray ownMessages = own.at(0).toObject().value(QLatin1String("messages")).toArray();
    ASSERT_EQ(ownMessages.size(), 1);
    const QJsonObject message = ownMessages.at(0).toObject();
    EXPECT_EQ(StringAt(message, "body"), QStringLiteral("do celular"));
    EXPECT_TRUE(message.value(QLatin1String("fromMe")).toBool());
    EXPECT_EQ(StringAt(message, "to"), ana);
    // The incoming "oi" from the same chat is listed separately under "unread", so one chat can
    // appear in both lists.
    const QJsonArray incoming = first.value(QLatin1String("unread")).toArray();
    ASSERT_EQ(incoming.size(), 1);
    const QJsonArray incomingMessages = incoming.at(0).toObject().value(QLatin1String("messages")).toArray();
    ASSERT_EQ(incomingMessages.size(), 1);
    EXPECT_EQ(StringAt(incomingMessages.at(0).toObject(), "body"), QStringLiteral("oi"));
    ASSERT_EQ(state.messagesJson().size(), 1);
    EXPECT_EQ(StringAt(state.messagesJson().at(0).toObject(), "body"), QStringLiteral("da página"));

    EXPECT_TRUE(state.monitor().value(QLatin1String("ownUnread")).toArray().isEmpty());
    EXPECT_EQ(state.ownUnread(false).size(), 1);
    ASSERT_TRUE(state.apply(QStringLiteral("sendSeen"), {ana}).ok());
    EXPECT_TRUE(state.ownUnread(false).isEmpty());
}

// readAccounts drops '#' comments and blank lines, strips '+', spaces and hyphens, accepts commas
// between numbers, and removes duplicates while keeping first-seen order. A single line that is
// not a number empties the whole result and sets the error text.
TEST(SimState, AccountsFileTakesNumbersWithCommentsAndRejectsOthers) {
    QString error;
    EXPECT_EQ(chatsim::readAccounts(
                  QStringLiteral("# clientes\n5511912345678, +55 21 3333-4444\n\n5511912345678 # de novo\n"),
                  &error),
              (QStringList{QStringLiteral("5511912345678"), QStringLiteral("552133334444")}));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(chatsim::readAccounts(QStringLiteral("5511912345678\nfulano\n"), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
