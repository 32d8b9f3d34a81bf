/*
 * Runs a SimServer on a local port and drives it over real HTTP, checking its status codes and the
 * JSON it returns. Requests go to the /control endpoints and the session-guarded /api endpoints.
 * The fixture gives each test one server with default options, while the standalone tests build
 * their own with autoPairSeconds, face or scriptFile set. Most tests compare snapshots from
 * /control/state taken before and after the requests. Tests that need a session pair the phone
 * first and then read the token from /api/session.
 */
#include "sim/sim_server.h"

#include "tests/common/wait.h"
#include "tests/sim/http_client.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using chatsim::SimServer;

namespace {

class SimServerTest : public ::testing::Test {
protected:
    // listen() returning zero counts as failure and stops the test, so every helper can assume a
    // bound port.
    void SetUp() override { ASSERT_NE(m_server.listen(), 0); }

    // Paths start with "/", so resolving replaces the base URL's path rather than appending to it.
    QUrl Url(const QString& path) const { return m_server.baseUrl().resolved(QUrl(path)); }
    QJsonObject State() const { return HttpGet(Url(QStringLiteral("/control/state"))).object(); }

    // The login token a page gets once the phone is paired.
    QString PairedToken() {
        // This is EXPECT rather than ASSERT because the method returns a value, so a failed pair
        // still falls through and yields a possibly empty token; callers assert on that.
        EXPECT_EQ(HttpPost(Url(QStringLiteral("/control/pair")), QByteArray()).status, 200);
        return HttpGet(Url(QStringLiteral("/api/session"))).object().value(QLatin1String("token")).toString();
    }

    HttpReply GetWithSession(const QString& path, const QString& token) {
        QUrl url = Url(path);
        // setQuery replaces any query the path had. The raw request in
        // ScriptEndpointsNeedTheLoggedInSession sends the token in the x-session header instead.
        url.setQuery(QStringLiteral("session=") + token);
        return HttpGet(url);
    }

    // gtest builds a new fixture for each TEST_F, so every test starts from a fresh server with
    // default options.
    SimServer m_server{SimServer::Options{}};
};

} // namespace

TEST_F(SimServerTest, ControlApiRefusesMalformedRequestsAndKeepsServing) {
    // Every case below must be refused without side effects, because the final check expects this
    // snapshot unchanged.
    const QJsonObject before = State();
    const struct {
        const char* path;
        QByteArray body;
    } cases[] = {
        {"/control/accounts", ""},
        {"/control/accounts", "{"},
        {"/control/accounts", "[]"},
        {"/control/accounts", "{\"numbers\": \"5511912345678\"}"},
        {"/control/accounts", "{\"numbers\": [\"5511912345678\", \"fulano\"]}"},
        {"/control/accounts", "{\"numbers\": [12.5]}"},
        {"/control/accounts", "{\"numbers\": [null]}"},
        {"/control/accounts", "{\"numbers\": [\"123\"]}"},
        {"/control/incoming", "{}"},
        {"/control/incoming", "{\"from\": 5511912345678}"},
        {"/control/incoming", "{\"from\": \"abc\", \"body\": \"oi\"}"},
        {"/control/incoming", "{\"from\": \"5511912345678\", \"body\": 3}"},
        {"/control/incoming", "{\"from\": \"5511912345678\", \"type\": \"location\"}"},
        {"/control/incoming", "{\"from\": \"5511912345678\", \"lat\": \"norte\", \"lng\": 1}"},
        {"/control/incoming", "\"from\""},
        {"/control/own-message", "{\"body\": \"oi\"}"},
        {"/control/own-message", "{\"to\": \"fulano\", \"body\": \"oi\"}"},
        {"/control/own-message", "{\"to\": \"5511912345678\", \"body\": [\"oi\"]}"},
        {"/control/call", "{\"from\": []}"},
        {"/control/call", "null"},
        {"/control/battery", "{\"level\": 101}"},
        {"/control/battery", "{\"level\": -1}"},
        {"/control/battery", "{\"level\": \"50\"}"},
        {"/control/battery", "{\"level\": 50.5}"},
        {"/control/connection", "{\"connected\": \"false\"}"},
        {"/control/connection", "{\"connected\": 0}"},
        {"/control/pair", "not json"},
        {"/control/reset", "[1, 2]"},
        {"/api/logout", "{\"token\": \"made-up\"}"},
        {"/api/op", "{\"name\": \"sendMessageToID\", \"args\": []}"}, // not logged in
    };
    // A refusal means a 4xx status, never 5xx, plus a non-empty "error" string in the JSON body.
    for (const auto& c : cases) {
        const HttpReply reply = HttpPost(Url(QLatin1String(c.path)), c.body);
        EXPECT_GE(reply.status, 400) << c.path << " " << c.body.toStdString();
        EXPECT_LT(reply.status, 500) << c.path << " " << c.body.toStdString();
        EXPECT_FALSE(reply.object().value(QLatin1String("error")).toString().isEmpty()) << c.path;
    }
    EXPECT_EQ(HttpGet(Url(QStringLiteral("/control/nothing"))).status, 404);
    // A GET on a POST-only route is answered 404, the same as an unknown path.
    EXPECT_EQ(HttpGet(Url(QStringLiteral("/control/pair"))).status, 404); // wrong method

    // Random bodies of every size: never a crash, never a 5xx.
    QRandomGenerator random(20240611);
    const char* paths[] = {"/control/accounts", "/control/incoming",   "/control/own-message",
                           "/control/call",     "/control/connection", "/control/battery",
                           "/api/logout"};
    // Bodies are 1 to 599 bytes, since the upper bound of bounded() is exclusive. Every third body
    // gets a prefix that opens a numbers array. Since 3 and 7 share no factor, the prefix rotates
    // across paths: i=0 hits accounts, i=3 hits call, and i=7 hits accounts again without it.
    for (int i = 0; i < 120; ++i) {
        // The bytes are left uninitialized here and then each one is overwritten by the loop.
        QByteArray body(static_cast<int>(random.bounded(1, 600)), Qt::Uninitialized);
        for (auto& b : body)
            b = static_cast<char>(random.bounded(256));
        if (i % 3 == 0)
            body.prepend("{\"numbers\": [");
        const HttpReply reply = HttpPost(Url(QLatin1String(paths[i % std::size(paths)])), body);
        // Random input may happen to be accepted, so any 2xx to 4xx passes. ASSERT stops at the
        // first reply that is missing or 5xx.
        ASSERT_GE(reply.status, 200) << i;
        ASSERT_LT(reply.status, 500) << i;
    }
    // The server must still answer after the garbage and its state must match the first snapshot.
    EXPECT_EQ(State(), before);
}

TEST_F(SimServerTest, ControlApiChangesTheStateAndResetRestoresIt) {
    EXPECT_EQ(HttpPost(Url(QStringLiteral("/control/accounts")),
                       QJsonObject{{QStringLiteral("numbers"), QJsonArray{QStringLiteral("5511912345678")}}})
                  .status,
              200);
    EXPECT_EQ(
        HttpPost(Url(QStringLiteral("/control/battery")), QJsonObject{{QStringLiteral("level"), 12}}).status,
        200);
    EXPECT_EQ(HttpPost(Url(QStringLiteral("/control/connection")),
                       QJsonObject{{QStringLiteral("connected"), false}})
                  .status,
              200);
    // A location message with numeric lat and lng is valid and counts as one unread message.
    EXPECT_EQ(HttpPost(Url(QStringLiteral("/control/incoming")),
                       QJsonObject{{QStringLiteral("from"), QStringLiteral("5511912345678")},
                                   {QStringLiteral("type"), QStringLiteral("location")},
                                   {QStringLiteral("lat"), -23.5},
                                   {QStringLiteral("lng"), -46.6}})
                  .status,
              200);
    EXPECT_EQ(HttpPost(Url(QStringLiteral("/control/call")),
                       QJsonObject{{QStringLiteral("from"), QStringLiteral("5511912345678")}})
                  .status,
              200);

    QJsonObject state = State();
    EXPECT_EQ(state.value(QLatin1String("accounts")).toArray(), QJsonArray{QStringLiteral("5511912345678")});
    EXPECT_EQ(state.value(QLatin1String("battery")).toInt(), 12);
    EXPECT_FALSE(state.value(QLatin1String("connected")).toBool());
    // One incoming message gives unread 1, and the single call leaves one entry in pendingCalls.
    EXPECT_EQ(state.value(QLatin1String("unread")).toInt(), 1);
    EXPECT_EQ(state.value(QLatin1String("pendingCalls")).toArray().size(), 1);

    // Reset accepts an empty body. Battery is not checked afterwards, only accounts, connection
    // and unread.
    EXPECT_EQ(HttpPost(Url(QStringLiteral("/control/reset")), QByteArray()).status, 200);
    state = State();
    EXPECT_TRUE(state.value(QLatin1String("accounts")).toArray().isEmpty());
    EXPECT_TRUE(state.value(QLatin1String("connected")).toBool());
    EXPECT_EQ(state.value(QLatin1String("unread")).toInt(), 0);
}

TEST_F(SimServerTest, ScriptEndpointsNeedTheLoggedInSession) {
    // Without pairing there is no session, so the request is refused.
    EXPECT_EQ(HttpGet(Url(QStringLiteral("/api/me"))).status, 401);
    const QString token = PairedToken();
    ASSERT_FALSE(token.isEmpty());
    EXPECT_EQ(GetWithSession(QStringLiteral("/api/me"), QStringLiteral("wrong")).status, 401);
    const HttpReply me = GetWithSession(QStringLiteral("/api/me"), token);
    EXPECT_EQ(me.status, 200);
    // The id is fixed for the paired phone under default options.
    EXPECT_EQ(me.object().value(QLatin1String("id")).toString(), QStringLiteral("5511987650000@c.us"));

    // The script's own header carries the session too.
    QNetworkAccessManager network;
    // QNetworkAccessManager is used directly because the HttpPost helper cannot set a custom
    // header.
    QNetworkRequest request(Url(QStringLiteral("/api/op")));
    request.setRawHeader("x-session", token.toUtf8());
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    QNetworkReply* reply = network.post(request, QByteArrayLiteral("{\"name\": \"format\", \"args\": []}"));
    // WaitUntil lets the event loop run. The reply is a child of the manager and is freed with it
    // at scope end.
    ASSERT_TRUE(WaitUntil([reply] { return reply->isFinished(); }, 10000));
    // A 400 "unknown operation" rather than 401 shows that the header session was accepted and
    // only the operation name was rejected.
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 400);
    EXPECT_TRUE(reply->readAll().contains("unknown operation"));
}

TEST_F(SimServerTest, ServesThePageTheScriptAndChangingLoginCodes) {
    const HttpReply page = HttpGet(Url(QStringLiteral("/")));
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(page.body.contains("<title>Chat</title>"));
    EXPECT_EQ(HttpGet(Url(QStringLiteral("/page.js"))).status, 200);
    EXPECT_TRUE(HttpGet(Url(QStringLiteral("/js.abr"))).body.startsWith("//Version_JS;"));

    const QJsonObject first = HttpGet(Url(QStringLiteral("/api/qr"))).object();
    const QJsonObject second = HttpGet(Url(QStringLiteral("/api/qr"))).object();
    // The modules form a square grid of '0'/'1' rows. For example, 21 rows each hold 21
    // characters, with an odd side of at least 21.
    const QJsonArray modules = first.value(QLatin1String("modules")).toArray();
    ASSERT_GE(modules.size(), 21);
    EXPECT_EQ(modules.size() % 2, 1);
    EXPECT_EQ(modules.at(0).toString().size(), modules.size());
    EXPECT_TRUE(modules.at(0).toString().startsWith(QLatin1String("1111111"))); // finder pattern
    // Each fetch yields a new code, and the server counts both fetches in qrCodesShown.
    EXPECT_NE(first.value(QLatin1String("code")), second.value(QLatin1String("code")));
    EXPECT_EQ(State().value(QLatin1String("qrCodesShown")).toInt(), 2);
}

TEST(SimServerAutoPair, PairsOnItsOwnAfterTheFirstCodeIsShown) {
    SimServer::Options options;
    // Pairing happens by itself about one second after the first code is served. The 10-second
    // wait gives it room.
    options.autoPairSeconds = 1;
    SimServer server(options);
    ASSERT_NE(server.listen(), 0);
    EXPECT_FALSE(server.state().isPaired());
    EXPECT_EQ(HttpGet(server.baseUrl().resolved(QUrl(QStringLiteral("/api/qr")))).status, 200);
    EXPECT_TRUE(WaitUntil([&] { return server.state().isPaired(); }, 10000));
}

// The wpp face loads the library stand-in before the page's own code and serves the script it
// was given; without one it has no script, and the own face serves no stand-in.
TEST(SimServerFaces, PageAndScriptFollowTheFace) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file written here lets the third case check that /js.abr serves the given script file
    // verbatim.
    QFile adapter(dir.filePath(QStringLiteral("adapter.abr")));
    ASSERT_TRUE(adapter.open(QIODevice::WriteOnly));
    adapter.write("//adapter\n");
    adapter.close();
    struct Case {
        SimServer::Face face;
        QString scriptFile;
        bool standIn;
        int scriptStatus;
        QByteArray scriptStart;
    };
    // Own face serves the built-in script and no wpp.js. Wpp with no script file answers 404 for
    // /js.abr. Wpp with the file serves its content.
    const Case cases[] = {
        {SimServer::Face::Own, QString(), false, 200, "//Version_JS;"},
        {SimServer::Face::Wpp, QString(), true, 404, QByteArray()},
        {SimServer::Face::Wpp, adapter.fileName(), true, 200, "//adapter"},
    };
    // Each case gets its own server, which is destroyed at the end of the iteration.
    for (const Case& c : cases) {
        SimServer::Options options;
        options.face = c.face;
        options.scriptFile = c.scriptFile;
        SimServer server(options);
        ASSERT_NE(server.listen(), 0);
        const auto get = [&](const char* path) {
            return HttpGet(server.baseUrl().resolved(QUrl(QLatin1String(path))));
        };
        const QByteArray page = get("/").body;
        EXPECT_TRUE(page.contains("<script src=\"/page.js\">"));
        EXPECT_EQ(page.contains("<script src=\"/wpp/wpp.js\">"), c.standIn);
        if (c.standIn) {
            // The wpp library must load before page.js, so its tag has to come earlier in the
            // page.
            EXPECT_LT(page.indexOf("/wpp/wpp.js"), page.indexOf("/page.js"));
        }
        EXPECT_EQ(get("/wpp/wpp.js").status, c.standIn ? 200 : 404);
        const HttpReply script = get("/js.abr");
        EXPECT_EQ(script.status, c.scriptStatus);
        EXPECT_TRUE(script.body.startsWith(c.scriptStart)) << script.body.left(40).toStdString();
    }
}
