/*
 * Parses and checks the simulator's command line, builds SimServer options from it, starts
 * listening on the loopback address and runs the event loop. Any bad value stops the program with
 * a message on stderr before the server exists. The URL being served is printed to stdout as one
 * line.
 */
#include "sim/sim_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

// chatsim: the chat-service simulator for tests and the demo.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("chatsim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Chat-service simulator: serves a chat page, its injected script js.abr and a control API on "
        "127.0.0.1 for tests and the demo."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port to listen on; 0 picks a free one (default 0)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption autoPairOption(
        QStringLiteral("auto-pair"),
        QStringLiteral("Pair the phone this many seconds after the first login code is shown."),
        QStringLiteral("SECONDS"), QStringLiteral("0"));
    const QCommandLineOption accountsOption(
        QStringLiteral("accounts"),
        QStringLiteral("File of the numbers that exist on the service (digits with country code, "
                       "one per line or separated by commas; # starts a comment)."),
        QStringLiteral("FILE"));
    const QCommandLineOption loginsOption(
        QStringLiteral("logins"),
        QStringLiteral("Browser pages that may be logged in to the paired phone at once (default 1)."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption faceOption(
        QStringLiteral("face"),
        QStringLiteral("What the page offers an injected script: \"own\" (the simulator's own script, "
                       "the default) or \"wpp\" (a stand-in of the in-page library window.WPP)."),
        QStringLiteral("FACE"), QStringLiteral("own"));
    const QCommandLineOption scriptOption(
        QStringLiteral("script"),
        QStringLiteral("Serve this file as /js.abr (the wpp face has no script of its own)."),
        QStringLiteral("FILE"));
    parser.addOptions({portOption, autoPairOption, accountsOption, loginsOption, faceOption, scriptOption});
    parser.process(app);

    // Every rejected option ends the program through here with exit status 2.
    const auto fail = [](const QString& message) {
        std::fprintf(stderr, "chatsim: %s\n", qPrintable(message));
        return 2;
    };
    bool ok = false;
    // Read as unsigned, so a negative value fails the conversion; 0 lets the system pick a free
    // port.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    const int autoPair = parser.value(autoPairOption).toInt(&ok);
    // 0 leaves the timer unarmed, so pairing happens only through /control/pair; the upper bound
    // of 86400 keeps seconds × 1000 well inside an int.
    if (!ok || autoPair < 0 || autoPair > 86400)
        return fail(QStringLiteral("--auto-pair needs a number of seconds from 0 to 86400"));

    const int logins = parser.value(loginsOption).toInt(&ok);
    if (!ok || logins < 1 || logins > 16)
        return fail(QStringLiteral("--logins needs a number from 1 to 16"));

    const QString face = parser.value(faceOption);
    if (face != QLatin1String("own") && face != QLatin1String("wpp"))
        return fail(QStringLiteral("--face needs \"own\" or \"wpp\""));

    chatsim::SimServer::Options options;
    options.autoPairSeconds = autoPair;
    options.state.logins = logins;
    options.face =
        face == QLatin1String("wpp") ? chatsim::SimServer::Face::Wpp : chatsim::SimServer::Face::Own;
    if (parser.isSet(scriptOption)) {
        options.scriptFile = parser.value(scriptOption);
        // Checked up front so that a bad path fails at start rather than as a 404 on the first
        // request for /js.abr.
        if (!QFileInfo(options.scriptFile).isReadable())
            return fail(QStringLiteral("cannot read %1").arg(options.scriptFile));
    }
    if (parser.isSet(accountsOption)) {
        QFile file(parser.value(accountsOption));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return fail(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
        QString error;
        // readAccounts reports a problem through the error string; any non-empty error ends the
        // program with the file name in front.
        options.state.accounts = chatsim::readAccounts(QString::fromUtf8(file.readAll()), &error);
        if (!error.isEmpty())
            return fail(QStringLiteral("%1: %2").arg(file.fileName(), error));
    }

    chatsim::SimServer server(options);
    // A return of 0 means the socket could not be bound.
    if (server.listen(static_cast<quint16>(port)) == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:%1").arg(port));
    // Prints the real URL, which holds the chosen port when --port was 0, and flushes at once
    // because a piped stdout is buffered and a parent process waits for this line.
    std::printf("listening on %s\n", qPrintable(server.baseUrl().toString()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
