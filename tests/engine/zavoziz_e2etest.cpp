#include "engine/zavoziz.h"

#include "console/console.h"
#include "console/frm_qrcode.h"
#include "engine/adjust_number.h"
#include "engine/config.h"
#include "tests/common/chatsim_process.h"
#include "tests/common/qt_printers.h"
#include "tests/common/scripted_dialogs.h"
#include "tests/common/wait.h"
#include "tests/engine/engine_fixture.h"

#include <QBuffer>
#include <QDateTime>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// The engine against the simulator in real Qt WebEngine: each login mode, then everything an
// application does with a logged-in engine, a lost connection and a fresh login with the
// same browser profile. The tests run in their order and share the simulator and the profile.

namespace {

// Two logins per pairing: a page closed a moment ago may still run its script and hold a
// session while the next page of the profile logs in.
const auto* const kSim = ::testing::AddGlobalTestEnvironment(
    new ChatSimEnvironment({QStringLiteral("--logins"), QStringLiteral("2")}));
const auto* const kRuntime =
    ::testing::AddGlobalTestEnvironment(new EngineRuntimeEnvironment(&ChatSimEnvironment::PageUrl));

constexpr int kLoginMs = 60000;
constexpr int kAnswerMs = 20000;

const QString kOwn = QStringLiteral("5511987650000");
const QString kAna = QStringLiteral("5511912345678");
const QString kBia = QStringLiteral("552133334444");
// The identifiers the dispatch monitor passes: full number and suffix.
const QString kAnaId = kAna + QStringLiteral("@c.us");
const QString kBiaId = kBia + QStringLiteral("@c.us");

ChatSimProcess& Sim() {
    return ChatSimEnvironment::Sim();
}

class ZAvozizE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(Sim()
                      .Post(QStringLiteral("/control/accounts"),
                            {{QStringLiteral("numbers"), QJsonArray{kAna, kBia}}})
                      .status,
                  200);
        engine = std::make_unique<ZAvoziz>();
        engine->Config().SetAutoDelay(200);
        RecordEvents(*engine, events);
    }
    void TearDown() override {
        if (!FrmConsole.isNull()) {
            EXPECT_TRUE(DisconnectAndForgetConsole(*engine));
        }
        engine.reset();
    }

    // The phone is not paired: the page shows login codes.
    static void Unpair() { ASSERT_EQ(Sim().Post(QStringLiteral("/control/unpair")).status, 200); }
    static void Pair() { ASSERT_EQ(Sim().Post(QStringLiteral("/control/pair")).status, 200); }
    bool WaitEvent(const QString& prefix, int timeoutMs = kAnswerMs) {
        return WaitUntil([&] { return !events.filter(prefix).isEmpty(); }, timeoutMs);
    }
    // The simulator's record of the messages this account sent.
    static QJsonArray SentMessages() { return Sim().Get(QStringLiteral("/control/messages")).Array(); }

    ScopedScriptedDialogs dialogs;
    std::unique_ptr<ZAvoziz> engine;
    QStringList events;
};

TEST_F(ZAvozizE2e, LoginWithoutWindowHandsTheCodesToOnGetQrCode) {
    ASSERT_NO_FATAL_FAILURE(Unpair());
    engine->SetQrCodeStyle(Ft_None);
    int usableCodes = 0;
    engine->OnGetQrCode = [&usableCodes](QObject*, TResultQRCodeClass* code) {
        usableCodes += code->AQrCodeQuestion() && !code->AQrCodeImage().isNull() ? 1 : 0;
    };
    engine->FormQrCodeStart(false);
    ASSERT_TRUE(WaitUntil([&] { return usableCodes > 0; }, kLoginMs));
    EXPECT_FALSE(engine->FormQrCodeShowing());

    ASSERT_NO_FATAL_FAILURE(Pair());
    ASSERT_TRUE(WaitInitialized(*engine, kLoginMs));
    EXPECT_TRUE(engine->TestConnect());
    EXPECT_TRUE(events.contains(QStringLiteral("OnConnected")));
}

TEST_F(ZAvozizE2e, LoginThroughTheQrWindow) {
    ASSERT_NO_FATAL_FAILURE(Unpair());
    engine->SetQrCodeStyle(Ft_Desktop);
    engine->FormQrCodeStart(true);
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetQrCode code"), kLoginMs));
    EXPECT_TRUE(engine->FormQrCodeShowing());

    ASSERT_NO_FATAL_FAILURE(Pair());
    ASSERT_TRUE(WaitInitialized(*engine, kLoginMs));
    // The first answer of another kind (the own number) closes the QR window.
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetMyNumber")));
    EXPECT_FALSE(engine->FormQrCodeShowing());
}

TEST_F(ZAvozizE2e, LoginInThePageThenEveryKindOfTraffic) {
    ASSERT_NO_FATAL_FAILURE(Unpair());
    engine->FormQrCodeStart(false);
    ASSERT_TRUE(WaitUntil(
        [] {
            return Sim().Get(QStringLiteral("/control/state")).Object().value(u"qrCodesShown").toInt() > 0;
        },
        kLoginMs));
    ASSERT_NO_FATAL_FAILURE(Pair());
    ASSERT_TRUE(WaitInitialized(*engine, kLoginMs));
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetMyNumber")));
    EXPECT_EQ(engine->MyNumber(), engine->AjustNumber().FormatOut(kOwn));

    // Texts arrive exactly as given, whatever they hold; the ERP's backslash-n is a line break.
    const QList<std::pair<QString, QString>> texts{
        {QStringLiteral("Olá, \"Ana\" – ação às 9h ✅ 😀"), QStringLiteral("Olá, \"Ana\" – ação às 9h ✅ 😀")},
        {QStringLiteral("linha 1\\nlinha 2"), QStringLiteral("linha 1\nlinha 2")},
        {QStringLiteral("\"); window.WAPI = null; (\""), QStringLiteral("\"); window.WAPI = null; (\"")},
        {QStringLiteral("\\\"; alert(1); //</script>"), QStringLiteral("\\\"; alert(1); //</script>")},
        {QStringLiteral("`${1+1}` ' \\u0041 \\x41"), QStringLiteral("`${1+1}` ' \\u0041 \\x41")},
    };
    for (const auto& [given, expected] : texts)
        engine->Send(kAnaId, given);
    ASSERT_TRUE(WaitUntil([&] { return SentMessages().size() >= texts.size(); }, kAnswerMs))
        << Sim().Get(QStringLiteral("/control/log")).body.toStdString() << "\n"
        << events.join(u'\n').toStdString();
    QStringList arrived;
    for (const QJsonValue message : SentMessages())
        arrived << message[u"body"].toString();
    QStringList expected;
    for (const auto& text : texts)
        expected << text.second;
    arrived.sort();
    expected.sort();
    EXPECT_EQ(arrived, expected);

    // Each send is confirmed with the id the service gave its message, and the page finds
    // each text among the chat's own messages; a text never sent and a chat without
    // messages are not found.
    QStringList messageIds;
    for (const QJsonValue message : SentMessages())
        messageIds << QStringLiteral("OnSendConfirmation %1 %2 true ").arg(kAnaId, message[u"id"].toString());
    ASSERT_TRUE(
        WaitUntil([&] { return events.filter(QStringLiteral("OnSendConfirmation")).size() >= texts.size(); },
                  kAnswerMs));
    QStringList confirmations = events.filter(QStringLiteral("OnSendConfirmation"));
    confirmations.sort();
    messageIds.sort();
    EXPECT_EQ(confirmations, messageIds);
    const qint64 since = QDateTime::currentSecsSinceEpoch() - 60;
    for (const auto& text : texts)
        engine->CheckSentMessage(kAnaId, text.first, since);
    engine->CheckSentMessage(kAnaId, QStringLiteral("nunca enviado"), since);
    engine->CheckSentMessage(kAnaId, texts.first().first, since + 3600);
    engine->CheckSentMessage(kBiaId, texts.first().first, since);
    ASSERT_TRUE(WaitUntil(
        [&] { return events.filter(QStringLiteral("OnSentMessageCheck")).size() == texts.size() + 3; },
        kAnswerMs));
    // The page answers in the order its look-ups end.
    const QStringList checks = events.filter(QStringLiteral("OnSentMessageCheck"));
    const QStringList found = checks.filter(QStringLiteral(" true "));
    ASSERT_EQ(found.size(), texts.size()) << checks.join(u'\n').toStdString();
    for (const QString& check : found) {
        EXPECT_TRUE(check.startsWith(QStringLiteral("OnSentMessageCheck %1 %2 true ").arg(kAnaId).arg(since)))
            << check.toStdString();
        EXPECT_TRUE(std::any_of(messageIds.begin(), messageIds.end(), [&](const QString& id) {
            return id.section(u' ', 2, 2) == check.section(u' ', 4, 4);
        })) << check.toStdString();
    }
    QStringList notFound = checks.filter(QStringLiteral(" false "));
    notFound.sort();
    QStringList expectedNotFound{
        QStringLiteral("OnSentMessageCheck %1 %2 false  ").arg(kAnaId).arg(since),
        QStringLiteral("OnSentMessageCheck %1 %2 false  ").arg(kAnaId).arg(since + 3600),
        QStringLiteral("OnSentMessageCheck %1 %2 false  ").arg(kBiaId).arg(since)};
    expectedNotFound.sort();
    EXPECT_EQ(notFound, expectedNotFound);

    // The same text sent a second time: the page names both messages, oldest first.
    engine->Send(kAnaId, texts.first().first);
    ASSERT_TRUE(WaitUntil([&] { return SentMessages().size() > texts.size(); }, kAnswerMs));
    QStringList twice;
    for (const QJsonValue message : SentMessages())
        if (message[u"body"].toString() == texts.first().second)
            twice << message[u"id"].toString();
    ASSERT_EQ(twice.size(), 2);
    engine->CheckSentMessage(kAnaId, texts.first().first, since);
    ASSERT_TRUE(WaitUntil(
        [&] { return events.filter(QStringLiteral("OnSentMessageCheck")).size() == texts.size() + 4; },
        kAnswerMs));
    EXPECT_EQ(events.filter(QStringLiteral("OnSentMessageCheck")).last(),
              QStringLiteral("OnSentMessageCheck %1 %2 true %3 %4")
                  .arg(kAnaId)
                  .arg(since)
                  .arg(twice.first(), twice.join(u',')));

    // Number checks.
    engine->NewCheckIsValidNumber(kAnaId);
    engine->NewCheckIsValidNumber(QStringLiteral("5511900000000@c.us"));
    ASSERT_TRUE(
        WaitUntil([&] { return events.filter(QStringLiteral("OnNewGetNumber")).size() == 2; }, kAnswerMs));
    EXPECT_TRUE(events.contains(QStringLiteral("OnNewGetNumber %1@c.us true").arg(kAna)));
    EXPECT_TRUE(events.contains(QStringLiteral("OnNewGetNumber 5511900000000@c.us false")));

    // A small picture.
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("ponto.png"));
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    QFile file(picture);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString data =
        QStringLiteral("data:image/png;base64,") + QString::fromLatin1(file.readAll().toBase64());
    engine->SendFile(kBiaId, picture, QStringLiteral("o ponto"));
    const auto pictureArrived = [&] {
        for (const QJsonValue op : Sim().Get(QStringLiteral("/control/log")).Array())
            if (op[u"args"][0].toString() == data)
                return true;
        return false;
    };
    EXPECT_TRUE(WaitUntil(pictureArrived, kAnswerMs));

    // A group, a participant and the follow-up list.
    events.clear();
    engine->createGroup(QStringLiteral("Equipe"), kAnaId);
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetAllGroupList")));
    const QString groups = events.filter(QStringLiteral("OnGetAllGroupList")).last();
    const QString groupId = groups.section(u' ', 1).section(u',', -1);
    ASSERT_TRUE(groupId.endsWith(u"@g.us")) << groups.toStdString();
    engine->GroupAddParticipant(groupId, kBiaId);
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetAllGroupContacts")));
    EXPECT_TRUE(events.filter(QStringLiteral("OnGetAllGroupContacts")).last().contains(kBia));

    // Lists.
    events.clear();
    engine->GetAllContacts();
    engine->GetAllChats();
    engine->GetAllGroups();
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetAllContactList")));
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetChatList")));
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnGetAllGroupList")));
    EXPECT_NE(events.filter(QStringLiteral("OnGetAllContactList")).first(), u"OnGetAllContactList 0");
    EXPECT_TRUE(events.filter(QStringLiteral("OnGetAllGroupList")).first().contains(groupId));
    ASSERT_NE(engine->GetChat(0), nullptr);
    EXPECT_FALSE(engine->GetChat(0)->Id().isEmpty());

    // An incoming message, reported by the script's monitor.
    QString unreadBody;
    engine->OnGetUnReadMessages = [&unreadBody](TChatList* chats) {
        for (const auto& chat : chats->result())
            for (const auto& message : chat->Messages())
                unreadBody = message->Body();
    };
    ASSERT_EQ(
        Sim()
            .Post(QStringLiteral("/control/incoming"),
                  {{QStringLiteral("from"), kBia}, {QStringLiteral("body"), QStringLiteral("Bom dia!")}})
            .status,
        200);
    EXPECT_TRUE(WaitUntil([&] { return unreadBody == u"Bom dia!"; }, kAnswerMs));

    // A low battery. The real service no longer reports the phone's battery, and its script
    // says so as an error rather than leaving the question unanswered.
    ASSERT_EQ(Sim().Post(QStringLiteral("/control/battery"), {{QStringLiteral("level"), 25}}).status, 200);
    engine->GetBatteryStatus();
    if (ChatSimProcess::Face() == u"wpp")
        EXPECT_TRUE(WaitEvent(QStringLiteral("OnErroAndWarning getBatteryLevel: ")));
    else
        EXPECT_TRUE(WaitEvent(QStringLiteral("OnLowBattery 25")));

    // The connection is lost: the engine disconnects by itself.
    events.clear();
    ASSERT_EQ(
        Sim().Post(QStringLiteral("/control/connection"), {{QStringLiteral("connected"), false}}).status,
        200);
    ASSERT_TRUE(WaitEvent(QStringLiteral("OnDisconnectedBrute")));
    ASSERT_TRUE(WaitUntil([&] { return engine->Status() == Inject_Destroy; }, kAnswerMs));
    EXPECT_EQ(events.first(), u"OnDisconnectedBrute");
    EXPECT_EQ(events.last(), u"OnGetStatus Inject_Destroy");
    ASSERT_TRUE(WaitUntil([] { return FrmConsole.isNull(); }, kAnswerMs));

    // A fresh login with the same profile needs no new code.
    ASSERT_EQ(Sim().Post(QStringLiteral("/control/connection"), {{QStringLiteral("connected"), true}}).status,
              200);
    const int codesBefore =
        Sim().Get(QStringLiteral("/control/state")).Object().value(u"qrCodesShown").toInt();
    events.clear();
    engine->FormQrCodeStart(false);
    ASSERT_TRUE(WaitInitialized(*engine, kLoginMs)) << events.join(u'\n').toStdString();
    EXPECT_EQ(Sim().Get(QStringLiteral("/control/state")).Object().value(u"qrCodesShown").toInt(),
              codesBefore);
}

// A message the account sent from the phone itself reaches OnGetUnReadMessagesFromMe through
// the script's monitor, once, and is never taken for an incoming one.
TEST_F(ZAvozizE2e, OwnMessageFromThePhoneRaisesOnGetUnReadMessagesFromMe) {
    ASSERT_NO_FATAL_FAILURE(Pair());
    engine->FormQrCodeStart(false);
    ASSERT_TRUE(WaitInitialized(*engine, kLoginMs)) << events.join(u'\n').toStdString();

    const auto bodiesInto = [](QStringList& bodies) {
        return [&bodies](TChatList* chats) {
            for (const auto& chat : chats->result())
                for (const auto& message : chat->Messages())
                    bodies
                        << QStringLiteral("%1 %2 %3").arg(chat->Id(), message->Body()).arg(message->FromMe());
        };
    };
    QStringList own;
    QStringList incoming;
    engine->OnGetUnReadMessagesFromMe = bodiesInto(own);
    engine->OnGetUnReadMessages = bodiesInto(incoming);
    const QStringList texts{QStringLiteral("Enviada do celular"), QStringLiteral("Outra, também do celular")};
    QStringList expected;
    for (const QString& text : texts) {
        ASSERT_EQ(Sim()
                      .Post(QStringLiteral("/control/own-message"),
                            {{QStringLiteral("to"), kAna}, {QStringLiteral("body"), text}})
                      .status,
                  200);
        expected << QStringLiteral("%1 %2 1").arg(kAnaId, text);
        ASSERT_TRUE(WaitUntil([&] { return own.contains(expected.last()); }, kAnswerMs))
            << own.join(u'\n').toStdString();
    }
    EXPECT_EQ(own, expected);
    EXPECT_TRUE(incoming.isEmpty()) << incoming.join(u'\n').toStdString();
}

// Closing the browser under its own console callback crashed the page: a handler of a number
// check's answer that disconnects, at once or from a zero timer, has the browser closed once the
// console line is done.
TEST_F(ZAvozizE2e, AHandlerThatDisconnectsEndsTheLoginWithoutACrash) {
    ASSERT_NO_FATAL_FAILURE(Pair());
    for (const auto& h : DisconnectingHandlers()) {
        SCOPED_TRACE(h.name);
        engine->FormQrCodeStart(false);
        ASSERT_TRUE(WaitInitialized(*engine, kLoginMs))
            << events.join(u'\n').toStdString() << "\n"
            << EngineRuntimeEnvironment::LogText().right(6000).toStdString() << "\n"
            << Sim().Get(QStringLiteral("/control/state")).body.toStdString();
        bool answered = false;
        engine->OnNewGetNumber = [&](TReturnCheckNumber*) {
            answered = true;
            h.disconnect(*engine);
        };
        engine->NewCheckIsValidNumber(kAnaId);
        ASSERT_TRUE(WaitUntil([&] { return answered; }, kAnswerMs));
        EXPECT_TRUE(
            WaitUntil([&] { return engine->Status() == Inject_Destroy && FrmConsole.isNull(); }, kAnswerMs));
    }
}

} // namespace
