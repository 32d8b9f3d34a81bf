#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLoggingCategory>
#include <QThread>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcInstance, "mensora.instance")

namespace {

const QByteArray kShowRequest = QByteArrayLiteral("show\n");
constexpr int kRetryPauseMs = 100;

} // namespace

SingleInstance::SingleInstance(const QString& dataDir, QObject* parent)
    : QObject(parent)
    , m_dataDir(dataDir)
    , m_lock(LockFilePath(dataDir)) {
    // The holder may run for weeks: only a dead holder makes the lock stale, never its age.
    m_lock.setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::LockFilePath(const QString& dataDir) {
    return QDir(dataDir).filePath(QStringLiteral("mensora.lock"));
}

// Local socket names live in one folder for the whole machine: the name is made of the user
// and the data folder's real path, hashed to a short, safe file name.
QString SingleInstance::ServerName(const QString& dataDir) {
    const QString canonical = QDir(dataDir).canonicalPath();
    const QByteArray key = QByteArray::number(::getuid()) + '\0' +
                           (canonical.isEmpty() ? QDir(dataDir).absolutePath() : canonical).toUtf8();
    return QStringLiteral("mensora-") +
           QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

SingleInstance::Claim SingleInstance::TryClaim() {
    if (m_lock.tryLock(0))
        return Claim::Acquired;
    if (m_lock.error() == QLockFile::LockFailedError)
        return Claim::HeldByOther;
    qCWarning(lcInstance) << "cannot write the lock file" << m_lock.fileName();
    return Claim::Unavailable;
}

bool SingleInstance::Listen() {
    if (!m_server) {
        m_server = std::make_unique<QLocalServer>();
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    }
    // The lock is ours: a socket file left by a crashed holder is stale.
    QLocalServer::removeServer(ServerName(m_dataDir));
    if (m_server->listen(ServerName(m_dataDir)))
        return true;
    qCWarning(lcInstance) << "cannot listen for later starts:" << m_server->errorString();
    return false;
}

void SingleInstance::StopListening() {
    m_server.reset();
}

void SingleInstance::OnNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // Anything but the one request is ignored: the socket is open to the user's programs.
            if (!socket->canReadLine())
                return;
            if (socket->readLine(64) == kShowRequest)
                emit ShowRequested();
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::AskHolderToShow(const QString& dataDir, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // The holder opens its socket a moment after taking the lock.
    do {
        QLocalSocket socket;
        socket.connectToServer(ServerName(dataDir));
        if (socket.waitForConnected(int(deadline.remainingTime()))) {
            socket.write(kShowRequest);
            const bool sent = socket.waitForBytesWritten(int(deadline.remainingTime()));
            socket.disconnectFromServer();
            return sent;
        }
        QThread::msleep(kRetryPauseMs);
    } while (!deadline.hasExpired());
    return false;
}
