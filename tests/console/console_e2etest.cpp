#include "console/console.h"

#include "console/frm_qrcode.h"
#include "provisioning/config_cef.h"
#include "provisioning/ini_file.h"
#include "provisioning/inject_js.h"
#include "sim/sim_server.h"
#include "support/languages.h"
#include "tests/common/qt_printers.h"
#include "tests/common/wait.h"
#include "tests/console/console_e2e_processes.h"
#include "tests/console/fake_owner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

// The console on real Qt WebEngine against the simulator: the page counts as logged in only
// once the phone pairs, the simulator's script is injected, commands reach the service and
// their answers come back as console lines, and the orderly close ends the page and its
// helper processes. Each test starts from an unpaired phone; run in one program they share the
// simulator and the browser profile.

namespace {

constexpr int kLoginMs = 60000;
// How long a pairing may take before the phone pairs again.
constexpr int kPairingMs = 20000;
constexpr int kAnswerMs = 30000;
constexpr int kCloseMs = 30000;
// A whole run of one test in a process of its own.
constexpr int kRunMs = 240000;

const QString kOwnNumber = QStringLiteral("5511987650000");
const QString kAna = QStringLiteral("5511912345678");
const QString kAnaId = kAna + QStringLiteral("@c.us");

std::unique_ptr<chatsim::SimServer> g_sim;
std::unique_ptr<ZAvozizJS> g_script;
QString g_home;

chatsim::SimState& Sim() {
    return g_sim->state();
}

QString LogDir() {
    return g_home + QStringLiteral("/log/");
}

// The simulator in this process, and the runtime object over a home folder whose settings
// point the chat page and the script download at it.
class ConsoleE2eEnvironment final : public ::testing::Environment {
public:
    void SetUp() override {
        g_sim = std::make_unique<chatsim::SimServer>(
            chatsim::SimServer::Options{chatsim::SimConfig{{kAna}, kOwnNumber}, 0});
        ASSERT_NE(g_sim->listen(), 0);
        ASSERT_TRUE(m_home.isValid());
        g_home = m_home.path();
        qputenv("MENSORA_HOME", g_home.toUtf8());
        TIniFile ini(g_home + QStringLiteral("/ConfZAvoziz.ini"));
        ini.WriteString(QStringLiteral("Servico"), QStringLiteral("Pagina"), g_sim->baseUrl().toString());
        ini.WriteString(QStringLiteral("Servico"), QStringLiteral("Script"),
                        g_sim->baseUrl().resolved(QUrl(QStringLiteral("/js.abr"))).toString());
        ASSERT_TRUE(ini.UpdateFile());
        TTranslatorInject().SetTranslator(TL_Portugues_BR);
        ASSERT_TRUE(QDir().mkpath(LogDir()));
        CreateGlobalCEFApp()->SetDirINI(g_home + QLatin1Char('/'));
        ASSERT_TRUE(GlobalCEFApp->StartMainProcess());
        GlobalCEFApp->SetLogConsole(LogDir());
        GlobalCEFApp->SetLogConsoleActive(true);
        // No js.abr in the home folder yet: the script manager downloads the simulator's.
        g_script = std::make_unique<ZAvozizJS>(nullptr);
        ASSERT_TRUE(g_script->Ready());
        QFile served(QStringLiteral(":/www/js.abr"));
        ASSERT_TRUE(served.open(QIODevice::ReadOnly));
        ASSERT_EQ(g_script->JSScript().join(QLatin1Char('\n')).trimmed(),
                  QString::fromUtf8(served.readAll()).trimmed());
    }
    void TearDown() override {
        g_script.reset();
        DestroyGlobalCEFApp();
        g_sim.reset();
    }

private:
    QTemporaryDir m_home;
};
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ConsoleE2eEnvironment);

QString EngineLog() {
    QString text;
    const QDir dir(LogDir());
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// The page's own processes: Chromium forks them from its zygotes, the runtime's children, which
// live as long as the runtime. Ended ones waiting to be reaped do not count.
QList<ProcessInfo> PageProcesses() {
    QList<ProcessInfo> pages;
    for (const ProcessInfo& process : DescendantsOf(getpid()))
        if (process.parent != getpid() && process.Running())
            pages.append(process);
    return pages;
}

// One notification of the console: its header and its text, or the record's JSON when the
// text is empty.
struct Heard {
    TTypeHeader header;
    QString value;
};

class ConsoleE2e : public ::testing::Test {
protected:
    void SetUp() override {
        owner.Script = g_script->JSScript().join(QLatin1Char('\n'));
        owner.SecondsMonitorValue = 5;
        owner.ZoomValue = 0;
        NewConsole();
    }
    void TearDown() override {
        if (console)
            CloseConsole();
    }

    // A console with the default browser component, Qt WebEngine, as the engine makes one.
    void NewConsole() {
        owner.StatusValue = Server_Disconnected;
        owner.QrCodeCalls = 0;
        owner.AfterInjectCalls = 0;
        heard.clear();
        console = new TFrmConsole();
        FrmConsole = console;
        console->SetOwner(&owner);
        console->SetOnNotificationCenter([this](TTypeHeader header, const QString& value,
                                                TJsonRecord* record) { Hear(header, value, record); });
    }

    // Acts on the notifications as the engine does where the console depends on it: the status
    // it reads, and the QR poll stopped once the page is logged in.
    void Hear(TTypeHeader header, const QString& value, TJsonRecord* record) {
        const auto* padrao = dynamic_cast<const TClassPadrao*>(record);
        heard.append({header, value.isEmpty() && padrao ? padrao->JsonString() : value});
        switch (header) {
        case Th_Connected:
            owner.StatusValue = Server_Connected;
            console->QrCodeForm()->StopTimer();
            break;
        case Th_Initializing:
            owner.StatusValue = Inject_Initializing;
            break;
        case Th_Initialized:
            owner.StatusValue = Inject_Initialized;
            break;
        case Th_Destroy:
            owner.StatusValue = Inject_Destroy;
            break;
        default:
            break;
        }
    }

    // The names of the headers heard, from the given one on.
    QStringList Headers(qsizetype from = 0) const {
        QStringList headers;
        for (qsizetype i = from; i < heard.size(); ++i)
            headers << TypeHeaderName(heard.at(i).header);
        return headers;
    }
    std::string Trace(qsizetype from = 0) const { return Headers(from).join(u' ').toStdString(); }
    bool Has(TTypeHeader header) const { return Headers().contains(TypeHeaderName(header)); }
    bool WaitHeard(TTypeHeader header, int timeoutMs = kAnswerMs) {
        return WaitUntil([&] { return Has(header); }, timeoutMs);
    }
    QString ValueOf(TTypeHeader header) const {
        for (const Heard& one : heard)
            if (one.header == header)
                return one.value;
        return QString();
    }

    // Connects, counting the page's titles on their way to the console, which decides on them.
    void Connect() {
        console->Connect();
        ASSERT_TRUE(console->Conectado());
        titles = 0;
        console->Browser()->OnTitleChange =
            [this, decide = console->Browser()->OnTitleChange](const QString& title) {
                ++titles;
                decide(title);
            };
    }

    // Connects and waits until the console has read a login code off the page.
    void ConnectShowingTheCode() {
        ASSERT_NO_FATAL_FAILURE(Connect());
        console->StartQrCode(Ft_None, false);
        ASSERT_TRUE(WaitUntil([&] { return owner.QrCodeCalls > 0; }, kLoginMs)) << Trace();
    }

    // Pairs the phone with the page that shows its code, until the console counts the page as
    // logged in. The service hands a pairing to the first session request that asks; should
    // that answer never reach the page, the page goes on showing codes and only a fresh pairing
    // logs it in.
    void PairAndWaitForLogin() {
        constexpr int kPairings = 3;
        for (int pairing = 1; pairing <= kPairings; ++pairing) {
            Sim().unpair();
            ASSERT_TRUE(Sim().pair());
            if (WaitHeard(Th_Connected, pairing < kPairings ? kPairingMs : kLoginMs))
                return;
        }
        FAIL() << "not logged in: " << Trace() << ", " << titles << " titles, service: "
               << QJsonDocument(Sim().stateJson()).toJson(QJsonDocument::Compact).toStdString();
    }

    // The page counts as logged in, then the script goes in once.
    void WaitLoginAndInjection() {
        ASSERT_TRUE(WaitHeard(Th_Connected, kLoginMs))
            << Trace() << ", " << titles << " titles, service: "
            << QJsonDocument(Sim().stateJson()).toJson(QJsonDocument::Compact).toStdString();
        ASSERT_TRUE(WaitHeard(Th_Initializing)) << Trace();
        EXPECT_EQ(owner.AfterInjectCalls, 1);
        EXPECT_LT(Headers().indexOf(u"Th_Connected"), Headers().indexOf(u"Th_Initializing"));
    }

    // The engine's end of the initialization: the own number, then the connection released.
    void FinishInitialization() {
        console->GetMyNumber();
        ASSERT_TRUE(WaitHeard(Th_GetMyNumber)) << EngineLog().right(3000).toStdString();
        EXPECT_EQ(ValueOf(Th_GetMyNumber), kOwnNumber);
        console->GetAllContacts(true);
        ASSERT_TRUE(Has(Th_Initialized));
    }

    // The engine's close: the private message, then the window frees itself. The chain's
    // notifications come in order, it ends on the browser's shutdown rather than on its time
    // limit, and the page's processes end with it.
    void CloseConsole() {
        const qsizetype from = heard.size();
        QCoreApplication::postEvent(console, new QEvent(FrmConsole_Browser_Direto));
        ASSERT_TRUE(WaitUntil([&] { return console.isNull(); }, kCloseMs)) << Trace(from);
        EXPECT_TRUE(FrmConsole.isNull());
        EXPECT_EQ(Headers(from),
                  (QStringList{"Th_Disconnecting", "Th_Disconnected", "Th_Destroying", "Th_Destroy"}));
        EXPECT_EQ(owner.StatusValue, Inject_Destroy);
        EXPECT_FALSE(EngineLog().contains(QStringLiteral("did not report its shutdown")));
        EXPECT_TRUE(WaitUntil([] { return PageProcesses().isEmpty(); }, kCloseMs))
            << "left behind: " << Describe(PageProcesses()).toStdString();
    }

    FakeOwner owner;
    QPointer<TFrmConsole> console;
    QList<Heard> heard;
    int titles = 0;
};

// The operations the service recorded under a name: the arguments of each.
QList<QJsonArray> Logged(const QString& name) {
    QList<QJsonArray> found;
    for (const QJsonValue operation : Sim().logJson())
        if (operation[u"name"].toString() == name)
            found << operation[u"args"].toArray();
    return found;
}

TEST_F(ConsoleE2e, ClosingWhileThePageShowsItsLoginCode) {
    Sim().unpair();
    ASSERT_NO_FATAL_FAILURE(ConnectShowingTheCode());
    ASSERT_FALSE(PageProcesses().isEmpty()) << "the page runs in a process of its own";
    EXPECT_FALSE(Has(Th_Connected));
    CloseConsole();
}

TEST_F(ConsoleE2e, LoginAfterPairingInjectionCommandsAndTheOrderlyClose) {
    Sim().unpair();
    ASSERT_NO_FATAL_FAILURE(ConnectShowingTheCode());
    // The page is up, has changed its title and shows its code: not logged in, nothing
    // injected.
    EXPECT_GT(titles, 0);
    EXPECT_FALSE(Has(Th_Connected));
    EXPECT_EQ(owner.AfterInjectCalls, 0);

    ASSERT_NO_FATAL_FAILURE(PairAndWaitForLogin());
    ASSERT_NO_FATAL_FAILURE(WaitLoginAndInjection());
    ASSERT_NO_FATAL_FAILURE(FinishInitialization());

    // Commands reach the service in the page, texts unharmed; answers come back as console
    // lines and are handed on decoded.
    const QString text = QStringLiteral("Olá, \"Ana\" \\ às 9h");
    console->Send(kAnaId, text);
    console->setNewStatus(QStringLiteral("Em férias"));
    console->NewCheckIsValidNumber(kAnaId);
    console->GetBatteryLevel();
    ASSERT_TRUE(WaitUntil([] { return !Logged(QStringLiteral("setMyStatus")).isEmpty(); }, kAnswerMs))
        << QJsonDocument(Sim().logJson()).toJson().toStdString();
    EXPECT_EQ(Logged(QStringLiteral("sendMessageToID")), QList<QJsonArray>{(QJsonArray{kAnaId, text})});
    EXPECT_EQ(Logged(QStringLiteral("setMyStatus")),
              QList<QJsonArray>{QJsonArray{QStringLiteral("Em férias")}});
    ASSERT_TRUE(WaitHeard(Th_NewCheckIsValidNumber)) << Trace();
    EXPECT_EQ(QJsonDocument::fromJson(ValueOf(Th_NewCheckIsValidNumber).toUtf8()).object(),
              (QJsonObject{{QStringLiteral("id"), kAnaId}, {QStringLiteral("valid"), true}}));
    ASSERT_TRUE(WaitHeard(Th_GetBatteryLevel)) << Trace();
    EXPECT_EQ(ValueOf(Th_GetBatteryLevel), QStringLiteral("87"));
    EXPECT_TRUE(EngineLog().contains(QStringLiteral(R"({"name":"GetBatteryLevel","result":)")));

    CloseConsole();
}

TEST_F(ConsoleE2e, ANewConsoleAfterTheCloseStartsFromTheStoredLogin) {
    Sim().unpair();
    ASSERT_NO_FATAL_FAILURE(ConnectShowingTheCode());
    ASSERT_NO_FATAL_FAILURE(PairAndWaitForLogin());
    ASSERT_NO_FATAL_FAILURE(WaitLoginAndInjection());
    CloseConsole();

    // The engine's next connection: a console of its own over the same profile, logged in
    // without showing a code.
    const auto codesShown = [] { return Sim().stateJson()[u"qrCodesShown"].toInt(); };
    const int codesBefore = codesShown();
    NewConsole();
    ASSERT_NO_FATAL_FAILURE(Connect());
    ASSERT_NO_FATAL_FAILURE(WaitLoginAndInjection());
    ASSERT_NO_FATAL_FAILURE(FinishInitialization());
    EXPECT_EQ(codesShown(), codesBefore);
}

// The program's end takes the runtime's helper processes with it: a run of the login test in
// a process of its own, watched from here.
TEST(ConsoleE2eProgram, EndsWithoutLeavingAHelperProcess) {
    QProcess run;
    run.setProgram(QCoreApplication::applicationFilePath());
    run.setArguments(
        {QStringLiteral("--gtest_filter=ConsoleE2e.LoginAfterPairingInjectionCommandsAndTheOrderlyClose")});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The runtime extends what it finds there; the run starts from the user's settings.
    environment.remove(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start();
    ASSERT_TRUE(run.waitForStarted(kCloseMs));
    QMap<qint64, ProcessInfo> helpers;
    const qint64 runPid = run.processId();
    const bool ended = WaitUntil(
        [&] {
            for (const ProcessInfo& process : DescendantsOf(runPid))
                helpers.insert(process.pid, process);
            return run.state() == QProcess::NotRunning;
        },
        kRunMs);
    const std::string output = QString::fromUtf8(run.readAll()).right(5000).toStdString();
    ASSERT_TRUE(ended) << output;
    ASSERT_EQ(run.exitStatus(), QProcess::NormalExit) << output;
    ASSERT_EQ(run.exitCode(), 0) << output;
    ASSERT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    ASSERT_FALSE(helpers.isEmpty()) << "the run had no helper process";

    const auto running = [&helpers] {
        QList<ProcessInfo> left;
        for (const ProcessInfo& helper : std::as_const(helpers))
            if (ProcessRunning(helper.pid))
                left << helper;
        return left;
    };
    EXPECT_TRUE(WaitUntil([&] { return running().isEmpty(); }, kCloseMs))
        << "left behind: " << Describe(running()).toStdString();
}

} // namespace
