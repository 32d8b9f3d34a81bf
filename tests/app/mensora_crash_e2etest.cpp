#include "tests/app/erp_database.h"
#include "tests/app/mensora_settings.h"
#include "tests/common/chatsim_process.h"
#include "tests/common/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

// The real mensora program killed and stopped at the worst moments of a batch: every notice
// must reach the simulated service exactly once, and none may read "F" without having gone
// out. MENSORA_CRASH_KILLS sets how many kills the fault run makes (bench/crash_fault runs
// many; the default run a few, one at each kind of moment).
namespace {

constexpr int kStepMs = 180000;

QString Phone(int cliente) {
    return QStringLiteral("5511955%1").arg(cliente, 6, 10, QChar(u'0'));
}

QString Chat(int cliente) {
    return Phone(cliente) + QStringLiteral("@c.us");
}

// The moments a kill aims at, each seen from outside the program.
enum class Moment { Check, Pause, Send, StatusWrite };

const char* NameOf(Moment moment) {
    switch (moment) {
    case Moment::Check:
        return "check";
    case Moment::Pause:
        return "pause";
    case Moment::Send:
        return "send";
    case Moment::StatusWrite:
        return "status write";
    }
    return "?";
}

class MensoraCrashE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ErpDatabase::Available())
            GTEST_SKIP() << ErpDatabase::Reason().toStdString();
        db = std::make_unique<ErpDatabase>();
        db->AddCompany(1, QStringLiteral("Loja"), QString()); // no summary: only notices are counted
        ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
        ASSERT_TRUE(WriteMensoraSettings(home.path(), sim.BaseUrl(), 0));
    }

    void TearDown() override {
        if (mensora.state() != QProcess::NotRunning) {
            mensora.kill();
            mensora.waitForFinished(10000);
        }
        QSqlDatabase::removeDatabase(kJournalConnection);
    }

    // One notice per customer; every third customer has a second one with the same text, whose
    // message a look in the chat must not take for the first one's (or the reverse).
    void AddNotices(int count) {
        QJsonArray accounts;
        for (int cliente = 1; cliente <= count; ++cliente) {
            db->AddCustomer(cliente, QStringLiteral("Cliente %1").arg(cliente), Phone(cliente).mid(2));
            for (int copy = 0; copy < (cliente % 3 == 0 ? 2 : 1); ++copy)
                codigos[cliente] << db->AddNotice(cliente, QStringLiteral("AVISO"), QStringLiteral("*Aviso*"),
                                                  QStringLiteral("Mensagem %1").arg(cliente));
            notices += codigos[cliente].size();
            accounts.append(Phone(cliente));
        }
        ASSERT_EQ(
            sim.Post(QStringLiteral("/control/accounts"), {{QStringLiteral("numbers"), accounts}}).status,
            200);
        customers = count;
    }

    // How many of the customer's notices read "F".
    int Finals(int cliente) {
        int count = 0;
        for (const int codigo : codigos.value(cliente))
            count += db->Status(codigo) == QLatin1String("F");
        return count;
    }

    void StartMensora() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MENSORA_HOME"), home.path() + QLatin1Char('/'));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        mensora.setProcessEnvironment(env);
        mensora.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mensora.setStandardOutputFile(QProcess::nullDevice());
        mensora.start(qEnvironmentVariable("MENSORA_BUILD_DIR") + QStringLiteral("/app/mensora"),
                      db->Parametros());
        // A page killed within seconds of its login may not have stored its login token yet;
        // a fresh pairing lets every start log in (the phone's own part is not under test).
        ASSERT_EQ(sim.Post(QStringLiteral("/control/unpair")).status, 200);
        ASSERT_TRUE(mensora.waitForStarted(10000));
        ASSERT_EQ(sim.Post(QStringLiteral("/control/pair")).status, 200);
    }

    void Stop(int signal) {
        ::kill(static_cast<pid_t>(mensora.processId()), signal);
        ASSERT_TRUE(WaitUntil([&] { return mensora.state() == QProcess::NotRunning; }, 60000));
    }

    int Count(const QString& status) {
        return db->Value(QStringLiteral("select count(*) from whatsap_disparo where status = ?"), {status})
            .toInt();
    }

    // How often each customer's notice reached the service.
    QMap<QString, int> Received() {
        QMap<QString, int> count;
        const QJsonArray messages = sim.Get(QStringLiteral("/control/messages")).Array();
        for (const auto& m : messages)
            ++count[m[QLatin1String("to")].toString()];
        return count;
    }

    int ReceivedTotal() { return sim.Get(QStringLiteral("/control/messages")).Array().size(); }

    // The newest entry of the program's send journal (0 when none): a new one means a send
    // was just posted and waits for its pause.
    int NewestJournalEntry() {
        QSqlDatabase journal = QSqlDatabase::contains(kJournalConnection)
                                   ? QSqlDatabase::database(kJournalConnection, false)
                                   : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kJournalConnection);
        if (!journal.isOpen()) {
            journal.setDatabaseName(home.filePath(QStringLiteral("envios.sqlite")));
            journal.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=2000"));
            if (!QFile::exists(journal.databaseName()) || !journal.open())
                return 0;
        }
        QSqlQuery query(journal);
        return query.exec(QStringLiteral("select max(id) from envio")) && query.next()
                   ? query.value(0).toInt()
                   : 0;
    }

    // Waits for the moment, with the program running; false when the batch ended first.
    bool WaitFor(Moment moment) {
        const int sentBefore = ReceivedTotal(), finalBefore = Count(QStringLiteral("F")),
                  entryBefore = NewestJournalEntry();
        const auto done = [&] { return Count(QStringLiteral("A")) == 0; };
        switch (moment) {
        case Moment::Check: {
            // A notice just ended: with no interval the next one's number check is under way.
            if (!WaitUntil([&] { return done() || Count(QStringLiteral("F")) > finalBefore; }, kStepMs))
                return false;
            const int lag = QRandomGenerator::global()->bounded(300);
            QElapsedTimer clock;
            clock.start();
            WaitUntil([&] { return clock.elapsed() >= lag; }, lag + 1000);
            return !done();
        }
        case Moment::Pause:
            return WaitUntil([&] { return done() || NewestJournalEntry() > entryBefore; }, kStepMs) &&
                   !done();
        case Moment::Send:
            return WaitUntil([&] { return done() || ReceivedTotal() > sentBefore; }, kStepMs) && !done();
        case Moment::StatusWrite:
            return WaitUntil([&] { return done() || Count(QStringLiteral("F")) > finalBefore; }, kStepMs) &&
                   !done();
        }
        return false;
    }

    // Messages on the service whose notice still reads "A": the program died (or stopped)
    // between the send and its status.
    int SentButPending() {
        const QMap<QString, int> received = Received();
        int count = 0;
        for (int cliente = 1; cliente <= customers; ++cliente)
            count += std::max(0, received.value(Chat(cliente)) - Finals(cliente));
        return count;
    }

    // Lets the program finish every notice, ends it, and checks each notice went out once.
    void FinishAndCount(const char* label) {
        StartMensora();
        ASSERT_TRUE(WaitUntil([&] { return Count(QStringLiteral("A")) == 0; }, kStepMs))
            << "pending: " << Count(QStringLiteral("A"));
        Stop(SIGTERM);
        const QMap<QString, int> received = Received();
        int once = 0, duplicated = 0, lost = 0, finalUnsent = 0;
        for (int cliente = 1; cliente <= customers; ++cliente) {
            const int times = received.value(Chat(cliente)), expected = int(codigos.value(cliente).size());
            once += times == expected ? expected : 0;
            duplicated += std::max(0, times - expected);
            lost += std::max(0, expected - times);
            finalUnsent += std::max(0, Finals(cliente) - times);
        }
        std::printf(
            "%s: %d notices, %d received exactly once, %d duplicated, %d lost, %d \"F\" not received, "
            "%d \"F\", %d pending\n",
            label, notices, once, duplicated, lost, finalUnsent, Count(QStringLiteral("F")),
            Count(QStringLiteral("A")));
        std::fflush(stdout);
        EXPECT_EQ(once, notices);
        EXPECT_EQ(duplicated, 0);
        EXPECT_EQ(lost, 0);
        EXPECT_EQ(finalUnsent, 0);
        EXPECT_EQ(Count(QStringLiteral("F")), notices);
    }

    static inline const QString kJournalConnection = QStringLiteral("crash-test-journal");
    QTemporaryDir home;
    std::unique_ptr<ErpDatabase> db;
    ChatSimProcess sim;
    QProcess mensora;
    int customers = 0;
    int notices = 0;
    QMap<int, QList<int>> codigos; // by customer
};

TEST_F(MensoraCrashE2E, KilledAtEveryMomentOfABatchEachNoticeGoesOutExactlyOnce) {
    const int kills = std::max(4, qEnvironmentVariableIntValue("MENSORA_CRASH_KILLS"));
    AddNotices(2 * kills + 6);
    const Moment moments[] = {Moment::Check, Moment::Pause, Moment::Send, Moment::StatusWrite};
    QMap<QString, int> killsAt;
    int made = 0, windowsHit = 0;
    for (; made < kills; ++made) {
        StartMensora();
        const Moment moment = moments[made % 4];
        if (!WaitFor(moment)) { // every notice already went out
            Stop(SIGTERM);
            break;
        }
        ::kill(static_cast<pid_t>(mensora.processId()), SIGKILL);
        ASSERT_TRUE(WaitUntil([&] { return mensora.state() == QProcess::NotRunning; }, 60000));
        ++killsAt[QString::fromLatin1(NameOf(moment))];
        windowsHit += SentButPending();
    }
    std::printf("kills: %d (", made);
    for (auto it = killsAt.cbegin(); it != killsAt.cend(); ++it)
        std::printf("%s%s %d", it == killsAt.cbegin() ? "" : ", ", qPrintable(it.key()), it.value());
    std::printf("); a message out while its notice still read \"A\" after %d of them\n", windowsHit);
    EXPECT_GE(made, kills) << "the batch ended before every kill was made";
    FinishAndCount("after the kills");
}

// "Finalizar" (here SIGTERM) right after a send was posted, inside its random pause: the send
// either reaches the service before the page closes, or the notice stays "A" and goes out at
// the next start; never "F" for a message that never left.
TEST_F(MensoraCrashE2E, StoppedRightAfterASendIsPostedNoNoticeReadsSentWithoutGoingOut) {
    AddNotices(3);
    for (int round = 0; round < 2; ++round) {
        StartMensora();
        ASSERT_TRUE(WaitFor(Moment::Pause)) << "round " << round;
        Stop(SIGTERM);
        EXPECT_EQ(mensora.exitStatus(), QProcess::NormalExit);
        const QMap<QString, int> received = Received();
        for (int cliente = 1; cliente <= customers; ++cliente)
            EXPECT_LE(Finals(cliente), received.value(Chat(cliente)))
                << "customer " << cliente << " round " << round;
        std::printf("stop %d: %d sent while the notice still read \"A\"\n", round, SentButPending());
    }
    FinishAndCount("after the stops");
}

} // namespace
