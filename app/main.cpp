/*
 * Entry point: the arguments decide between help, version, a refused option or a run. A run
 * creates the program folders and claims the data folder. A second start on a claimed folder asks
 * the running program to show its window and ends. Otherwise it sets the start-up translator,
 * creates the global browser app and runs the monitor window in a Qt event loop until the engine
 * quits it. SIGTERM and SIGINT reach that loop through a socket pair and end it with the form's
 * Finalizar, without the question.
 */
#include "app/command_line.h"
#include "app/operator_log.h"
#include "app/principal_mensora.h"
#include "app/single_instance.h"
#include "app/zavoziz_monitor_engine.h"
#include "provisioning/config_cef.h"
#include "provisioning/program_dir.h"
#include "support/languages.h"

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcMain, "mensora.main")

namespace {

// Printed to stdout for --help, and to stderr after a refused option, followed by the folder lines
// that PrintUsage adds.
const char* const kUsage =
    "Usage: mensora [HOST [DATABASE [PORT [USER [PASSWORD [COMPANY [WHATSAP [MODULE]]]]]]]]\n"
    "\n"
    "Sends the ERP's queued notices to its customers over the chat service and writes the\n"
    "outcome back to the ERP's MySQL database. Lives in the notification area.\n"
    "\n"
    "Positional parameters (as the ERP passes them; missing ones are empty):\n"
    "  HOST      database host; when empty, parameters 1 to 5 are ignored and the\n"
    "            connection uses localhost:3306, database erp\n"
    "  DATABASE  database name\n"
    "  PORT      database port\n"
    "  USER      database user\n"
    "  PASSWORD  database password\n"
    "  COMPANY   company code in table parametros (default 1)\n"
    "  WHATSAP, MODULE  stored, not used\n"
    "\n"
    "Settings: ERP.INI in the settings folder, section GERAL:\n"
    "  UTILIZAWHATSAP=1|0  NAOAPAGAMENSAGENS=1|0  INTERVALODISPARO=seconds\n"
    "Browser and chat page: ConfZAvoziz.ini in the same folder (section Servico: Pagina, Script).\n"
    "\n"
    "One program runs per data folder: a second start there shows the running program's\n"
    "window and ends. Programs in other folders (or on other machines) on the same ERP\n"
    "database and company agree through the database server: one dispatches, the others\n"
    "wait (\"em espera\") and take over when it ends.\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the program's version\n"
    "  --         the arguments after it are parameters, even when they start with '-'\n"
    "Any other argument starting with '-' is refused, except the PASSWORD.\n";

void PrintUsage(std::FILE* to) {
    std::fputs(kUsage, to);
    // The folders are worked out when the text is printed, from the current environment, so the
    // text names the ones this start would use.
    const ProgramFolders folders = ChooseProgramFolders(CurrentProgramFolderInputs());
    std::fprintf(to,
                 "\nFolders ($MENSORA_HOME when set; else beside the program when it may write there\n"
                 "and is not installed; else the user's folders, $XDG_CONFIG_HOME and $XDG_DATA_HOME):\n"
                 "  settings (ERP.INI, ConfZAvoziz.ini):                 %s\n"
                 "  data (browser profile, js.abr, logs, send journal):  %s\n"
                 "Operator log (what was sent or cancelled and why, errors): %s\n"
                 "  rotated at %lld KiB, %d files kept; under systemd also in the journal\n",
                 qPrintable(QDir::toNativeSeparators(folders.settings)),
                 qPrintable(QDir::toNativeSeparators(folders.data)),
                 qPrintable(QDir::toNativeSeparators(OperatorLog::DefaultPath())),
                 OperatorLog::kDefaultMaxBytes / 1024, OperatorLog::kDefaultFiles);
}

// argv[0] is skipped, so the first entry is the HOST parameter, decoded with the local 8-bit
// encoding.
QStringList ArgumentsOf(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// End 1 is written by the signal handler and end 0 is watched by the event loop; both stay -1 when
// the pair could not be made.
int g_signalPipe[2] = {-1, -1};

// Only write() runs here: the handler may interrupt any code, so it only wakes the event loop and
// does nothing with Qt. A lost byte is ignored.
void OnTerminationSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the program in order, as "Finalizar" does but without the question.
void InstallTerminationHandler(TForm_Mensora& form) {
    // Without the pair no handler is installed, and the two signals keep their default action of
    // ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &form);
    QObject::connect(notifier, &QSocketNotifier::activated, &form, [&form, notifier] {
        char byte = 0;
        [[maybe_unused]] const ssize_t got = ::read(g_signalPipe[0], &byte, 1);
        // The first signal starts the shutdown, and later ones are no longer read from the pair.
        notifier->setEnabled(false);
        form.Finalizar(false);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// How long a second start waits for the running program to answer.
constexpr int kAskHolderMs = 5000;

// A second start on the same folder: the running program shows its window; this one ends.
int TellAlreadyRunning(char** argv, const QString& dataDir) {
    // Only the program's name: the parameters are not Qt's options.
    int argc = 1;
    // This start opens no window: it only asks the running program and ends.
    QCoreApplication app(argc, argv);
    const bool shown = SingleInstance::AskHolderToShow(dataDir, kAskHolderMs);
    std::fprintf(stderr, "mensora: already running for %s%s\n", qPrintable(QDir::toNativeSeparators(dataDir)),
                 shown ? "; its window was brought up" : "");
    // The status is 0 whether or not the running program answered within kAskHolderMs.
    return 0;
}

// Later starts on the same folder bring the window up instead of running a second console.
void ShowOnLaterStarts(SingleInstance& instance, TForm_Mensora& form) {
    // When listening fails, later starts get no answer, and this program still runs.
    if (!instance.Listen())
        return;
    QObject::connect(&instance, &SingleInstance::ShowRequested, &form, [&form] {
        qCInfo(lcMain) << "a later start asked for the window";
        form.Restaurar();
    });
}

int RunMonitor(char** argv, const QStringList& params, SingleInstance& instance) {
    // Only the program's name: a parameter (a password) must not be taken for a Qt option.
    int argc = 1;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("MONITOR VD"));
    QApplication::setApplicationVersion(QStringLiteral(MENSORA_VERSION));
    // The program lives in the tray: hidden windows closing must not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The form owns the engine, and both are destroyed together at form.reset().
    auto form = std::make_unique<TForm_Mensora>(std::make_unique<TZAvozizMonitorEngine>());
    form->SetParametros(params);
    InstallTerminationHandler(*form);
    ShowOnLaterStarts(instance, *form);
    // Returns once the application quits, which happens after the engine's shutdown that Finalizar
    // starts.
    const int status = QApplication::exec();
    instance.StopListening();
    // The form and its engine go before the browser app is destroyed and before the application
    // object leaves scope.
    form.reset();
    // The browser profile must not outlive the application object.
    DestroyGlobalCEFApp();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    // Parsed before any Qt application exists, so help, version and refusals need no display.
    const CommandLine line = ParseCommandLine(ArgumentsOf(argc, argv));
    switch (line.action) {
    case CommandLine::Action::Help:
        PrintUsage(stdout);
        return 0;
    case CommandLine::Action::Version:
        std::printf("mensora %s\n", MENSORA_VERSION);
        return 0;
    case CommandLine::Action::Refuse:
        std::fprintf(stderr, "mensora: unknown option '%s'\n\n", qPrintable(line.refused));
        PrintUsage(stderr);
        // Status 2 marks a refused option, and 1 marks a failure to start or run.
        return 2;
    case CommandLine::Action::Run:
        break;
    }
    // Before anything touches the folder's browser profile or settings.
    if (!MakeProgramFolders()) {
        std::fprintf(stderr, "mensora: cannot create the folders %s and %s\n",
                     qPrintable(SettingsDirectory()), qPrintable(ProgramDirectory()));
        return 1;
    }
    const QString dataDir = ProgramDirectory();
    SingleInstance instance(dataDir);
    // Every claim result other than HeldByOther goes on to run the monitor.
    if (instance.TryClaim() == SingleInstance::Claim::HeldByOther)
        return TellAlreadyRunning(argv, dataDir);
    int status = 0;
    try {
        // Start-up errors are told from the catalogue, which no engine has filled yet.
        TTranslatorInject().SetTranslator(TL_Portugues_BR);
        CreateGlobalCEFApp();
        // When the browser app does not start its main process, the program ends with status 1
        // without opening the window.
        if (GlobalCEFApp->StartMainProcess())
            status = RunMonitor(argv, line.params, instance);
        else
            status = 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mensora: %s\n", e.what());
        status = 1;
    }
    // Also reached when RunMonitor never ran or threw, so the browser app is torn down on those
    // paths too.
    DestroyGlobalCEFApp();
    return status;
}
