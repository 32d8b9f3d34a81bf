/*
 * End-to-end tests load the simulator's wpp face into a real Qt WebEngine page and check that the
 * page's window.WPP object offers what the client script calls and answers in the shapes it reads.
 * The fixture starts a SimServer with one registered account, loads its base URL, pairs through
 * /control/pair and polls until the page reports main-ready. Tests then evaluate JavaScript in the
 * page and post further /control requests to provoke events. Await bridges asynchronous page calls
 * to the test by polling a global that a promise handler fills with either a value or an error, as
 * JSON.
 */
#include "sim/sim_server.h"

#include "tests/common/wait.h"
#include "tests/sim/http_client.h"
#include "tests/sim/page_eval.h"

#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <gtest/gtest.h>

#include <memory>

using chatsim::SimServer;

// The library stand-in of the simulator's wpp face in real Qt WebEngine: it offers every
// function the real-service script calls, and raises the events that script listens to.
namespace {

// The functions the real-service script calls, from its own list.
QStringList ScriptFunctions() {
    // Reads the script's WPP_FUNCTIONS list from the source tree, so the test follows edits to the
    // script. An unreadable file yields an empty list, which then fails the size check in the
    // test.
    QFile file(QStringLiteral(MENSORA_SOURCE_DIR "/script/wpp_api.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // Keeps the text after the frozen array's opening up to the first ']', then collects each
    // double-quoted name made of letters, underscores and dots.
    const QString list =
        text.section(QStringLiteral("WPP_FUNCTIONS = Object.freeze(["), 1).section(u']', 0, 0);
    QStringList names;
    static const QRegularExpression quoted(QStringLiteral("\"([A-Za-z_.]+)\""));
    for (auto it = quoted.globalMatch(list); it.hasNext();)
        names.append(it.next().captured(1));
    return names;
}

class WppFaceE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // A zero result from listen() fails setup before any page is created.
        ASSERT_NE(m_server.listen(), 0);
        m_page = std::make_unique<QWebEnginePage>(&m_profile);
        // The spy is attached before load() so that a fast loadFinished is not missed.
        QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
        m_page->load(m_server.baseUrl());
        ASSERT_TRUE(finished.wait(30000));
        // Pairing is requested only after the page has loaded; readiness is then polled for up to
        // 30 seconds.
        ASSERT_EQ(Post("/control/pair").status, 200);
        ASSERT_TRUE(WaitUntil([&] { return Eval("window.WPP.conn.isMainReady()").toBool(); }, 30000));
    }

    // Posts a compact JSON body to a path resolved against the server's base URL; without a body
    // an empty object is sent.
    HttpReply Post(const char* path, const QJsonObject& body = {}) {
        return HttpPost(m_server.baseUrl().resolved(QUrl(QLatin1String(path))),
                        QJsonDocument(body).toJson(QJsonDocument::Compact));
    }

    QVariant Eval(const QString& script) { return EvalInPage(*m_page, script); }
    QVariant Eval(const char* script) { return Eval(QString::fromUtf8(script)); }

    // Runs an async expression in the page and waits for its value, as JSON.
    QJsonValue Await(const QString& expression) {
        // The expression runs inside an async arrow so it may use await. An undefined result
        // becomes null so the JSON always has a value key, and a rejection is recorded under an
        // error key. __done is reset first so the previous call's result is not read.
        Eval(QStringLiteral(
                 "window.__done = undefined; Promise.resolve().then(async () => %1)"
                 ".then(v => { window.__done = JSON.stringify({value: v === undefined ? null : v}); },"
                 " e => { window.__done = JSON.stringify({error: String(e.message)}); });")
                 .arg(expression));
        QString done;
        EXPECT_TRUE(WaitUntil(
            [&] {
                done = Eval("window.__done || ''").toString();
                return !done.isEmpty();
            },
            20000))
            << expression.toStdString();
        // An error answer fails the expectation but still returns, with an undefined value, so the
        // test can go on.
        const QJsonObject answer = QJsonDocument::fromJson(done.toUtf8()).object();
        EXPECT_FALSE(answer.contains(u"error")) << expression.toStdString() << ": " << done.toStdString();
        return answer.value(u"value");
    }

    // Built by an immediately invoked lambda so the options are filled in before the server is
    // constructed, ahead of SetUp.
    SimServer m_server{[] {
        SimServer::Options options;
        options.face = SimServer::Face::Wpp;
        options.state.accounts = {QStringLiteral("5511912345678")};
        return options;
    }()};
    QWebEngineProfile m_profile;
    // Declared after m_profile, so it is destroyed before the profile it was created on.
    std::unique_ptr<QWebEnginePage> m_page;
};

} // namespace

// Every name in the script's list must resolve to a function under window.WPP. Missing names are
// gathered so one failure lists them all, and requiring more than ten names catches a misread
// list.
TEST_F(WppFaceE2e, OffersEveryFunctionTheScriptCalls) {
    const QStringList functions = ScriptFunctions();
    ASSERT_GT(functions.size(), 10);
    QStringList missing;
    for (const QString& path : functions) {
        const QString type =
            Eval(QStringLiteral("typeof %1").arg(QStringLiteral("window.WPP.") + path)).toString();
        if (type != u"function")
            missing.append(path);
    }
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
    EXPECT_EQ(Eval("window.WPP.isReady").toBool(), true);
}

// What the script reads of the answers and events, as the library's types declare them.
TEST_F(WppFaceE2e, AnswersAndEventsHaveTheLibraryShapes) {
    // Listeners are installed before anything is provoked, and each payload is copied through JSON
    // so the test later reads plain data.
    Eval("window.__events = []; for (const name of ['chat.msg_ack_change', 'call.incoming_call', "
         "'conn.online',"
         " 'conn.logout']) window.WPP.on(name, a => window.__events.push({name, a: JSON.parse(JSON.stringify("
         "a === undefined ? null : a))}));");

    EXPECT_EQ(Await(QStringLiteral("window.WPP.conn.getMyUserId()._serialized")).toString(),
              u"5511987650000@c.us");
    const QJsonObject sent =
        Await(QStringLiteral("window.WPP.chat.sendTextMessage('5511912345678@c.us', 'oi', "
                             "{createChat: true, waitForAck: true})"))
            .toObject();
    EXPECT_FALSE(sent.value(u"id").toString().isEmpty());
    EXPECT_EQ(sent.value(u"sendMsgResult").toObject().value(u"messageSendResult").toString(), u"OK");
    // queryWidExists answers a registered number with its wid, and an unregistered one with null,
    // as the next check shows.
    EXPECT_EQ(Await(QStringLiteral(
                        "(await window.WPP.contact.queryWidExists('5511912345678@c.us')).wid._serialized"))
                  .toString(),
              u"5511912345678@c.us");
    EXPECT_TRUE(Await(QStringLiteral("window.WPP.contact.queryWidExists('5511900000000@c.us')")).isNull());
    const QJsonArray messages =
        Await(QStringLiteral("window.WPP.chat.getMessages('5511912345678@c.us', {count: -1})")).toArray();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages.at(0)[u"id"][u"_serialized"].toString(), sent.value(u"id").toString());
    EXPECT_TRUE(messages.at(0)[u"id"][u"fromMe"].toBool());
    EXPECT_EQ(messages.at(0)[u"body"].toString(), u"oi");

    // An unknown group is refused with a reason, not answered with nothing.
    Eval("window.WPP.group.getParticipants('1@g.us').then(() => window.__refused = 'no',"
         " e => window.__refused = e.message)");
    EXPECT_TRUE(
        WaitUntil([&] { return Eval("window.__refused || ''").toString().contains(u"1@g.us"); }, 20000));

    ASSERT_EQ(Post("/control/call", {{QStringLiteral("from"), QStringLiteral("5511912345678")}}).status, 200);
    // The send's acknowledgement and the incoming call must both have arrived, a count of 2,
    // before the connection is dropped.
    ASSERT_TRUE(WaitUntil([&] { return Eval("window.__events.length").toInt() == 2; }, 20000));
    // Dropping the connection turns isOnline false and raises conn.online; unpairing then raises
    // conn.logout and clears isAuthenticated.
    ASSERT_EQ(Post("/control/connection", {{QStringLiteral("connected"), false}}).status, 200);
    ASSERT_TRUE(WaitUntil([&] { return !Eval("window.WPP.conn.isOnline()").toBool(); }, 20000));
    ASSERT_EQ(Post("/control/unpair").status, 200);
    ASSERT_TRUE(WaitUntil([&] { return !Eval("window.WPP.conn.isAuthenticated()").toBool(); }, 20000));

    const QJsonArray events =
        QJsonDocument::fromJson(Eval("JSON.stringify(window.__events)").toString().toUtf8()).array();
    QStringList names;
    for (const QJsonValue event : events)
        names.append(event[u"name"].toString());
    EXPECT_EQ(names, (QStringList{u"chat.msg_ack_change"_qs, u"call.incoming_call"_qs, u"conn.online"_qs,
                                  u"conn.logout"_qs}));
    ASSERT_EQ(events.size(), 4);
    const QJsonValue ack = events.at(0)[u"a"];
    // The ack level 2 refers to the message sent above by its id. The conn.online payload is read
    // with a default of true, so a missing payload fails the false check.
    EXPECT_EQ(ack[u"ack"].toInt(), 2);
    EXPECT_EQ(ack[u"ids"][0][u"_serialized"].toString(), sent.value(u"id").toString());
    EXPECT_EQ(events.at(1)[u"a"][u"sender"][u"_serialized"].toString(), u"5511912345678@c.us");
    EXPECT_EQ(events.at(2)[u"a"].toBool(true), false);
}
