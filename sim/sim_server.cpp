/*
 * Runs the chat-service simulator over QHttpServer. The constructor registers four route groups:
 * static files, the page's login API, the injected script's API behind a session check, and a
 * control API for tests. Every handler delegates to the single m_state, and an optional timer
 * pairs the phone a set time after a login code is first fetched. Every failure goes out as a JSON
 * object with an "error" field, and every routed response is marked no-store.
 */
#include "sim/sim_server.h"

#include "sim/avatar.h"
#include "sim/qr_matrix.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponse>
#include <QJsonDocument>

#include <functional>

namespace chatsim {

namespace {

using Method = QHttpServerRequest::Method;
using Status = QHttpServerResponse::StatusCode;

// Seconds between two login codes of the page.
constexpr int kQrRefreshSeconds = 20;

QHttpServerResponse refuse(Status status, const QString& message) {
    return QHttpServerResponse(QJsonObject{{QStringLiteral("error"), message}}, status);
}

// A failed outcome becomes a 400 with its error. A success sends its data plus "ok": true, which
// replaces any "ok" already in the data.
QHttpServerResponse answer(const Outcome& outcome) {
    if (!outcome.ok())
        return refuse(Status::BadRequest, outcome.error);
    QJsonObject body = outcome.data;
    body.insert(QStringLiteral("ok"), true);
    return QHttpServerResponse(body);
}

// The request's JSON object; an empty body counts as {} where the route takes no arguments.
std::optional<QJsonObject> bodyObject(const QHttpServerRequest& request, bool emptyAllowed, QString* error) {
    // The body is trimmed first, so a body of only blanks counts as empty. "[1]" parses but fails
    // the object check, and "{" fails parsing.
    const QByteArray body = request.body().trimmed();
    if (body.isEmpty() && emptyAllowed)
        return QJsonObject();
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("the body is not JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("the body must be a JSON object");
        return std::nullopt;
    }
    return document.object();
}

// A header named X-Session in any letter case wins over the "session" query item; with neither
// present, the result is an empty string.
QString sessionOf(const QHttpServerRequest& request) {
    for (const auto& [name, value] : request.headers())
        if (name.compare("X-Session", Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(value);
    return request.query().queryItemValue(QStringLiteral("session"), QUrl::FullyDecoded);
}

constexpr auto kJavaScript = "application/javascript; charset=utf-8";

QHttpServerResponse fileAnswer(const QString& path, const QByteArray& mimeType) {
    QFile file(path);
    // A file that cannot be opened gives a JSON 404 naming the path and the reason.
    if (!file.open(QIODevice::ReadOnly))
        return refuse(Status::NotFound, QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    return QHttpServerResponse(mimeType, file.readAll());
}

// Names are looked up in the Qt resource tree under :/www/.
QHttpServerResponse resource(const QString& name, const QByteArray& mimeType) {
    return fileAnswer(QStringLiteral(":/www/") + name, mimeType);
}

} // namespace

SimServer::SimServer(Options options, QObject* parent)
    : QObject(parent)
    , m_options(std::move(options))
    , m_state(m_options.state) {
    // Single-shot, so auto-pairing fires at most once per arming.
    m_autoPair.setSingleShot(true);
    connect(&m_autoPair, &QTimer::timeout, this, [this] { m_state.pair(); });
    addStaticRoutes();
    addPageRoutes();
    addScriptRoutes();
    addControlRoutes();
    // Applies to every routed response, so the page and tests always refetch the current state.
    m_http.afterRequest([](QHttpServerResponse&& response) {
        response.setHeader("Cache-Control", "no-store");
        return std::move(response);
    });
    // Both an unknown path and a known path with the wrong method end here as a JSON 404.
    m_http.setMissingHandler([](const QHttpServerRequest& request, QHttpServerResponder&& responder) {
        refuse(Status::NotFound, QStringLiteral("no resource %1 for this method").arg(request.url().path()))
            .write(std::move(responder));
    });
}

quint16 SimServer::listen(quint16 port) {
    // Binds the loopback interface only. The stored port is 0 when the bind fails, and it is what
    // baseUrl reports.
    m_port = m_http.listen(QHostAddress::LocalHost, port);
    return m_port;
}

QUrl SimServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(m_port));
}

void SimServer::armAutoPair() {
    // Not restarted while already running, so the page fetching a new code every 20 seconds does
    // not keep pushing the pairing back. Once paired, no timer is armed.
    if (m_options.autoPairSeconds > 0 && !m_state.isPaired() && !m_autoPair.isActive())
        m_autoPair.start(m_options.autoPairSeconds * 1000);
}

// The wpp face is the same page with the library stand-in loaded before the page's own code,
// as the real page has its library before anything is injected.
QHttpServerResponse SimServer::page() const {
    QFile file(QStringLiteral(":/www/index.html"));
    if (!file.open(QIODevice::ReadOnly))
        return refuse(Status::NotFound, QStringLiteral("missing resource index.html"));
    QByteArray html = file.readAll();
    // The replacement needs this exact tag text; if it is absent, the page is served unchanged.
    if (m_options.face == Face::Wpp)
        html.replace("<script src=\"/page.js\">",
                     "<script src=\"/wpp/wpp.js\"></script>\n<script src=\"/page.js\">");
    return QHttpServerResponse("text/html; charset=utf-8", html);
}

QHttpServerResponse SimServer::script() const {
    // An explicit --script file takes precedence over either face; without one, the wpp face has
    // nothing to serve.
    if (!m_options.scriptFile.isEmpty())
        return fileAnswer(m_options.scriptFile, kJavaScript);
    if (m_options.face == Face::Wpp)
        return refuse(Status::NotFound, QStringLiteral("the wpp face has no script of its own"));
    return resource(QStringLiteral("js.abr"), kJavaScript);
}

void SimServer::addStaticRoutes() {
    m_http.route("/", Method::Get, [this] { return page(); });
    m_http.route("/page.js", Method::Get, [] { return resource(QStringLiteral("page.js"), kJavaScript); });
    m_http.route("/js.abr", Method::Get, [this] { return script(); });
    m_http.route("/wpp/wpp.js", Method::Get, [this] {
        return m_options.face == Face::Wpp ? resource(QStringLiteral("wpp/wpp.js"), kJavaScript)
                                           : refuse(Status::NotFound, QStringLiteral("not the wpp face"));
    });
    // Profile pictures by chat identifier, the addresses the script puts into contacts.
    m_http.route("/avatar/<arg>", Method::Get,
                 [](const QString& id) { return QHttpServerResponse("image/png", avatarPng(id)); });
}

void SimServer::addPageRoutes() {
    m_http.route("/api/session", Method::Get, [this](const QHttpServerRequest& request) {
        return QHttpServerResponse(m_state.session(sessionOf(request)));
    });
    // Each call arms auto-pairing and issues a new code, along with its module rows for drawing
    // and the interval after which the page should ask again.
    m_http.route("/api/qr", Method::Get, [this] {
        armAutoPair();
        const QString code = m_state.nextQrCode();
        return QHttpServerResponse(
            QJsonObject{{QStringLiteral("code"), code},
                        {QStringLiteral("modules"), QJsonArray::fromStringList(qrModules(code))},
                        {QStringLiteral("refreshSeconds"), kQrRefreshSeconds}});
    });
    m_http.route("/api/logout", Method::Post, [this](const QHttpServerRequest& request) {
        QString error;
        const auto body = bodyObject(request, false, &error);
        if (!body)
            return refuse(Status::BadRequest, error);
        const Outcome outcome = m_state.logout(body->value(QLatin1String("token")).toString());
        // A malformed body is a 400, while a logout the state refuses is a 403.
        return outcome.ok() ? answer(outcome) : refuse(Status::Forbidden, outcome.error);
    });
}

void SimServer::addScriptRoutes() {
    // Every endpoint of the injected script needs the page's logged-in session.
    const auto guarded = [this](std::function<QHttpServerResponse(const QHttpServerRequest&)> handler) {
        return [this, handler](const QHttpServerRequest& request) {
            if (!m_state.isValidSession(sessionOf(request)))
                return refuse(Status::Unauthorized, QStringLiteral("not logged in"));
            return handler(request);
        };
    };
    // List endpoints wrap their array as {"items": [...]}.
    const auto list = [](QJsonArray items) {
        return QHttpServerResponse(QJsonObject{{QStringLiteral("items"), items}});
    };
    m_http.route("/api/me", Method::Get,
                 guarded([this](const QHttpServerRequest&) { return QHttpServerResponse(m_state.me()); }));
    m_http.route("/api/contacts", Method::Get,
                 guarded([this, list](const QHttpServerRequest&) { return list(m_state.contacts()); }));
    m_http.route("/api/chats", Method::Get,
                 guarded([this, list](const QHttpServerRequest&) { return list(m_state.chats()); }));
    m_http.route("/api/groups", Method::Get,
                 guarded([this, list](const QHttpServerRequest&) { return list(m_state.groups()); }));
    m_http.route("/api/delivered", Method::Get,
                 guarded([this, list](const QHttpServerRequest&) { return list(m_state.delivered()); }));
    m_http.route("/api/unread", Method::Get,
                 guarded([this, list](const QHttpServerRequest&) { return list(m_state.unread(false)); }));
    m_http.route("/api/monitor", Method::Get, guarded([this](const QHttpServerRequest&) {
                     return QHttpServerResponse(m_state.monitor());
                 }));
    m_http.route("/api/number", Method::Get, guarded([this](const QHttpServerRequest& request) {
                     const QString id =
                         request.query().queryItemValue(QStringLiteral("id"), QUrl::FullyDecoded);
                     return QHttpServerResponse(m_state.checkNumber(id));
                 }));
    m_http.route("/api/avatar", Method::Get, guarded([](const QHttpServerRequest& request) {
                     // Seeded like "/avatar/<id>", so a contact's picture address gives its picture.
                     const QString url =
                         request.query().queryItemValue(QStringLiteral("url"), QUrl::FullyDecoded);
                     const QString seed = QUrl(url).path().section(QLatin1Char('/'), -1);
                     return QHttpServerResponse(QJsonObject{
                         {QStringLiteral("base64"),
                          QString::fromLatin1(avatarPng(seed.isEmpty() ? url : seed).toBase64())}});
                 }));
    m_http.route("/api/op", Method::Post, guarded([this](const QHttpServerRequest& request) {
                     QString error;
                     const auto body = bodyObject(request, false, &error);
                     if (!body)
                         return refuse(Status::BadRequest, error);
                     const QJsonValue name = body->value(QLatin1String("name"));
                     const QJsonValue args = body->value(QLatin1String("args"));
                     // args may be left out; an undefined value's toArray() is an empty array, so
                     // the operation gets no arguments.
                     if (!name.isString() || !(args.isArray() || args.isUndefined()))
                         return refuse(Status::BadRequest,
                                       QStringLiteral("expected {\"name\": text, \"args\": [...]}"));
                     return answer(m_state.apply(name.toString(), args.toArray()));
                 }));
}

void SimServer::addControlRoutes() {
    using Action = std::function<Outcome(const QJsonObject&)>;
    // Registers a POST route whose action gets the parsed body object. emptyAllowed lets the
    // argument-free routes accept a missing body.
    const auto post = [this](const char* path, bool emptyAllowed, Action action) {
        m_http.route(path, Method::Post, [action, emptyAllowed](const QHttpServerRequest& request) {
            QString error;
            const auto body = bodyObject(request, emptyAllowed, &error);
            return body ? answer(action(*body)) : refuse(Status::BadRequest, error);
        });
    };
    post("/control/pair", true, [this](const QJsonObject&) {
        // Stops a pending auto-pair so it does not fire later. "changed" carries the result of
        // pair().
        m_autoPair.stop();
        return Outcome::accepted({{QStringLiteral("changed"), m_state.pair()}});
    });
    post("/control/unpair", true, [this](const QJsonObject&) {
        m_state.unpair();
        return Outcome::accepted();
    });
    post("/control/reset", true, [this](const QJsonObject&) {
        // The timer is stopped before the reset so a pending pairing cannot land on the fresh
        // state.
        m_autoPair.stop();
        m_state.reset();
        return Outcome::accepted();
    });
    post("/control/accounts", false, [this](const QJsonObject& body) { return m_state.setAccounts(body); });
    post("/control/incoming", false, [this](const QJsonObject& body) { return m_state.addIncoming(body); });
    post("/control/own-message", false,
         [this](const QJsonObject& body) { return m_state.addOwnMessage(body); });
    post("/control/call", false, [this](const QJsonObject& body) { return m_state.addCall(body); });
    post("/control/battery", false, [this](const QJsonObject& body) { return m_state.setBattery(body); });
    post("/control/connection", false,
         [this](const QJsonObject& body) { return m_state.setConnection(body); });
    // The control GET routes carry no session check, so tests can read state, log and messages at
    // any time.
    m_http.route("/control/state", Method::Get, [this] { return QHttpServerResponse(m_state.stateJson()); });
    m_http.route("/control/log", Method::Get, [this] { return QHttpServerResponse(m_state.logJson()); });
    m_http.route("/control/messages", Method::Get,
                 [this] { return QHttpServerResponse(m_state.messagesJson()); });
}

} // namespace chatsim
