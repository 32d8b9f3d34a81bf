/*
 * Tests command-line parsing in two ways. A table of argument lists goes through ParseCommandLine,
 * checking the chosen action, the parameters kept and the argument refused. The built program is
 * also run as a child process with its home set to a temporary folder, checking its exit status,
 * the usage text on standard error and the paths that --help prints.
 */
#include "app/command_line.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Action = CommandLine::Action;

TEST(CommandLineTest, OptionsAndParameters) {
    const QString dash = QStringLiteral("-secret");
    // Each case gives the arguments, the expected action, the parameters kept and the argument
    // refused. Parsing stops at a refused argument but keeps what came before it ("db -x" keeps
    // "db"). An empty argument keeps its place. A leading dash is refused in the second position
    // but kept in the fifth. After "--", "-h" is a parameter. Of nine parameters only the first
    // eight are kept.
    const struct {
        QStringList arguments;
        Action action;
        QStringList params;
        QString refused;
    } cases[] = {
        {{}, Action::Run, {}, {}},
        {{QStringLiteral("db"), QString(), QStringLiteral("3306")},
         Action::Run,
         {QStringLiteral("db"), QString(), QStringLiteral("3306")},
         {}},
        {{QStringLiteral("--help")}, Action::Help, {}, {}},
        {{QStringLiteral("-h")}, Action::Help, {}, {}},
        {{QStringLiteral("--version")}, Action::Version, {}, {}},
        {{QStringLiteral("--verbose")}, Action::Refuse, {}, QStringLiteral("--verbose")},
        {{QStringLiteral("db"), QStringLiteral("-x")},
         Action::Refuse,
         {QStringLiteral("db")},
         QStringLiteral("-x")},
        {{QStringLiteral("-platform"), QStringLiteral("xcb")},
         Action::Refuse,
         {},
         QStringLiteral("-platform")},
        // A password may start with '-'.
        {{QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("u"), dash,
          QStringLiteral("2")},
         Action::Run,
         {QStringLiteral("h"), QStringLiteral("d"), QStringLiteral("1"), QStringLiteral("u"), dash,
          QStringLiteral("2")},
         {}},
        {{QStringLiteral("--"), QStringLiteral("-h")}, Action::Run, {QStringLiteral("-h")}, {}},
        {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8"),
          QStringLiteral("9")},
         Action::Run,
         {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
          QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("8")},
         {}},
    };
    for (const auto& c : cases) {
        const CommandLine line = ParseCommandLine(c.arguments);
        // The joined arguments label each failed expectation, so the failing case can be told
        // apart.
        const std::string given = c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(line.action, c.action) << given;
        EXPECT_EQ(line.params, c.params) << given;
        EXPECT_EQ(line.refused, c.refused) << given;
    }
}

// The program itself: refused with the usage text and exit status 2; --help names the log.
TEST(CommandLineTest, ProgramRefusesUnknownOptionsAndNamesItsLog) {
    QTemporaryDir home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Pointing the home at a known temporary folder lets the paths printed by --help be compared
    // with it.
    env.insert(QStringLiteral("MENSORA_HOME"), home.path());
    // The build-directory macro must expand to a string literal, because it is joined with the
    // relative path at compile time.
    const QString program = QStringLiteral(MENSORA_BUILD_DIR "/app/mensora");
    auto run = [&](const QString& argument, QString* out, QString* err) {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(program, {argument});
        // A timeout of 30 seconds is reported as a failure, but the lambda still goes on to read
        // output and the exit code.
        EXPECT_TRUE(process.waitForFinished(30000)) << argument.toStdString();
        *out = QString::fromLocal8Bit(process.readAllStandardOutput());
        *err = QString::fromLocal8Bit(process.readAllStandardError());
        return process.exitCode();
    };
    QString out, err;
    // A refused option must end with status 2 and put both the offending option and the usage text
    // on standard error.
    EXPECT_EQ(run(QStringLiteral("--verbose"), &out, &err), 2);
    EXPECT_TRUE(err.contains(QStringLiteral("unknown option '--verbose'"))) << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Usage: mensora"))) << err.toStdString();

    EXPECT_EQ(run(QStringLiteral("--help"), &out, &err), 0);
    EXPECT_TRUE(out.contains(home.filePath(QStringLiteral("mensora.log")))) << out.toStdString();
    for (const char* folder : {"settings", "data"}) {
        // Each folder line is two spaces, the folder's name, a parenthesised note, a colon and
        // spaces, then the home path with a trailing slash and a newline. The path is escaped
        // because a temporary path may hold regex characters.
        const QRegularExpression line(
            QStringLiteral("\\n  %1 \\([^)]*\\): +%2/\\n")
                .arg(QLatin1String(folder), QRegularExpression::escape(home.path())));
        EXPECT_TRUE(line.match(out).hasMatch()) << folder << '\n' << out.toStdString();
    }
}

} // namespace
