#include "tests/common/wait.h"
#include "tests/script/script_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// Our adapter (without the library) over a small stand-in library in a real page: what it
// answers on the console for the outcomes the service can have.

namespace {

const QString kAna = QStringLiteral("5511911111111@c.us");
const QString kBia = QStringLiteral("552133334444@c.us");

class Adapter : public ::testing::Test {
protected:
    void SetUp() override {
        const QString adapter = BuiltScript(QStringLiteral("js-adapter.abr"));
        ASSERT_FALSE(adapter.isEmpty()) << "build the target injected_script first";
        ASSERT_TRUE(m_page.LoadBlank());
        m_page.Eval(TestFile(QStringLiteral("fake_wpp.js")));
        m_page.Eval(adapter);
        ASSERT_EQ(m_page.Eval(QStringLiteral("typeof window.WAPI")).toString(), u"object")
            << m_page.lines.join(u'\n').toStdString();
    }

    // Runs a call from a clean console.
    void Call(const QString& script) {
        m_page.lines.clear();
        m_page.Eval(script);
    }

    // The first answer of that name since the last call: its envelope, or an empty object.
    QJsonObject WaitForAnswer(const QString& name) {
        const QString line = m_page.WaitForLine([&](const QString& text) { return NameOf(text) == name; });
        return QJsonDocument::fromJson(line.toUtf8()).object();
    }

    // The payload of a text answer ({"result": ...} inside the envelope's text).
    QJsonValue PayloadOf(const QJsonObject& envelope) {
        return QJsonDocument::fromJson(envelope.value(u"result").toString().toUtf8())
            .object()
            .value(u"result");
    }

    qsizetype Count(const QString& name) const {
        return std::count_if(m_page.lines.begin(), m_page.lines.end(),
                             [&](const QString& line) { return NameOf(line) == name; });
    }

    static QString NameOf(const QString& line) {
        return QJsonDocument::fromJson(line.toUtf8()).object().value(u"name").toString();
    }

    TScriptPage m_page;
};

TEST_F(Adapter, TheSendConfirmationFollowsWhatTheServiceSaid) {
    const struct {
        const char* name;
        const char* outcome; // window.fake.send
        bool sent;
        const char* error;
    } cases[] = {
        {"taken", "{ack: 1, result: 'OK'}", true, ""},
        {"reached the server, no result", "{ack: 1, result: null}", true, ""},
        {"refused by the service", "{ack: 1, result: 'ERROR_EXPIRED'}", false,
         "the service refused the message: ERROR_EXPIRED"},
        {"failed on the way", "{ack: -1, result: null}", false, "the service refused the message (ack -1)"},
        // Still waiting in the page: it may go out later, so the host must look before resending.
        {"waiting in the page", "{ack: 0, result: null}", false, "timeout"},
        {"refused by the library", "{error: 'invalid wid'}", false, "invalid wid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_page.Eval(QStringLiteral("window.fake.send = %1;").arg(QLatin1String(c.outcome)));
        Call(QStringLiteral(R"(window.WAPI.sendMessageToID("%1", "Olá\n\"aspas\" </script>"))").arg(kAna));
        const QJsonObject result =
            WaitForAnswer(QStringLiteral("SendConfirmation")).value(u"result").toObject();
        EXPECT_EQ(result.value(u"id").toString(), kAna);
        EXPECT_EQ(result.value(u"sent").toBool(), c.sent);
        EXPECT_EQ(result.value(u"error").toString(), QString::fromUtf8(c.error));
        EXPECT_EQ(result.value(u"messageId").toString().isEmpty(), !c.sent);
        EXPECT_EQ(Count(QStringLiteral("SendConfirmation")), 1);
    }
    // The text reached the library exactly as the host wrote it.
    EXPECT_EQ(m_page.Eval(QStringLiteral("window.fake.sentTexts[0][1]")).toString(),
              QStringLiteral("Olá\n\"aspas\" </script>"));
}

TEST_F(Adapter, TheSentMessageCheckAnswersOnlyADefiniteLook) {
    m_page.Eval(QStringLiteral(R"({
        const f = window.fake;
        f.chats = [{id: f.wid("%1")}, {id: f.wid("%2")}];
        f.unreadable = ["%2"];
        f.messages["%1"] = [
            {id: f.key(true, "%1", "M1"), body: "Olá", t: 100},
            {id: f.key(false, "%1", "M2"), body: "Olá", t: 200},
            {id: f.key(true, "%1", "M3"), body: "Outro", t: 300},
            {id: f.key(true, "%1", "M4"), body: "Olá", t: 400}];
    })")
                    .arg(kAna, kBia));
    const struct {
        QString chat;
        const char* text;
        int since;
        bool found;
        QStringList messageIds; // every own message with the text since the time, oldest first
    } cases[] = {
        {kAna, "Olá", 50, true, {"true_5511911111111@c.us_M1", "true_5511911111111@c.us_M4"}},
        // Only own messages at or after the time count.
        {kAna, "Olá", 150, true, {"true_5511911111111@c.us_M4"}},
        {kAna, "Olá", 401, false, {}},
        {kAna, "Outro", 300, true, {"true_5511911111111@c.us_M3"}},
        {kAna, "outro", 0, false, {}},
        // A chat the account never had: nothing was sent there.
        {QStringLiteral("5511977776666@c.us"), "Olá", 0, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chat.toStdString() + " " + c.text);
        Call(QStringLiteral(R"(window.WAPI.checkSentMessage("%1", "%2", %3))")
                 .arg(c.chat, QString::fromUtf8(c.text))
                 .arg(c.since));
        const QJsonObject result =
            WaitForAnswer(QStringLiteral("SentMessageCheck")).value(u"result").toObject();
        EXPECT_EQ(result.value(u"id").toString(), c.chat);
        EXPECT_EQ(result.value(u"since").toInt(), c.since);
        EXPECT_EQ(result.value(u"found").toBool(), c.found);
        EXPECT_EQ(result.value(u"messageId").toString(), c.messageIds.value(0));
        QStringList ids;
        for (const QJsonValue id : result.value(u"messageIds").toArray())
            ids << id.toString();
        EXPECT_EQ(ids, c.messageIds);
    }

    // A chat that exists but cannot be read: no answer, so the host keeps the notice pending
    // instead of sending it a second time.
    Call(QStringLiteral(R"(window.WAPI.checkSentMessage("%1", "Olá", 0))").arg(kBia));
    EXPECT_FALSE(m_page
                     .WaitForLine([](const QString& line) {
                         return line.startsWith(u"WAPI: checkSentMessage failed");
                     })
                     .isEmpty());
    EXPECT_EQ(Count(QStringLiteral("SentMessageCheck")), 0);
}

TEST_F(Adapter, WhatTheServiceNoLongerOffersIsReportedAsAnError) {
    const struct {
        QString call;
        const char* command;
        QString id;
    } cases[] = {
        {QStringLiteral(R"(window.WAPI.sendButtons("%1","Title",[{id:"1",text:"Sim"}],"rodapé"))").arg(kAna),
         "sendButtons", kAna},
        {QStringLiteral(R"(window.WAPI.sendOptions("%1","T1","","T2","Abrir",[]))").arg(kAna), "sendOptions",
         kAna},
        {QStringLiteral("window.WAPI.getBatteryLevel()"), "getBatteryLevel", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        Call(c.call);
        const QJsonObject result = WaitForAnswer(QStringLiteral("ScriptError")).value(u"result").toObject();
        EXPECT_EQ(result.value(u"command").toString(), QString::fromUtf8(c.command));
        EXPECT_EQ(result.value(u"id").toString(), c.id);
        EXPECT_FALSE(result.value(u"error").toString().isEmpty());
    }
    // A periodic battery check reports the missing battery once, not at every check.
    Call(QStringLiteral("window.WAPI.getBatteryLevel()"));
    EXPECT_FALSE(
        m_page.WaitForLine([](const QString& line) { return line.startsWith(u"WAPI: getBatteryLevel"); })
            .isEmpty());
    EXPECT_EQ(Count(QStringLiteral("ScriptError")), 0);
}

TEST_F(Adapter, TheMonitorReportsEachUnreadMessageOnceAndCallsWhileItRuns) {
    m_page.Eval(QStringLiteral(R"({
        const f = window.fake;
        f.chats = [{id: f.wid("%1"), unreadCount: 1, isGroup: false, name: "Ana"}];
        f.messages["%1"] = [{id: f.key(false, "%1", "M1"), body: "Oi", type: "chat", t: 100,
                             from: f.wid("%1"), to: f.wid("5511900000000@c.us")}];
    })")
                    .arg(kAna));
    Call(QStringLiteral("startMonitor(60)"));
    const QJsonArray first = PayloadOf(WaitForAnswer(QStringLiteral("getUnreadMessages"))).toArray();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(first.at(0).toObject().value(u"id").toString(), kAna);
    const QJsonArray messages = first.at(0).toObject().value(u"messages").toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0).toObject().value(u"body").toString(), u"Oi");
    EXPECT_EQ(messages.at(0).toObject().value(u"sender").toObject().value(u"id").toString(), kAna);

    // A new start runs a tick at once: the message was reported already.
    Call(QStringLiteral("startMonitor(60)"));
    EXPECT_EQ(WaitForAnswer(QStringLiteral("getUnreadMessages")).value(u"result").toString(),
              QStringLiteral(R"({"result":[]})"));

    Call(QStringLiteral("window.fake.emit('call.incoming_call', {sender: window.fake.wid('%1')})").arg(kBia));
    EXPECT_EQ(PayloadOf(WaitForAnswer(QStringLiteral("GetIncomingCall"))).toString(), kBia);

    Call(QStringLiteral(
             "stopMonitor(); window.fake.emit('call.incoming_call', {sender: window.fake.wid('%1')});"
             "console.log('after');")
             .arg(kBia));
    EXPECT_FALSE(m_page.WaitForLine([](const QString& line) { return line == u"after"; }).isEmpty());
    EXPECT_EQ(Count(QStringLiteral("GetIncomingCall")), 0);
}

} // namespace
