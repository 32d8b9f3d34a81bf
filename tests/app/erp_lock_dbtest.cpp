#include "app/erp_lock.h"
#include "tests/app/erp_database.h"
#include "tests/app/tcp_proxy.h"
#include "tests/common/wait.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QThread>
#include <cstdio>
#include <gtest/gtest.h>

// The company's dispatch lock on the test MariaDB server: two locks stand for two programs,
// each with its own connection.
namespace {

using State = ErpLock::State;

TEST(ErpLockName, FitsTheServersLimitAndKeepsCompaniesApart) {
    const QString accents = QString(60, QChar(0x00E7)); // 60 characters, 120 bytes in UTF-8
    struct Case {
        QString database;
        int company;
    };
    const Case cases[] = {{QStringLiteral("erp"), 1},      {QStringLiteral("erp"), 2},
                          {QStringLiteral("erp_loja"), 1}, {QString(64, u'x'), 1},
                          {QString(64, u'x'), 2},          {accents, 1}};
    QStringList names;
    for (const Case& c : cases) {
        const QString name = ErpLock::Name(c.database, c.company);
        EXPECT_LE(name.toUtf8().size(), 64) << name.toStdString();
        EXPECT_EQ(name, ErpLock::Name(c.database, c.company)) << "the same on every machine";
        names << name;
    }
    EXPECT_EQ(names.first(), QStringLiteral("mensora:erp:1"));
    names.removeDuplicates();
    EXPECT_EQ(names.size(), std::size(cases));
}

// The relay on a thread of its own: the lock's queries block the test's thread.
class ProxyThread {
public:
    ProxyThread(const QString& host, quint16 port) {
        m_context.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_context,
            [&] {
                m_proxy = std::make_unique<TcpProxy>(host, port);
                m_proxy->Listen();
            },
            Qt::BlockingQueuedConnection);
    }
    ~ProxyThread() {
        QMetaObject::invokeMethod(
            &m_context, [this] { m_proxy.reset(); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    TcpProxy& operator*() { return *m_proxy; }
    TcpProxy* operator->() { return m_proxy.get(); }

private:
    QThread m_thread;
    QObject m_context;
    std::unique_ptr<TcpProxy> m_proxy;
};

class ErpLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ErpDatabase::Available())
            GTEST_SKIP() << ErpDatabase::Reason().toStdString();
        db = std::make_unique<ErpDatabase>();
        const QStringList p = db->Parametros();
        server = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("lock-test-target"));
        server.setHostName(p[0]);
        server.setDatabaseName(p[1]);
        server.setPort(p[2].toInt());
        server.setUserName(p[3]);
        server.setPassword(p[4]);
    }

    void TearDown() override {
        server = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("lock-test-target"));
    }

    // The server's own view: the connection that holds the company's lock, 0 when free.
    qlonglong Holder(int company = 1) {
        return db
            ->Value(QStringLiteral("select coalesce(is_used_lock(?), 0)"),
                    {ErpLock::Name(db->Name(), company)})
            .toLongLong();
    }

    std::unique_ptr<ErpDatabase> db;
    QSqlDatabase server;
};

TEST_F(ErpLockTest, SecondIsRefusedUntilTheFirstEnds) {
    auto first = std::make_unique<ErpLock>();
    ErpLock second;
    QSignalSpy changes(&second, &ErpLock::StateChanged);

    EXPECT_EQ(first->Claim(server, 1), State::Held);
    EXPECT_FALSE(first->TookOver());
    EXPECT_EQ(second.Claim(server, 1), State::Standby);
    EXPECT_EQ(second.Refresh(), State::Standby);
    EXPECT_EQ(first->Refresh(), State::Held);
    EXPECT_EQ(changes.size(), 1) << "a change is told once, not at every retry";
    EXPECT_NE(Holder(), 0);

    first.reset(); // the program ends: its connection closes
    // The server frees the lock once it has seen the connection go.
    ASSERT_TRUE(WaitUntil([&] { return second.Refresh() == State::Held; }, 10000));
    EXPECT_TRUE(second.TookOver()) << "the first may have dispatched until it ended";
    ASSERT_EQ(changes.size(), 2);
    EXPECT_EQ(changes.at(1).at(0).value<State>(), State::Held);
    EXPECT_EQ(changes.at(1).at(1).value<State>(), State::Standby);
}

TEST_F(ErpLockTest, CompaniesAreLockedApart) {
    ErpLock one, two;
    EXPECT_EQ(one.Claim(server, 1), State::Held);
    EXPECT_EQ(two.Claim(server, 2), State::Held);
}

TEST_F(ErpLockTest, StandbyTakesOverByItselfWhenTheHolderReleases) {
    ErpLock holder, standby;
    standby.SetRetryInterval(50);
    ASSERT_EQ(holder.Claim(server, 1), State::Held);
    ASSERT_EQ(standby.Claim(server, 1), State::Standby);

    holder.Release();
    EXPECT_EQ(holder.Current(), State::Off);
    ASSERT_TRUE(WaitUntil([&] { return standby.Current() == State::Held; }, 10000));
    EXPECT_EQ(holder.Refresh(), State::Off) << "a released lock is not asked for again by itself";
}

// The holder's connection ended on the server's side (network loss, a server that dropped it):
// the holder must see it at its next check, before it sends anything more.
TEST_F(ErpLockTest, HolderWhoseConnectionEndedKnowsItAtItsNextCheck) {
    ErpLock holder, standby;
    ASSERT_EQ(holder.Claim(server, 1), State::Held);
    ASSERT_EQ(standby.Claim(server, 1), State::Standby);
    db->Exec(QStringLiteral("kill connection %1").arg(Holder()));

    ASSERT_TRUE(WaitUntil([&] { return standby.Refresh() == State::Held; }, 10000));
    EXPECT_NE(holder.Refresh(), State::Held);
    EXPECT_EQ(holder.Refresh(), State::Standby) << "once reconnected it waits for the new holder";
    EXPECT_FALSE(holder.Error().isEmpty());
}

// The holder's network is cut without a word (neither end sees the other close): the server
// frees the lock only once it gives the silent connection up, and the holder must have
// stopped before that.
TEST_F(ErpLockTest, HolderCutOffSilentlyStopsBeforeTheStandbyTakesOver) {
    ProxyThread network(server.hostName(), quint16(server.port()));
    ASSERT_NE(network->Port(), 0);
    QSqlDatabase viaNetwork = QSqlDatabase::cloneDatabase(server, QStringLiteral("lock-test-network"));
    viaNetwork.setPort(network->Port());
    ErpLock holder, standby;
    holder.SetRetryInterval(100);
    standby.SetRetryInterval(100);
    ASSERT_EQ(holder.Claim(viaNetwork, 1), State::Held);
    ASSERT_EQ(standby.Claim(server, 1), State::Standby);

    QElapsedTimer sinceCut;
    qint64 holderStopped = -1, standbyTookOver = -1;
    QObject::connect(&holder, &ErpLock::StateChanged, &holder, [&](State state) {
        if (state != State::Held && holderStopped < 0)
            holderStopped = sinceCut.elapsed();
    });
    QObject::connect(&standby, &ErpLock::StateChanged, &standby, [&](State state) {
        if (state == State::Held)
            standbyTookOver = sinceCut.elapsed();
    });
    network->SetSilent(true);
    sinceCut.start();
    ASSERT_TRUE(WaitUntil([&] { return standbyTookOver >= 0; }, 120000));
    ASSERT_GE(holderStopped, 0);
    EXPECT_LT(holderStopped, standbyTookOver) << "two holders at once";
    EXPECT_NE(holder.Current(), State::Held);
    std::printf("network cut: the holder stopped after %lld ms, the standby took over after %lld ms\n",
                static_cast<long long>(holderStopped), static_cast<long long>(standbyTookOver));
}

TEST_F(ErpLockTest, UnreachableServerHoldsNothing) {
    server.setPort(1); // nothing listens there
    ErpLock lock;
    EXPECT_EQ(lock.Claim(server, 1), State::Failed);
    EXPECT_FALSE(lock.Error().isEmpty());
    EXPECT_EQ(lock.Refresh(), State::Failed);
}

} // namespace
