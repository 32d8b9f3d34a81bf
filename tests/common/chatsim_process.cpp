/*
 * Runs the chatsim simulator as a child process and sends HTTP control calls to it. Start launches
 * it on port 0 and reads the real address from its standard output. Get and Post resolve their
 * paths against that address and go through one shared QNetworkAccessManager. Each call blocks,
 * processing events through WaitUntil, until the reply finishes or ten seconds pass.
 * ChatSimEnvironment keeps the one instance in a file-level pointer: SetUp creates and starts it,
 * Sim hands it out, and TearDown destroys it, which stops the process.
 */
#include "tests/common/chatsim_process.h"

#include "tests/common/wait.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

#include <memory>

namespace {

// Start uses this twice, once for the launch and again for the address line, so a slow start can
// take up to twice this long.
constexpr int kStartTimeoutMs = 15000;
constexpr int kCallTimeoutMs = 10000;

// Owning the reply in a unique_ptr deletes it on both returns. On timeout the Reply keeps status 0
// and an empty body, which the header calls no answer.
ChatSimProcess::Reply Wait(QNetworkReply* pending) {
    std::unique_ptr<QNetworkReply> reply(pending);
    ChatSimProcess::Reply result;
    if (!WaitUntil([&] { return reply->isFinished(); }, kCallTimeoutMs))
        return result;
    // When no HTTP answer came, the attribute is an invalid variant and toInt gives 0, the same as
    // a timeout.
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.body = reply->readAll();
    return result;
}

// Sim() dereferences this, so it may be called only between SetUp and TearDown.
std::unique_ptr<ChatSimProcess> g_sim;

QNetworkAccessManager& Network() {
    static QNetworkAccessManager manager;
    return manager;
}

} // namespace

// Asks the process to end and falls back to kill after 5 s. It then waits up to 2 s more so the
// process has exited before the object goes.
ChatSimProcess::~ChatSimProcess() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(2000);
}

QString ChatSimProcess::Face() {
    return qEnvironmentVariable("MENSORA_TEST_FACE") == QLatin1String("wpp") ? QStringLiteral("wpp")
                                                                             : QStringLiteral("own");
}

QString ChatSimProcess::ScriptFile() {
    if (Face() == QLatin1String("wpp"))
        return QStringLiteral(MENSORA_BUILD_DIR "/script/js-adapter.abr");
    return QStringLiteral(MENSORA_SOURCE_DIR "/sim/www/js.abr");
}

// Port 0 lets chatsim pick a free port, and the address it really uses is parsed from its output.
// The caller's arguments follow the fixed ones.
bool ChatSimProcess::Start(const QStringList& arguments) {
    const QString buildDir = qEnvironmentVariable("MENSORA_BUILD_DIR");
    if (buildDir.isEmpty()) {
        m_error = QStringLiteral("MENSORA_BUILD_DIR is not set");
        return false;
    }
    m_process.setProgram(buildDir + QStringLiteral("/sim/chatsim"));
    m_process.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"),
                                       QStringLiteral("--face"), Face(), QStringLiteral("--script"),
                                       ScriptFile()} +
                           arguments);
    // Standard error goes straight to the test's own error output, so only standard output is read
    // for the address line.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    if (!m_process.waitForStarted(kStartTimeoutMs)) {
        m_error = m_process.errorString();
        return false;
    }
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    QByteArray output;
    const bool up = WaitUntil(
        [&] {
            output += m_process.readAllStandardOutput();
            return listening.match(QString::fromUtf8(output)).hasMatch();
        },
        kStartTimeoutMs);
    if (!up) {
        m_error = QStringLiteral("chatsim did not report its address: ") + QString::fromUtf8(output);
        return false;
    }
    m_baseUrl = QUrl(listening.match(QString::fromUtf8(output)).captured(1));
    return true;
}

ChatSimProcess::Reply ChatSimProcess::Get(const QString& path) const {
    return Wait(Network().get(QNetworkRequest(m_baseUrl.resolved(QUrl(path)))));
}

// The default empty object is sent as "{}".
ChatSimProcess::Reply ChatSimProcess::Post(const QString& path, const QJsonObject& body) const {
    QNetworkRequest request(m_baseUrl.resolved(QUrl(path)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    return Wait(Network().post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
}

QJsonObject ChatSimProcess::Reply::Object() const {
    return QJsonDocument::fromJson(body).object();
}

QJsonArray ChatSimProcess::Reply::Array() const {
    return QJsonDocument::fromJson(body).array();
}

void ChatSimEnvironment::SetUp() {
    g_sim = std::make_unique<ChatSimProcess>();
    ASSERT_TRUE(g_sim->Start(m_arguments)) << g_sim->Error().toStdString();
}

void ChatSimEnvironment::TearDown() {
    g_sim.reset();
}

ChatSimProcess& ChatSimEnvironment::Sim() {
    return *g_sim;
}
