/*
 * Runs the built chatsim program as a separate process. One test reads the address the program
 * prints and asks its control/state endpoint which accounts it loaded from a file. The other test
 * feeds it bad command lines and --help, then checks the exit codes, the messages and the help
 * text. Each test keeps its files in its own temporary folder, and a process still running at
 * teardown is killed.
 */
#include "tests/sim/http_client.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The chatsim program of the build this test belongs to.
QString ChatsimPath() {
    // MENSORA_BUILD_DIR takes precedence. Without it, the build folder is the parent of the test
    // binary's folder, so a binary in <build>/tests resolves to <build>/sim/chatsim.
    const QString buildDir = qEnvironmentVariable("MENSORA_BUILD_DIR");
    const QString root =
        buildDir.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : buildDir;
    return QDir::cleanPath(root + QStringLiteral("/sim/chatsim"));
}

class ChatsimProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QFile::exists(ChatsimPath())) << ChatsimPath().toStdString();
        ASSERT_TRUE(m_dir.isValid());
    }
    void TearDown() override {
        // Kills a chatsim the test left running, such as the listening server of the first test,
        // so it does not outlive the fixture.
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    QString WriteFile(const QString& name, const QByteArray& data) {
        QFile file(m_dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return file.fileName();
    }

    // Runs chatsim to its end; returns its exit code (-1 when it did not end).
    int RunToEnd(const QStringList& args) {
        m_process.start(ChatsimPath(), args);
        if (!m_process.waitForFinished(20000))
            return -1;
        // A crash or a kill also yields -1, so a 2 or a 0 can only come from the program's own
        // exit.
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
};

} // namespace

TEST_F(ChatsimProgram, AnnouncesItsAddressAndServesTheAccountsOfItsFile) {
    const QString accounts =
        WriteFile(QStringLiteral("accounts.txt"), "# clientes\n5511912345678\n+55 21 3333-4444\n");
    // Port 0 lets chatsim pick a free port, which is why the port is read back from its first
    // output line instead of being known in advance.
    m_process.start(ChatsimPath(),
                    {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--accounts"), accounts});
    ASSERT_TRUE(m_process.waitForStarted(20000));
    ASSERT_TRUE(m_process.waitForReadyRead(20000)) << m_process.readAllStandardError().toStdString();
    const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
    const auto match =
        QRegularExpression(QStringLiteral("^listening on (http://127\\.0\\.0\\.1:(\\d+)/)$")).match(line);
    ASSERT_TRUE(match.hasMatch()) << line.toStdString();
    EXPECT_GT(match.captured(2).toInt(), 0);

    const HttpReply state = HttpGet(QUrl(match.captured(1) + QStringLiteral("control/state")));
    EXPECT_EQ(state.status, 200);
    // The # line is skipped and '+55 21 3333-4444' is kept as its digits only, 552133334444, in
    // file order.
    EXPECT_EQ(state.object().value(QLatin1String("accounts")).toArray(),
              (QJsonArray{QStringLiteral("5511912345678"), QStringLiteral("552133334444")}));
}

TEST_F(ChatsimProgram, RefusesBadCommandLinesWithAMessage) {
    const QString badAccounts = WriteFile(QStringLiteral("bad.txt"), "5511912345678\nfulano\n");
    // Each case is one bad argument: a non-numeric port, a port above 65535, a negative auto-pair
    // count, a missing accounts file, an accounts file with a non-number line, an unknown face and
    // a missing script. Each must end with exit code 2 and a stderr that starts with 'chatsim: '.
    const QStringList cases[] = {
        {QStringLiteral("--port"), QStringLiteral("abc")},
        {QStringLiteral("--port"), QStringLiteral("70000")},
        {QStringLiteral("--auto-pair"), QStringLiteral("-3")},
        {QStringLiteral("--accounts"), m_dir.filePath(QStringLiteral("missing.txt"))},
        {QStringLiteral("--accounts"), badAccounts},
        {QStringLiteral("--face"), QStringLiteral("web")},
        {QStringLiteral("--script"), m_dir.filePath(QStringLiteral("missing.abr"))},
    };
    for (const auto& args : cases) {
        EXPECT_EQ(RunToEnd(args), 2) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(m_process.readAllStandardError().startsWith("chatsim: "))
            << args.join(QLatin1Char(' ')).toStdString();
    }
    EXPECT_EQ(RunToEnd({QStringLiteral("--help")}), 0);
    const QByteArray help = m_process.readAllStandardOutput();
    for (const char* option : {"--port", "--auto-pair", "--accounts", "--face", "--script"})
        EXPECT_TRUE(help.contains(option)) << option;
}
