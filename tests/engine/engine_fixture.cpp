/*
 * Supports the engine tests that run against a simulated chat page. A gtest environment builds a
 * temporary home with the simulator's script, an optional page address in the settings file and a
 * log folder. It then starts the global runtime with console logging on. Helpers read and clear
 * the log files, turn statuses and engine callbacks into readable lines in a string list, offer
 * two ways of disconnecting from inside a handler, and wait for the engine to finish initializing
 * or to drop its console. The home path lives in one file-scope variable that SetUp fills and the
 * static helpers read.
 */
#include "tests/engine/engine_fixture.h"

#include "console/classes.h"
#include "console/console.h"
#include "provisioning/config_cef.h"
#include "provisioning/ini_file.h"
#include "support/languages.h"
#include "tests/common/chatsim_process.h"
#include "tests/common/wait.h"
#include <QWidget> // config_cef.h returns a QPointer<QWidget>

#include <QDir>
#include <QFile>
#include <QTimer>

namespace {

// Empty until SetUp runs.
QString g_home;

QString LogDir() {
    // The log folder inside the home, with a trailing slash so file names can be appended.
    return g_home + QStringLiteral("/log/");
}

QString Bool(bool value) {
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

QString Count(const TChatList* chats) {
    // Reports null for a missing list, so the events tell it apart from an empty one.
    return chats ? QString::number(chats->result().size()) : QStringLiteral("null");
}

} // namespace

// The page supplier is stored and only called in SetUp, so it may depend on things that exist by
// then.
EngineRuntimeEnvironment::EngineRuntimeEnvironment(std::function<QString()> page)
    : m_page(std::move(page)) {}

void EngineRuntimeEnvironment::SetUp() {
    ASSERT_TRUE(m_home.isValid());
    g_home = m_home.path();
    // MENSORA_HOME makes the runtime use the temporary home.
    qputenv("MENSORA_HOME", g_home.toUtf8());
    // The simulator's script is copied into the home as js.abr. The environment stops with the
    // source path shown if the copy fails.
    ASSERT_TRUE(QFile::copy(ChatSimProcess::ScriptFile(), g_home + QStringLiteral("/js.abr")))
        << ChatSimProcess::ScriptFile().toStdString();
    // An empty or missing page leaves the settings file alone. Otherwise the page goes under
    // Servico/Pagina with an empty Script entry.
    if (const QString page = m_page ? m_page() : QString(); !page.isEmpty()) {
        TIniFile ini(g_home + QStringLiteral("/ConfZAvoziz.ini"));
        ini.WriteString(QStringLiteral("Servico"), QStringLiteral("Pagina"), page);
        ini.WriteString(QStringLiteral("Servico"), QStringLiteral("Script"), QString());
        // UpdateFile writes the entries out, so they are on disk before the runtime starts below.
        ASSERT_TRUE(ini.UpdateFile());
    }
    TTranslatorInject().SetTranslator(TL_Portugues_BR);
    // The log folder must exist before StartRuntime points console logging at it.
    ASSERT_TRUE(QDir().mkpath(LogDir()));
    StartRuntime();
}

void EngineRuntimeEnvironment::StartRuntime() {
    // Any runtime left from before is destroyed, so each start begins with a new one.
    DestroyGlobalCEFApp();
    // The settings folder is given before StartMainProcess, and logging is configured after it.
    CreateGlobalCEFApp()->SetDirINI(g_home + QLatin1Char('/'));
    GlobalCEFApp->StartMainProcess();
    GlobalCEFApp->SetLogConsole(LogDir());
    GlobalCEFApp->SetLogConsoleActive(true);
}

void EngineRuntimeEnvironment::TearDown() {
    // Destroys the global runtime; the environment variable is left set.
    DestroyGlobalCEFApp();
}

QString EngineRuntimeEnvironment::Home() {
    return g_home;
}

QString EngineRuntimeEnvironment::LogText() {
    QString text;
    const QDir dir(LogDir());
    // All .log files are read in name order and joined into one text, decoded as Latin-1. A file
    // that cannot be opened is skipped.
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromLatin1(file.readAll());
    }
    return text;
}

void EngineRuntimeEnvironment::ClearLog() {
    QDir dir(LogDir());
    // Removes only the .log files and keeps the folder for later writes.
    for (const QString& name : dir.entryList({QStringLiteral("*.log")}, QDir::Files))
        dir.remove(name);
}

QString StatusName(TStatusType status) {
    // Indexed by the status value, so the order must match TStatusType's declaration. The 12 names
    // cover the values 0 to 11.
    static const char* const names[] = {
        "Inject_Initialized",       "Inject_Initializing",         "Inject_Destroying",
        "Inject_Destroy",           "Server_Disconnected",         "Server_Disconnecting",
        "Server_Connected",         "Server_ConnectedDown",        "Server_Connecting",
        "Server_ConnectingNoPhone", "Server_ConnectingReaderCode", "Server_TimeOut",
    };
    return QString::fromLatin1(names[status]);
}

// Each assigned handler appends one line: the callback name, then the values it was given or reads
// back from the engine. Events and engine are captured by reference, so both must outlive any
// callback.
void RecordEvents(ZAvoziz& engine, QStringList& events) {
    const auto plain = [&events](const char* name) {
        // Builds a handler that logs just the callback's name and ignores its sender.
        return [&events, name](QObject*) { events << QString::fromLatin1(name); };
    };
    engine.OnGetStatus = [&events, &engine](QObject*) {
        // The status is read from the engine when the callback runs, not passed in.
        events << QStringLiteral("OnGetStatus ") + StatusName(engine.Status());
    };
    engine.OnAfterInjectJS = plain("OnAfterInjectJS");
    engine.OnAfterInitialize = plain("OnAfterInitialize");
    engine.OnConnected = plain("OnConnected");
    engine.OnDisconnected = plain("OnDisconnected");
    engine.OnDisconnectedBrute = plain("OnDisconnectedBrute");
    engine.OnUpdateJS = plain("OnUpdateJS");
    engine.OnGetBatteryLevel = [&events, &engine](QObject*) {
        events << QStringLiteral("OnGetBatteryLevel %1").arg(engine.BatteryLevel());
    };
    engine.SetOnLowBattery([&events, &engine](QObject*) {
        events << QStringLiteral("OnLowBattery %1").arg(engine.BatteryLevel());
    });
    engine.OnGetMyNumber = [&events, &engine](QObject*) {
        events << QStringLiteral("OnGetMyNumber ") + engine.MyNumber();
    };
    engine.OnGetIsDelivered = [&events, &engine](QObject*) {
        events << QStringLiteral("OnGetIsDelivered ") + engine.IsDelivered();
    };
    engine.OnGetQrCode = [&events](QObject*, TResultQRCodeClass* code) {
        // Three outcomes are logged: no record, a record with an empty code, or a record with a
        // code. The code itself is not written.
        events << QStringLiteral("OnGetQrCode ") + (!code                       ? QStringLiteral("null")
                                                    : code->AQrCode().isEmpty() ? QStringLiteral("empty")
                                                                                : QStringLiteral("code"));
    };
    engine.OnErroAndWarning = [&events](QObject*, const QString& error, const QString& info) {
        events << QStringLiteral("OnErroAndWarning ") + error + u'|' + info;
    };
    engine.OnNewGetNumber = [&events](TReturnCheckNumber* check) {
        events << QStringLiteral("OnNewGetNumber ") + check->id() + u' ' + Bool(check->valid());
    };
    engine.OnGetCheckIsValidNumber = [&events](QObject*, const QString& number, bool valid) {
        events << QStringLiteral("OnGetCheckIsValidNumber ") + number + u' ' + Bool(valid);
    };
    engine.OnIsConnected = [&events](QObject*, bool connected) {
        events << QStringLiteral("OnIsConnected ") + Bool(connected);
    };
    engine.OnGetProfilePicThumb = [&events](QObject*, const QString& base64) {
        events << QStringLiteral("OnGetProfilePicThumb ") + base64;
    };
    engine.OnGetChatList = [&events](TChatList* chats) {
        events << QStringLiteral("OnGetChatList ") + Count(chats);
    };
    engine.OnGetUnReadMessages = [&events](TChatList* chats) {
        events << QStringLiteral("OnGetUnReadMessages ") + Count(chats);
    };
    engine.OnGetUnReadMessagesFromMe = [&events](TChatList* chats) {
        events << QStringLiteral("OnGetUnReadMessagesFromMe ") + Count(chats);
    };
    engine.OnGetAllContactList = [&events](TRetornoAllContacts* contacts) {
        events << QStringLiteral("OnGetAllContactList %1").arg(contacts->result().size());
    };
    engine.OnGetAllGroupList = [&events](TRetornoAllGroups* groups) {
        // Group numbers are joined by commas in the order given, so expectations depend on that
        // order.
        events << QStringLiteral("OnGetAllGroupList ") + groups->Numbers().join(u',');
    };
    engine.OnGetAllGroupAdmins = [&events](TRetornoAllGroupAdmins* admins) {
        events << QStringLiteral("OnGetAllGroupAdmins ") + admins->Numbers().join(u',');
    };
    engine.OnGetAllGroupContacts = [&events](TClassAllGroupContacts* contacts) {
        // The record may be null here, which is logged as null.
        events << QStringLiteral("OnGetAllGroupContacts ") +
                      (contacts ? contacts->result() : QStringLiteral("null"));
    };
    engine.OnGetStatusMessage = [&events](TResponseStatusMessage* status) {
        events << QStringLiteral("OnGetStatusMessage ") + status->id() + u' ' + status->Status();
    };
    engine.OnGetInviteGroup = [&events](const QString& invite) {
        events << QStringLiteral("OnGetInviteGroup ") + invite;
    };
    engine.OnGetMe = [&events](TGetMeClass* me) { events << QStringLiteral("OnGetMe ") + me->pushname(); };
    engine.OnGetIncomingCall = [&events](TReturnIncomingCall* call) {
        events << QStringLiteral("OnGetIncomingCall ") + call->Contact();
    };
    engine.OnSendConfirmation = [&events](TResponseSendConfirmation* sent) {
        events << QStringLiteral("OnSendConfirmation %1 %2 %3 %4")
                      .arg(sent->id(), sent->messageId(), Bool(sent->sent()), sent->error());
    };
    engine.OnSentMessageCheck = [&events](TResponseSentMessageCheck* check) {
        // The since value is converted to a 64-bit integer before it is printed, so it appears as
        // a whole number.
        events << QStringLiteral("OnSentMessageCheck %1 %2 %3 %4 %5")
                      .arg(check->id(), QString::number(qint64(check->since())), Bool(check->found()),
                           check->messageId(), check->messageIds().join(u','));
    };
}

const std::vector<DisconnectingHandler>& DisconnectingHandlers() {
    // Two ways of disconnecting from inside a handler: directly during the callback, or deferred
    // by a zero timer to a later pass of the event loop. The list is built once and shared by all
    // callers.
    static const std::vector<DisconnectingHandler> handlers{
        {"Disconnect()", [](ZAvoziz& handling) { handling.Disconnect(); }},
        {"a zero timer",
         [](ZAvoziz& handling) { QTimer::singleShot(0, &handling, [&handling] { handling.Disconnect(); }); }},
    };
    return handlers;
}

bool WaitInitialized(const ZAvoziz& engine, int timeoutMs) {
    // Polls the status until it reaches Inject_Initialized or the time runs out, and the result
    // says which happened.
    return WaitUntil([&engine] { return engine.Status() == Inject_Initialized; }, timeoutMs);
}

bool DisconnectAndForgetConsole(ZAvoziz& engine, int timeoutMs) {
    // Disconnect must already have brought the status to Inject_Destroy when it returns, and only
    // then does the helper wait for the console window's pointer to turn null. With any other
    // status it returns false without waiting.
    engine.Disconnect();
    return engine.Status() == Inject_Destroy && WaitUntil([] { return FrmConsole.isNull(); }, timeoutMs);
}
