#include "app/erp_lock.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>

Q_LOGGING_CATEGORY(lcLock, "mensora.lock")

namespace {

// MySQL refuses longer lock names.
constexpr int kMaxNameBytes = 64;
const QString kNamePrefix = QStringLiteral("mensora:");
// The lock's connection asks small questions: an answer slower than this is a lost server.
const QString kConnectOptions =
    QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=5;MYSQL_OPT_READ_TIMEOUT=5;MYSQL_OPT_WRITE_TIMEOUT=5");
// A holder cut off from the server (network loss) cannot close its connection: the server
// ends it after this long without a word, which frees the lock. Well above the retry
// interval, and well above the holder's own time to notice (a retry plus a read time-out),
// so the holder stops before anyone else may start.
constexpr int kIdleEndSeconds = 15;
// After a failed connection attempt: an unreachable host costs a connect time-out each time.
constexpr int kReconnectPauseMs = 6000;

} // namespace

ErpLock::ErpLock(QObject* parent)
    : QObject(parent)
    , m_connectionName(QStringLiteral("erp-lock-%1").arg(reinterpret_cast<quintptr>(this)))
    , m_retry(new QTimer(this)) {
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), m_connectionName);
    m_db.setConnectOptions(kConnectOptions);
    m_retry->setInterval(kDefaultRetryMs);
    connect(m_retry, &QTimer::timeout, this, [this] { Refresh(); });
}

ErpLock::~ErpLock() {
    Close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString ErpLock::Name(const QString& database, int company) {
    const QString name = kNamePrefix + database + u':' + QString::number(company);
    if (name.toUtf8().size() <= kMaxNameBytes)
        return name;
    return kNamePrefix +
           QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void ErpLock::SetRetryInterval(int milliseconds) {
    m_retry->setInterval(milliseconds);
}

ErpLock::State ErpLock::Claim(const QSqlDatabase& server, int company) {
    const QStringList target{server.hostName(),     QString::number(server.port()),
                             server.databaseName(), server.userName(),
                             server.password(),     QString::number(company)};
    if (target != m_target) {
        Release();
        m_target = target;
        m_db.setHostName(server.hostName());
        m_db.setPort(server.port());
        m_db.setDatabaseName(server.databaseName());
        m_db.setUserName(server.userName());
        m_db.setPassword(server.password());
        m_name = Name(server.databaseName(), company);
        m_nextConnect = QDeadlineTimer();
    }
    m_claimed = true;
    if (!m_retry->isActive())
        m_retry->start();
    return Refresh();
}

ErpLock::State ErpLock::Refresh() {
    if (!m_claimed)
        return m_state;
    if (!m_db.isOpen() && !Connect())
        return Enter(State::Failed);
    if (m_state != State::Held)
        return Take();
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT IS_USED_LOCK(?) = CONNECTION_ID()"));
    query.addBindValue(m_name);
    if (!query.exec() || !query.next())
        return Lose(query.lastError().text());
    if (query.value(0).toInt() != 1)
        return Lose(QStringLiteral("the lock %1 is no longer held by this connection").arg(m_name));
    return State::Held;
}

void ErpLock::Release() {
    m_claimed = false;
    m_retry->stop();
    Close();
    Enter(State::Off);
}

// Released in so many words before the connection closes: the server frees a closed
// connection's locks a moment later, and a program started right after should not wait.
void ErpLock::Close() {
    if (m_state == State::Held) {
        QSqlQuery query(m_db);
        query.prepare(QStringLiteral("SELECT RELEASE_LOCK(?)"));
        query.addBindValue(m_name);
        query.exec();
        m_seenOther = true; // another program may take it from now on
    }
    m_db.close();
}

bool ErpLock::Connect() {
    if (!m_nextConnect.hasExpired())
        return false;
    if (!m_db.open()) {
        m_error = m_db.lastError().text();
        m_nextConnect.setRemainingTime(kReconnectPauseMs);
        return false;
    }
    QSqlQuery session(m_db);
    if (!session.exec(QStringLiteral("SET SESSION wait_timeout = %1").arg(kIdleEndSeconds)))
        qCWarning(lcLock) << "a cut-off holder will keep the lock until the server drops it:"
                          << session.lastError().text();
    return true;
}

ErpLock::State ErpLock::Take() {
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT GET_LOCK(?, 0)"));
    query.addBindValue(m_name);
    if (!query.exec() || !query.next())
        return Lose(query.lastError().text());
    const QVariant got = query.value(0);
    if (got.isNull())
        return Lose(QStringLiteral("the server refused the lock %1").arg(m_name));
    if (got.toInt() != 1) {
        m_seenOther = true;
        return Enter(State::Standby);
    }
    m_tookOver = m_heldBefore || m_seenOther;
    m_heldBefore = true;
    m_seenOther = false;
    return Enter(State::Held);
}

// The connection is gone or unsure: closing it ends any hold the server still counts as ours.
ErpLock::State ErpLock::Lose(const QString& error) {
    if (m_state == State::Held)
        m_seenOther = true;
    m_error = error;
    qCWarning(lcLock) << "lock" << m_name << "unavailable:" << error;
    m_db.close();
    return Enter(State::Failed);
}

ErpLock::State ErpLock::Enter(State state) {
    const State previous = m_state;
    m_state = state;
    if (state != previous)
        emit StateChanged(state, previous);
    return state;
}
