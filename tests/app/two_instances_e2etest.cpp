/*
 * Runs two mensora processes, each with its own temporary home, against one ERP database and a
 * chat simulator. Once at least 30 notices are delivered, the dispatching process is SIGKILLed.
 * All state is read from outside: each log file tells the waiting instance from the holder, the
 * simulator's message list counts deliveries, and the whatsap_disparo table counts rows in status
 * 'F' and 'A'. The test then asserts that every notice text arrived exactly once and prints the
 * takeover timings.
 */
#include "tests/app/erp_database.h"
#include "tests/app/mensora_settings.h"
#include "tests/common/chatsim_process.h"
#include "tests/common/wait.h"

#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <cstdio>
#include <gtest/gtest.h>

// Two real mensora programs (two data folders) on one ERP database and company, both logged in
// to one simulated phone: one dispatches, the other waits; killed mid-batch, the dispatching
// one is replaced and every notice reaches the service exactly once.
namespace {

constexpr int kNotices = 100;
// Deliveries to wait for before the kill, so that up to 70 of the 100 notices are still in flight
// or pending.
constexpr int kKillAfter = 30;
// Covers both programs logging in, which is slower than the dispatching itself.
constexpr int kStartDeadlineMs = 120000;
constexpr int kRunDeadlineMs = 240000;

// Must equal the body the service receives for notice i, which is the AddNotice title and text
// joined by " \n\n". For example, notice 7 is expected as "Aviso 7 \n\ncorpo do aviso 7".
QString Text(int i) {
    return QStringLiteral("Aviso %1 \n\ncorpo do aviso %1").arg(i);
}

struct Instance {
    QTemporaryDir home;
    QProcess process;

    QString Log() const {
        QFile file(home.filePath(QStringLiteral("mensora.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Once "em espera" is appended to the log it stays there, so this stays true after a later
    // takeover.
    bool Waiting() const { return Log().contains(QStringLiteral("em espera")); }
};

class TwoInstancesE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ErpDatabase::Available())
            GTEST_SKIP() << ErpDatabase::Reason().toStdString();
        db = std::make_unique<ErpDatabase>();
        // The empty third argument gives the company no summary messages, so only notice texts
        // reach the service.
        db->AddCompany(1, QStringLiteral("Padaria Sol"), QString()); // no summary messages
        QJsonArray accounts;
        for (int i = 1; i <= kNotices; ++i) {
            // For customer 1 the phone is "11960000001", and the simulator account is
            // "5511960000001".
            const QString phone = QStringLiteral("11%1").arg(960000000 + i);
            db->AddCustomer(i, QStringLiteral("Cliente %1").arg(i), phone);
            accounts.append(QStringLiteral("55") + phone);
        }
        // Two logins let both instances log in to the same simulated phone.
        ASSERT_TRUE(sim.Start({QStringLiteral("--logins"), QStringLiteral("2")}))
            << sim.Error().toStdString();
        ASSERT_EQ(
            sim.Post(QStringLiteral("/control/accounts"), {{QStringLiteral("numbers"), accounts}}).status,
            200);
    }

    void TearDown() override {
        // Kills any survivor, so that a failed assertion leaves no process running.
        for (Instance* instance : {&a, &b})
            if (instance->process.state() != QProcess::NotRunning) {
                instance->process.kill();
                instance->process.waitForFinished(10000);
            }
    }

    void Start(Instance& instance) {
        ASSERT_TRUE(WriteMensoraSettings(instance.home.path(), sim.BaseUrl(), 0, true));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The trailing slash matters: each process gets its own folder, and Log() reads
        // mensora.log from that folder.
        env.insert(QStringLiteral("MENSORA_HOME"), instance.home.path() + QLatin1Char('/'));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        instance.process.setProcessEnvironment(env);
        instance.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        instance.process.start(qEnvironmentVariable("MENSORA_BUILD_DIR") + QStringLiteral("/app/mensora"),
                               db->Parametros());
        ASSERT_TRUE(instance.process.waitForStarted(10000));
    }

    // How many times the service received each text.
    QMap<QString, int> Received() {
        // Counts by body, so a notice delivered twice shows up as 2 under its text.
        QMap<QString, int> counts;
        for (const auto& m : sim.Get(QStringLiteral("/control/messages")).Array())
            ++counts[m[QLatin1String("body")].toString()];
        return counts;
    }
    int ReceivedCount() {
        int total = 0;
        for (int n : Received())
            total += n;
        return total;
    }
    int Sent() {
        // Status 'F' marks a notice recorded as sent, and 'A' (below) marks one still pending.
        return db->Value(QStringLiteral("select count(*) from whatsap_disparo where status = 'F'")).toInt();
    }
    int Pending() {
        return db->Value(QStringLiteral("select count(*) from whatsap_disparo where status = 'A'")).toInt();
    }

    std::unique_ptr<ErpDatabase> db;
    ChatSimProcess sim;
    Instance a, b;
};

TEST_F(TwoInstancesE2E, OneDispatchesTheOtherTakesOverAfterAKillAndEachNoticeGoesOnce) {
    Start(a);
    Start(b);
    ASSERT_EQ(sim.Post(QStringLiteral("/control/pair")).status, 200);
    // Both log in; the first to find itself logged in holds the lock, the other waits.
    ASSERT_TRUE(WaitUntil([&] { return a.Waiting() || b.Waiting(); }, kStartDeadlineMs));
    // Both roles are decided by the log at this moment, so the two references can never name the
    // same instance.
    Instance& standby = a.Waiting() ? a : b;
    Instance& holder = a.Waiting() ? b : a;
    ASSERT_FALSE(holder.Waiting());

    for (int i = 1; i <= kNotices; ++i)
        db->AddNotice(i, QStringLiteral("AVISO"), QStringLiteral("Aviso %1").arg(i),
                      QStringLiteral("corpo do aviso %1").arg(i));
    ASSERT_TRUE(WaitUntil([&] { return ReceivedCount() >= kKillAfter; }, kRunDeadlineMs));
    EXPECT_FALSE(standby.Log().contains(QStringLiteral("enviado para"))) << "the one on standby sent nothing";

    ::kill(static_cast<pid_t>(holder.process.processId()), SIGKILL);
    QElapsedTimer sinceKill;
    sinceKill.start();
    // Taken right after the kill, so later waits can tell the standby's deliveries from the
    // holder's.
    const int atKill = ReceivedCount();
    // Received but not marked "F": sends the dead holder never confirmed, for the standby to
    // find in the chat.
    const int unmarkedAtKill = atKill - Sent();
    // "ativo:" in the standby's log marks the moment it took the lock, and that time is measured
    // from the kill.
    ASSERT_TRUE(WaitUntil([&] { return standby.Log().contains(QStringLiteral("ativo:")); }, kRunDeadlineMs));
    const qint64 lockTakenMs = sinceKill.elapsed();
    ASSERT_TRUE(WaitUntil([&] { return ReceivedCount() > atKill; }, kRunDeadlineMs));
    const qint64 firstSendMs = sinceKill.elapsed();
    // Waits for every notice to leave status 'A', which is the end of the batch.
    ASSERT_TRUE(WaitUntil([&] { return Pending() == 0; }, kRunDeadlineMs)) << "pending: " << Pending();

    const QMap<QString, int> received = Received();
    int once = 0;
    for (int i = 1; i <= kNotices; ++i) {
        // value() yields 0 for a text never received, so a lost notice fails here just as a
        // duplicate does.
        EXPECT_EQ(received.value(Text(i)), 1) << "notice " << i;
        once += received.value(Text(i)) == 1;
    }
    // A total of exactly 100 also catches bodies outside the expected set.
    EXPECT_EQ(ReceivedCount(), kNotices);
    EXPECT_EQ(Sent(), kNotices);
    std::printf(
        "two instances: %d notices, %d received exactly once, %d received before the kill (%d of them "
        "not yet marked \"F\"); takeover: lock taken %lld ms after the kill, first send %lld ms after "
        "it\n",
        kNotices, once, atKill, unmarkedAtKill, static_cast<long long>(lockTakenMs),
        static_cast<long long>(firstSendMs));
}

} // namespace
