/*
 * Tests the guard that allows one program per data folder. SingleInstance claims a lock in the
 * folder, listens on a local server whose name comes from the folder, and lets a later start ask
 * the holder to show its window. The unit tests call the class directly. The fixture then starts
 * the built program as separate processes over a temporary home with dispatching off, and checks
 * three things: which process holds the lock, through the pid in the lock file; the deferring
 * second start, through its standard error; and the takeover of a lock left behind by a killed
 * process.
 */
#include "app/single_instance.h"
#include "provisioning/ini_file.h"
#include "tests/common/wait.h"

#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(SingleInstance, ALaterClaimOnTheSameFolderAsksTheHolderToShow) {
    QTemporaryDir dir, otherDir;
    SingleInstance holder(dir.path());
    ASSERT_EQ(holder.TryClaim(), SingleInstance::Claim::Acquired);
    // Listen comes after a successful claim; the spy is attached before the later claim, so the
    // request cannot arrive unseen.
    ASSERT_TRUE(holder.Listen());
    QSignalSpy shown(&holder, &SingleInstance::ShowRequested);

    SingleInstance later(dir.path());
    EXPECT_EQ(later.TryClaim(), SingleInstance::Claim::HeldByOther);
    // The request only has to be sent within 5000 ms; the holder's signal comes later, hence the
    // wait below.
    EXPECT_TRUE(SingleInstance::AskHolderToShow(dir.path(), 5000));
    EXPECT_TRUE(WaitUntil([&] { return shown.size() == 1; }, 5000));

    // Another folder is another program.
    SingleInstance other(otherDir.path());
    EXPECT_EQ(other.TryClaim(), SingleInstance::Claim::Acquired);
    // The server name depends on the folder, so two folders never answer each other.
    EXPECT_NE(SingleInstance::ServerName(otherDir.path()), SingleInstance::ServerName(dir.path()));
    // With no holder for that folder the call gives false once its 300 ms timeout is spent.
    EXPECT_FALSE(SingleInstance::AskHolderToShow(otherDir.path() + QStringLiteral("/nada"), 300));
}

TEST(SingleInstance, AFolderThatCannotHoldTheLockIsReported) {
    // A lock that cannot even be created is Unavailable, distinct from HeldByOther.
    SingleInstance instance(QStringLiteral("/nonexistent/mensora"));
    EXPECT_EQ(instance.TryClaim(), SingleInstance::Claim::Unavailable);
}

// The real program, started several times on one data folder with dispatching off (no browser
// is needed for that): a second start brings the first one's window up and ends; a first one
// killed outright leaves its lock behind, and the next start takes it over.
class SingleInstanceProgram : public ::testing::Test {
protected:
    void SetUp() override {
        TIniFile ini(home.filePath(QStringLiteral("ERP.INI")));
        // Dispatching off means the program needs no browser and runs with only its window, tray
        // and guard.
        ini.WriteBool(QStringLiteral("GERAL"), QStringLiteral("UTILIZAWHATSAP"), false);
        ASSERT_TRUE(ini.UpdateFile());
    }

    void Start(QProcess& process) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The program reads its home from MENSORA_HOME; offscreen gives it a window without a
        // display, and the logging rule turns on the info lines that Said looks for.
        env.insert(QStringLiteral("MENSORA_HOME"), home.path() + QLatin1Char('/'));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("mensora.main.info=true"));
        process.setProcessEnvironment(env);
        // MENSORA_BUILD_DIR comes from the test's environment and must point at the build tree
        // holding app/mensora.
        process.start(qEnvironmentVariable("MENSORA_BUILD_DIR") + QStringLiteral("/app/mensora"),
                      QStringList());
        ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    }
    // A second start: it must end by itself, saying the first one runs and was shown.
    void StartSecondAndExpectItToDefer() {
        QProcess second;
        ASSERT_NO_FATAL_FAILURE(Start(second));
        ASSERT_TRUE(second.waitForFinished(30000));
        EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(second.exitCode(), 0);
        // The deferring start explains itself on standard error; both phrases must appear.
        const QString said = QString::fromLocal8Bit(second.readAllStandardError());
        EXPECT_TRUE(said.contains(QStringLiteral("already running"))) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("its window was brought up"))) << said.toStdString();
    }
    // The lock file names this process as its holder.
    bool Holds(const QProcess& process) const {
        qint64 pid = 0;
        QString host, app;
        // getLockInfo reads the pid written into the lock file; comparing it with the process id
        // tells which start holds the folder.
        return QLockFile(SingleInstance::LockFilePath(home.path())).getLockInfo(&pid, &host, &app) &&
               pid == process.processId();
    }
    static bool Said(QProcess& process, QString& log, const QString& text) {
        // readAllStandardError drains only what has arrived so far, so output is gathered into
        // `log` across polls and a phrase split between reads still matches.
        log += QString::fromLocal8Bit(process.readAllStandardError());
        return log.contains(text);
    }
    static void Stop(QProcess& process) {
        if (process.state() == QProcess::NotRunning)
            return;
        process.kill();
        process.waitForFinished(10000);
    }
    void TearDown() override {
        // The second start is local to StartSecondAndExpectItToDefer and has already ended, so
        // only first and third can still run.
        Stop(first);
        Stop(third);
    }

    QTemporaryDir home;
    QProcess first, third;
};

TEST_F(SingleInstanceProgram, OneProgramPerDataFolderAndACrashedHoldersLockIsTakenOver) {
    const QString asked = QStringLiteral("a later start asked for the window");
    const QString lock = SingleInstance::LockFilePath(home.path());
    ASSERT_NO_FATAL_FAILURE(Start(first));
    // Until the lock names `first`, a second start could win the claim itself, so the test waits
    // for it.
    ASSERT_TRUE(WaitUntil([&] { return Holds(first); }, 30000));

    ASSERT_NO_FATAL_FAILURE(StartSecondAndExpectItToDefer());
    QString firstLog;
    // The holder logs that it was asked; reading is cumulative in firstLog.
    EXPECT_TRUE(WaitUntil([&] { return Said(first, firstLog, asked); }, 10000)) << firstLog.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    // QProcess::kill sends SIGKILL on Unix, so the program gets no chance to remove its lock.
    first.kill(); // as a crash: the lock stays behind
    ASSERT_TRUE(first.waitForFinished(10000));
    ASSERT_TRUE(QFile::exists(lock));

    ASSERT_NO_FATAL_FAILURE(Start(third));
    // The lock now names `third`, so the start took over the lock left by the killed process
    // instead of deferring to it.
    ASSERT_TRUE(WaitUntil([&] { return Holds(third); }, 30000));
    ASSERT_NO_FATAL_FAILURE(StartSecondAndExpectItToDefer());
    QString thirdLog;
    EXPECT_TRUE(WaitUntil([&] { return Said(third, thirdLog, asked); }, 10000)) << thirdLog.toStdString();

    // The orderly end frees the folder.
    third.terminate();
    // terminate sends SIGTERM, and the program must end normally and remove its lock file.
    ASSERT_TRUE(third.waitForFinished(30000));
    EXPECT_FALSE(QFile::exists(lock));
}

} // namespace
