#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class QTimer;

// One dispatching program per ERP database and company, wherever the programs run: an
// advisory lock on the ERP's own database server, held on a connection of its own (the
// dispatch connection reconnects after errors, and a reconnect would drop the lock). The
// server frees the lock when the holder's connection ends: a holder that crashed, exited or
// lost its network is replaced by a waiting program within seconds.
class ErpLock final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ErpLock)

public:
    enum class State {
        Off,     // not asked for
        Held,    // this program dispatches
        Standby, // another connection holds the lock
        Failed   // the server cannot be reached or refused the query; nobody here dispatches
    };
    Q_ENUM(State)

    static constexpr int kDefaultRetryMs = 2000;

    explicit ErpLock(QObject* parent = nullptr);
    ~ErpLock() override;

    // The lock's name on the server: the database and the company, hashed when longer than
    // the server accepts.
    static QString Name(const QString& database, int company);

    // Asks for the lock of `company` in the database `server` points at (its server and
    // credentials, not its connection), now and then every RetryInterval() until Release().
    State Claim(const QSqlDatabase& server, int company);
    // Takes the lock or checks that it is still ours, once, without waiting for it.
    State Refresh();
    // Gives the lock up (another program may take it) and stops asking.
    void Release();

    State Current() const { return m_state; }
    QString Name() const { return m_name; }
    QString Error() const { return m_error; }
    // Whether another program may have dispatched between this program's start (or its last
    // hold) and the hold it has now: the lock was seen held by another, or was lost.
    bool TookOver() const { return m_tookOver; }
    void SetRetryInterval(int milliseconds);

signals:
    void StateChanged(ErpLock::State state, ErpLock::State previous);

private:
    bool Connect();
    void Close();
    State Take();
    State Lose(const QString& error);
    State Enter(State state);

    QString m_connectionName;
    QSqlDatabase m_db;
    QTimer* m_retry;
    QStringList m_target;
    QString m_name;
    QString m_error;
    State m_state = State::Off;
    bool m_claimed = false;
    QDeadlineTimer m_nextConnect;
    bool m_heldBefore = false;
    bool m_seenOther = false;
    bool m_tookOver = false;
};
