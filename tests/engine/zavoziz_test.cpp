/*
 * Drives one ZAvoziz engine at a time against the fake browser from the console tests, under the
 * runtime that the global environment starts with its own home folder. The fixture records every
 * raised event as one text line, and Login reaches Inject_Initialized by calling StartConsole,
 * raising four title changes and running the console's connect handler by hand. A test then feeds
 * console lines through Page, or headers straight into Int_OnNotificationCenter, and compares the
 * recorded events with the scripts the fake page received. The console lives in the global
 * FrmConsole and the runtime in GlobalCEFApp, so every test that frees either one must put it back
 * before the next test starts.
 */
#include "engine/zavoziz.h"

#include "console/console.h"
#include "engine/adjust_number.h"
#include "engine/config.h"
#include "provisioning/config_cef.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"
#include "tests/common/qt_printers.h"
#include "tests/common/scripted_dialogs.h"
#include "tests/common/wait.h"
#include "tests/console/fake_browser.h"
#include "tests/engine/engine_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>
#include <QVariant>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

namespace {

// No page function is given, so the settings keep the default chat page address; the environment's
// SetUp runs before any test here and leaves GlobalCEFApp set.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new EngineRuntimeEnvironment);

// A number as people write it, and the same number in full.
const QString kNumber = QStringLiteral("(11) 98765-4321");
// The page's form of kNumber. It also serves as the "12+ digits" input in the rejection cases,
// because FormatIn returns it without an '@' suffix.
const QString kFull = QStringLiteral("5511987654321");

// One console line as the page writes it: the payload serialised into the envelope.
QString Line(const QString& name, const QString& payload) {
    // The payload goes in as a JSON string, not as an object, so its own quotes are escaped. For
    // example, Line("GetBatteryLevel", "{\"result\":\"87\"}") gives
    // {"name":"GetBatteryLevel","result":"{\"result\":\"87\"}"}. Some rows write the whole line by
    // hand instead, to cover a result that is a real object.
    return QString::fromUtf8(
        QJsonDocument(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("result"), payload}})
            .toJson(QJsonDocument::Compact));
}

// Events and page calls must stay away: give them time to show up, then look.
void LetPendingWorkRun() {
    // qWait runs the event loop for 50 ms, so queued calls and zero timers get to fire. Without
    // it, a check for "nothing happened" made right after a call could pass before the queued work
    // ran.
    QTest::qWait(50);
}

// Swallows the close and destroy requests, so the console never reports its destruction.
class SwallowCloseRequests final : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Returning true drops only these two console event types before the console sees them, so
        // it never closes its browser or reports its destruction. This forces the engine's
        // disconnect fallback path; every other event passes through.
        return event->type() == FrmConsole_Browser_Direto || event->type() == FrmConsole_Browser_Destroy;
    }
};

// Records the windows shown: object name and caption, always-on-top ones only.
class ShowWatcher final : public QObject {
public:
    // One entry per Show event, written as "objectName title", in the order the windows appeared.
    QStringList shown;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        // The filter is installed on qApp, so it sees events for every object. It keeps only Show
        // events of top-level widgets that carry the stays-on-top flag, and ignores child widgets
        // and ordinary windows.
        if (event->type() == QEvent::Show && widget && widget->isWindow() &&
            (widget->windowFlags() & Qt::WindowStaysOnTopHint))
            shown << widget->objectName() + u' ' + widget->windowTitle();
        // Returning false lets each event go on to its target, so watching never changes what is
        // shown.
        return false;
    }
};

class ZAvozizTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The log is per program, so it is cleared here; the counts that tests take from LogText
        // then hold only the current test's lines.
        EngineRuntimeEnvironment::ClearLog();
        engine = std::make_unique<ZAvoziz>();
        // Recording starts before any step of the test, so the events list holds exactly what the
        // test caused.
        RecordEvents(*engine, events);
    }
    void TearDown() override {
        engine.reset();
        // The engine goes first, then the console that FrmConsole still points at, if any;
        // deleting a null pointer does nothing. Reset to null so the next test's StartConsole
        // starts from no console.
        delete FrmConsole.data();
        FrmConsole = nullptr;
    }

    // The fake browser the factory created last, which is the current console's browser. It is
    // null while no console has been created, and tests check this.
    FakeBrowser* Browser() const { return factory.Last(); }
    TFrmConsole* Console() const { return FrmConsole; }

    // The console exists and is loading the page.
    void StartConsole() {
        engine->FormQrCodeStart(false);
        ASSERT_NE(Console(), nullptr);
        // FormQrCodeStart(false) must create the console at once and report Server_Connecting;
        // Login builds on these two facts.
        ASSERT_EQ(engine->Status(), Server_Connecting);
    }
    // The page logs in and the script is injected: the engine is initialized.
    void Login() {
        ASSERT_NO_FATAL_FAILURE(StartConsole());
        // Four title changes, followed by calling the connect timer's handler directly instead of
        // waiting for the timer, carry the console through login without a real page.
        for (int change = 0; change < 4; ++change)
            Browser()->RaiseTitleChange();
        Console()->OnTimerConnect();
        ASSERT_EQ(engine->Status(), Inject_Initialized);
    }
    // Fails the test at once if the fake browser does not deliver the line; tests after a lost
    // connection rely on this for lines that reach no handler.
    void Page(const QString& line) { ASSERT_TRUE(Browser()->RaiseConsoleMessage(line)); }
    // Scripts that reached the page, after the queued ones have run.
    QStringList Scripts() {
        // Some scripts are queued behind the one the console runs at once, so they reach the fake
        // page only after the event loop has had a turn.
        LetPendingWorkRun();
        return Browser()->Scripts;
    }
    QStringList TakeScripts() {
        const QStringList scripts = Scripts();
        // Clearing keeps each later TakeScripts to the scripts caused by calls made since.
        Browser()->Scripts.clear();
        return scripts;
    }

    // Declared before engine, so it is destroyed after the engine (members are destroyed in
    // reverse order), and its fake browsers outlive every engine teardown.
    ScopedFakeBrowserFactory factory;
    // Scripted dialogs answer confirmation boxes from a queue and record their texts and icons, so
    // no test blocks on a real message box.
    ScopedScriptedDialogs dialogs;
    std::unique_ptr<ZAvoziz> engine;
    QStringList events;
};

TEST_F(ZAvozizTest, StartsDisconnectedWithItsSettings) {
    EXPECT_EQ(engine->Version(), u"4.0.3.4");
    EXPECT_EQ(engine->Status(), Server_Disconnected);
    EXPECT_EQ(engine->BatteryLevel(), -1);
    EXPECT_EQ(engine->FormQrCodeType(), Ft_Http);
    EXPECT_EQ(engine->LanguageInject(), TL_Portugues_BR);
    EXPECT_EQ(engine->Config().AutoDelay(), 1000);
    EXPECT_EQ(engine->Config().SecondsMonitor(), 3);
    EXPECT_EQ(engine->Config().LowBatteryIs(), 30);
    EXPECT_EQ(engine->Config().ControlSendTimeSec(), 8);
    EXPECT_TRUE(engine->InjectJS().Ready());
    EXPECT_FALSE(engine->TestConnect());
    // Auth(false) only answers false while disconnected; Auth(true) raises instead, with the
    // disconnected status text as its message.
    EXPECT_FALSE(engine->Auth(false));
    EXPECT_FALSE(engine->FormQrCodeShowing());
    try {
        engine->Auth(true);
        FAIL() << "Auth(true) before login must raise";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), Txt(Txt_Status_Disconnected));
    }
}

TEST_F(ZAvozizTest, ConstructionBeforeTheRuntimeIsConfiguredRaises) {
    // Taking the runtime out of GlobalCEFApp makes construction see no runtime. The error message
    // starts with a "\r\n" before the catalogue text.
    std::unique_ptr<TCEFConfig> runtime = std::move(GlobalCEFApp);
    try {
        ZAvoziz orphan;
        ADD_FAILURE() << "construction must raise";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("\r\n") + Txt(Txt_Engine_RuntimeNotStarted));
    }
    // Restored even when construction did not raise, because ADD_FAILURE does not end the test.
    GlobalCEFApp = std::move(runtime);
}

TEST_F(ZAvozizTest, AssigningASubObjectCopiesItsSettings) {
    ZAvozizConfig config;
    config.SetAutoDelay(7);
    config.SetAutoDelete(true);
    ZAvozizConfig* own = &engine->Config();
    // Assignment copies values into the engine's own config object. The address check shows that
    // the object is not replaced.
    engine->SezAvozizConfig(config);
    EXPECT_EQ(&engine->Config(), own);
    EXPECT_EQ(engine->Config().AutoDelay(), 7);
    EXPECT_TRUE(engine->Config().AutoDelete());

    ZAvozizAdjusteNumber number;
    number.SetDDIDefault(351);
    // The number normalizer is copied the same way; 351 is read back through AjustNumber.
    engine->SetdjustNumber(number);
    EXPECT_EQ(engine->AjustNumber().DDIDefault(), 351);
}

TEST_F(ZAvozizTest, AssigningTheConfigCopiesEverySetting) {
    ZAvozizConfig source;
    source.SetControlSend(false);
    source.SetControlSendTimeSec(11);
    source.SetAutoStart(true);
    source.SetAutoDelay(7);
    source.SetAutoDelete(true);
    source.SetReceiveAttachmentPath(EngineRuntimeEnvironment::Home() + QStringLiteral("/elsewhere"));
    source.SetReceiveAttachmentAuto(false);
    source.SetZoom(3);
    source.SetLowBattery(55);
    source.SetSecondsMonitor(9);
    source.SetSyncContacts(false);
    source.SetShowRandom(false);

    // Each setting's getter is wrapped in a QVariant, so one loop can compare booleans, numbers
    // and paths alike.
    const struct {
        const char* name;
        std::function<QVariant(const ZAvozizConfig&)> read;
    } settings[] = {
        {"ControlSend", [](const ZAvozizConfig& c) { return QVariant(c.ControlSend()); }},
        {"ControlSendTimeSec", [](const ZAvozizConfig& c) { return QVariant(c.ControlSendTimeSec()); }},
        {"AutoStart", [](const ZAvozizConfig& c) { return QVariant(c.AutoStart()); }},
        {"AutoDelay", [](const ZAvozizConfig& c) { return QVariant(c.AutoDelay()); }},
        {"AutoDelete", [](const ZAvozizConfig& c) { return QVariant(c.AutoDelete()); }},
        {"ReceiveAttachmentAuto", [](const ZAvozizConfig& c) { return QVariant(c.ReceiveAttachmentAuto()); }},
        {"ReceiveAttachmentPath", [](const ZAvozizConfig& c) { return QVariant(c.ReceiveAttachmentPath()); }},
        {"Zoom", [](const ZAvozizConfig& c) { return QVariant(c.Zoom()); }},
        {"LowBatteryIs", [](const ZAvozizConfig& c) { return QVariant(c.LowBatteryIs()); }},
        {"SecondsMonitor", [](const ZAvozizConfig& c) { return QVariant(c.SecondsMonitor()); }},
        {"SyncContacts", [](const ZAvozizConfig& c) { return QVariant(c.SyncContacts()); }},
        {"ShowRandom", [](const ZAvozizConfig& c) { return QVariant(c.ShowRandom()); }},
    };
    // ASSERT_NE is a precondition: if a source value matched the engine's default, an assignment
    // that skipped that setting would still pass. Stopping here keeps the second loop meaningful.
    for (const auto& setting : settings)
        ASSERT_NE(setting.read(engine->Config()), setting.read(source))
            << setting.name << " must differ first";
    engine->SezAvozizConfig(source);
    for (const auto& setting : settings)
        EXPECT_EQ(setting.read(engine->Config()), setting.read(source)) << setting.name;
}

// Covers every command an application can give, including logout and the QR window controls.
// Without a console, each one must return quietly.
TEST_F(ZAvozizTest, EveryOperationBeforeLoginDoesNothing) {
    const QString n = kNumber;
    engine->Send(n, QStringLiteral("oi"), QStringLiteral("1"));
    engine->SendFile(n, QStringLiteral(MENSORA_SOURCE_DIR "/CMakeLists.txt"), QStringLiteral("m"));
    engine->SendBase64(QStringLiteral("QUJD"), n, QStringLiteral("a.txt"), QStringLiteral("m"));
    engine->SendLinkPreview(n, QStringLiteral("https://example.com"), QStringLiteral("m"));
    engine->SendLocation(n, QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("n"),
                         QStringLiteral("a"));
    engine->SendContact(n, n, QStringLiteral("c"));
    engine->SendButtons(n, QStringLiteral("t"), QStringLiteral("[]"), QStringLiteral("f"),
                        QStringLiteral("e"));
    engine->SendButtonList(n, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                           QStringLiteral("[]"));
    engine->sendPool(n, QStringLiteral("t"), QStringLiteral("[]"));
    engine->ReadMessages(n);
    engine->deleteConversation(n);
    engine->CleanALLChat(n);
    engine->GetUnReadMessages();
    engine->GetAllChats();
    engine->CheckDelivered();
    engine->CheckIsValidNumber(n);
    engine->NewCheckIsValidNumber(n);
    engine->CheckIsConnected();
    engine->GetBatteryStatus();
    engine->GetAllContacts();
    engine->getProfilePicThumb(QStringLiteral("u"));
    engine->GetStatusContact(n);
    engine->GetMe();
    engine->SetProfileName(QStringLiteral("n"));
    engine->SetStatus(QStringLiteral("s"));
    engine->createGroup(QStringLiteral("g"), n);
    engine->GroupAddParticipant(QStringLiteral("1@g.us"), n);
    engine->GroupRemoveParticipant(QStringLiteral("1@g.us"), n);
    engine->GroupPromoteParticipant(QStringLiteral("1@g.us"), n);
    engine->GroupDemoteParticipant(QStringLiteral("1@g.us"), n);
    engine->GroupDelete(QStringLiteral("1@g.us"));
    engine->GroupLeave(QStringLiteral("1@g.us"));
    engine->GroupJoinViaLink(QStringLiteral("l"));
    engine->GroupRemoveInviteLink(QStringLiteral("1@g.us"));
    engine->GetGroupInviteLink(QStringLiteral("1@g.us"));
    engine->listGroupContacts(QStringLiteral("1@g.us"));
    engine->GetAllGroups();
    engine->Logtout();
    engine->ConsoleClear();
    engine->FormQrCodeStop();
    engine->FormQrCodeReloader();
    // Any queued work gets to run, so a delayed event or page call would still be caught below.
    LetPendingWorkRun();

    EXPECT_THAT(events, IsEmpty());
    // No fake browser was made and no console exists, so none of the calls started a login as a
    // side effect.
    EXPECT_EQ(Browser(), nullptr);
    EXPECT_EQ(Console(), nullptr);
    // The chat and contact lists are empty, so index 0 already returns null rather than raising.
    EXPECT_EQ(engine->GetChat(0), nullptr);
    EXPECT_EQ(engine->GetContact(0), nullptr);
}

TEST_F(ZAvozizTest, RejectedArgumentsAreReportedAndSendNothing) {
    ASSERT_NO_FATAL_FAILURE(Login());
    // The login's own scripts and events are discarded, so each case below sees only what its call
    // produced.
    TakeScripts();
    events.clear();
    QTemporaryDir dir;
    const QString emptyFile = dir.filePath(QStringLiteral("vazio.png"));
    ASSERT_TRUE(QFile(emptyFile).open(QIODevice::WriteOnly));
    const QString missingFile = dir.filePath(QStringLiteral("nada.png"));
    const QString longNumber = kFull;
    // The engine's id for kNumber; cases that reject the content of a message report this as the
    // info part.
    const QString n = engine->AjustNumber().FormatIn(kNumber);
    const QString invalid = engine->AjustNumber().FormatIn(longNumber);
    // Confirms that FormatIn leaves the too-long number without a suffix; the info of those cases
    // carries exactly this unsuffixed text.
    ASSERT_FALSE(invalid.contains(u'@'));
    const QString noContent = Txt(Txt_Message_NoContent);

    struct Case {
        const char* what;
        std::function<void()> call;
        QString error;
        QString info;
    };
    // Each case's event line is "OnErroAndWarning <error>|<info>". The info is not always the
    // number: it can be the rejected argument itself, such as "-23.5" or " ", or empty.
    const QList<Case> cases{
        {"Send to 12+ digits", [&] { engine->Send(longNumber, QStringLiteral("oi")); },
         Txt(Txt_Number_Invalid), invalid},
        {"Send blanks", [&] { engine->Send(kNumber, QStringLiteral("  \t ")); }, noContent, n},
        {"SendLocation without longitude",
         [&] { engine->SendLocation(kNumber, QStringLiteral("-23.5"), QString(), QString(), QString()); },
         noContent, QStringLiteral("-23.5")},
        {"SendFile empty file", [&] { engine->SendFile(kNumber, emptyFile); },
         QStringLiteral("SendFile: ") + Txt(Txt_File_Error).replace(QStringLiteral("%s"), emptyFile), n},
        {"SendFile missing file", [&] { engine->SendFile(kNumber, QStringLiteral(" ") + missingFile); },
         QStringLiteral("SendFile: ") + Txt(Txt_Path_Invalid).replace(QStringLiteral("%s"), missingFile), n},
        {"SendFile to 12+ digits", [&] { engine->SendFile(longNumber, emptyFile); },
         QStringLiteral("SendFile: ") + Txt(Txt_Number_Invalid), invalid},
        {"SendLinkPreview without link",
         [&] { engine->SendLinkPreview(kNumber, QStringLiteral(" "), QStringLiteral("veja")); }, noContent,
         QStringLiteral(" ")},
        {"SendContact without contact", [&] { engine->SendContact(kNumber, QString()); }, noContent,
         QString()},
        {"SendButtonList without second title",
         [&] {
             // An empty second title is rejected even though the other texts and the list are
             // given.
             engine->SendButtonList(kNumber, QStringLiteral("a"), QString(), QStringLiteral("c"),
                                    QStringLiteral("[]"));
         },
         noContent, n},
        {"sendPool without title", [&] { engine->sendPool(kNumber, QString(), QStringLiteral("[]")); },
         noContent, QString()},
        {"createGroup without name", [&] { engine->createGroup(QString(), kNumber); }, noContent, n},
        {"GroupDelete blank id", [&] { engine->GroupDelete(QStringLiteral(" ")); }, noContent,
         QStringLiteral(" ")},
        {"listGroupContacts blank id", [&] { engine->listGroupContacts(QString()); }, noContent, QString()},
        {"GetGroupInviteLink blank id", [&] { engine->GetGroupInviteLink(QString()); }, noContent, QString()},
        {"CleanALLChat 12+ digits", [&] { engine->CleanALLChat(longNumber); }, Txt(Txt_Number_Invalid),
         invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        // Every call returns normally: rejections come back as one event and never as an
        // exception.
        c.call();
        EXPECT_THAT(events, ElementsAre(QStringLiteral("OnErroAndWarning ") + c.error + u'|' + c.info));
        // TakeScripts waits 50 ms, so a script queued behind the rejection would still show up
        // here.
        EXPECT_THAT(TakeScripts(), IsEmpty());
    }

    // Too few digits: the normalizer raises to the caller.
    try {
        // A number with too few digits is handled differently from one with too many: it raises to
        // the caller instead of raising an event.
        engine->Send(QStringLiteral("123"), QStringLiteral("oi"));
        ADD_FAILURE() << "a number with too few digits must raise";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), u"Número inválido");
    }
}

TEST_F(ZAvozizTest, SendMarksTheChatReadAndWithAStepDeletesItAfterwards) {
    ASSERT_NO_FATAL_FAILURE(Login());
    // With no delay, every script of a send is expected to arrive within TakeScripts' 50 ms wait.
    engine->Config().SetAutoDelay(0);
    TakeScripts();
    const QString n = engine->AjustNumber().FormatIn(kNumber);
    const QString seen = QStringLiteral("window.WAPI.sendSeen(\"%1\")").arg(n);
    const QString text = QStringLiteral("window.WAPI.sendMessageToID(\"%1\",\"olá\")").arg(n);
    const QString deleted = QStringLiteral("window.WAPI.deleteConversation(\"%1\")").arg(n);

    // The console runs the text at once and queues the read marks behind it, so the page sees
    // the text first, then the read mark asked for before it, then the step's read and delete.
    engine->Send(kNumber, QStringLiteral("olá"));
    // A plain send gives two scripts: the text, then the read mark.
    EXPECT_THAT(TakeScripts(), ElementsAre(text, seen));

    engine->Send(kNumber, QStringLiteral("olá"), QStringLiteral("1"));
    // The third argument "1" adds a second read mark and a deleteConversation after the text's own
    // pair.
    EXPECT_THAT(TakeScripts(), ElementsAre(text, seen, seen, deleted));
    // No warning is raised when the same chat is marked read twice.
    EXPECT_TRUE(events.filter(QStringLiteral("OnErroAndWarning")).isEmpty());
}

TEST_F(ZAvozizTest, SendFileSendsTheFileWithItsDataHeader) {
    ASSERT_NO_FATAL_FAILURE(Login());
    engine->Config().SetAutoDelay(0);
    TakeScripts();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.png"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        // The file holds only "PNG!", which is not a real image, so the "image/png" type in the
        // data header comes from the ".png" name. The encoded bytes "UE5HIQ==" are the base64 of
        // those four characters.
        out.write("PNG!");
    }
    engine->SendFile(kNumber, file, QStringLiteral("foto"));
    const QStringList scripts = TakeScripts();
    // Two scripts come from the send, and only the first is checked here.
    ASSERT_EQ(scripts.size(), 2);
    EXPECT_TRUE(
        scripts[0].startsWith(QStringLiteral("window.WAPI.sendImage(\"data:image/png;base64,UE5HIQ==\"")))
        << scripts[0].toStdString();
}

TEST_F(ZAvozizTest, DisconnectWithoutConsoleReturnsAtOnceEveryTime) {
    // Called twice without a console: both calls return at once, with no events and no status
    // change.
    engine->Disconnect();
    engine->Disconnect();
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(engine->Status(), Server_Disconnected);
}

TEST_F(ZAvozizTest, DisconnectWaitsForTheConsoleOnceAndThenReturnsAtOnce) {
    ASSERT_NO_FATAL_FAILURE(Login());
    // The fake browser simulates its own shutdown, so the console can report its destruction and
    // Disconnect can finish normally.
    Browser()->SimulateShutdown = true;
    events.clear();
    engine->Disconnect();
    EXPECT_EQ(engine->Status(), Inject_Destroy);
    // The order runs Server_Disconnecting first, then Inject_Destroying somewhere between, then
    // Inject_Destroy last.
    EXPECT_EQ(events.first(), u"OnGetStatus Server_Disconnecting");
    EXPECT_EQ(events.last(), u"OnGetStatus Inject_Destroy");
    EXPECT_TRUE(events.contains(QStringLiteral("OnGetStatus Inject_Destroying")));
    // The console window is freed after Disconnect returns, within two seconds.
    EXPECT_TRUE(WaitUntil([this] { return Console() == nullptr; }, 2000));

    events.clear();
    // Once the engine has reached Inject_Destroy, a second Disconnect does nothing and reports
    // nothing.
    engine->Disconnect();
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(ZAvozizTest, ALoginRightAfterADisconnectKeepsItsConsole) {
    ASSERT_NO_FATAL_FAILURE(Login());
    Browser()->SimulateShutdown = true;
    engine->Disconnect();
    ASSERT_TRUE(WaitUntil([this] { return Console() == nullptr; }, 2000));
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    QPointer<TFrmConsole> second = Console();
    // Past the moment the engine forgets a disconnected console.
    QTest::qWait(ZAvoziz::DestroyConsoleMs + 500);
    EXPECT_EQ(Console(), second.data());
}

TEST_F(ZAvozizTest, DisconnectOfAConsoleThatNeverReportsRunsTheFallbackOnceThenGivesUp) {
    ASSERT_NO_FATAL_FAILURE(Login());
    SwallowCloseRequests filter;
    // With close and destroy requests swallowed, the console never reports its destruction, so
    // Disconnect has to give up by itself.
    Console()->installEventFilter(&filter);
    const QPointer<TFrmConsole> cutOff = Console();
    events.clear();
    QElapsedTimer clock;
    clock.start();
    engine->Disconnect();
    // Disconnect blocks for at least the bound before it gives up.
    EXPECT_GE(clock.elapsed(), ZAvoziz::DisconnectBoundMs);
    // The fallback runs once: exactly one StartSentinel call reaches the fake browser.
    EXPECT_EQ(Browser()->CallsStartingWith(QStringLiteral("StartSentinel")).size(), 1);
    EXPECT_EQ(engine->Status(), Inject_Destroy);
    // Only Inject_Destroy is reported. The intermediate statuses of a normal disconnect do not
    // appear on this path.
    EXPECT_THAT(events, ElementsAre(u"OnGetStatus Inject_Destroy"));
    const QString log = EngineRuntimeEnvironment::LogText();
    // Each of the two log lines appears once, so the fallback and the give-up each ran a single
    // time.
    EXPECT_EQ(log.count(QStringLiteral("Disconnect: no destruction reported")), 1);
    EXPECT_EQ(log.count(QStringLiteral("Disconnect: the console did not report its destruction")), 1);
    // Cut off at once (it no longer reaches the engine and is no longer the console), freed
    // later, and a login right away gets a fresh console.
    EXPECT_EQ(Console(), nullptr);
    // The QPointer may already be null if the console was freed; it is checked only when it still
    // exists.
    if (cutOff) {
        // A console that was cut off no longer passes notifications to the engine, so the call
        // returns false.
        EXPECT_FALSE(cutOff->OnNotificationCenter());
    }
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    // A login straight after must get a new console, not the one it gave up on.
    EXPECT_NE(Console(), cutOff.data());
    // The console that was given up on is freed later, within two seconds.
    EXPECT_TRUE(WaitUntil([&] { return cutOff.isNull(); }, 2000));
}

// The profile must outlive every page: a console given up on goes before the runtime is
// released, not whenever the event loop gets round to it.
TEST_F(ZAvozizTest, AShutDownFreesAConsoleItGaveUpOnBeforeTheRuntime) {
    // The console is made to ignore close requests, so ShutDown has to drop it itself.
    ASSERT_NO_FATAL_FAILURE(Login());
    SwallowCloseRequests filter;
    Console()->installEventFilter(&filter);
    const QPointer<TFrmConsole> cutOff = Console();
    bool runtimeLeftBeforeTheConsole = false;
    // Records whether GlobalCEFApp was already gone at the moment the cut-off console was
    // destroyed.
    QObject::connect(cutOff, &QObject::destroyed, [&runtimeLeftBeforeTheConsole] {
        runtimeLeftBeforeTheConsole = GlobalCEFApp == nullptr;
    });
    engine->ShutDown(false);
    // The console is already freed when ShutDown returns, not later from the event loop.
    EXPECT_TRUE(cutOff.isNull());
    EXPECT_EQ(GlobalCEFApp, nullptr);
    // A destruction still queued would run here and change the flag.
    LetPendingWorkRun();
    EXPECT_FALSE(runtimeLeftBeforeTheConsole);

    // Later tests need the runtime again.
    engine.reset();
    // ShutDown released the runtime; the next test's engine construction would raise without it.
    EngineRuntimeEnvironment::StartRuntime();
}

TEST_F(ZAvozizTest, DeclinedShutDownAbortsAndChangesNothing) {
    // The queued "no" answers the confirmation that ShutDown(true) shows.
    dialogs->queueAnswer(false);
    // Declining raises EAbort. The runtime is kept and no event is raised.
    EXPECT_THROW(engine->ShutDown(true), EAbort);
    EXPECT_THAT(dialogs->texts(), ElementsAre(Txt(Txt_Engine_ConfirmClose)));
    EXPECT_NE(GlobalCEFApp, nullptr);
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(ZAvozizTest, ShutDownWithoutWarningAsksNothingShowsTheWaitWindowAndReleasesTheRuntime) {
    ShowWatcher watcher;
    // Watching on qApp catches the wait window, whose whole life falls inside ShutDown.
    qApp->installEventFilter(&watcher);
    engine->ShutDown(false);
    qApp->removeEventFilter(&watcher);
    const bool windowSeen =
        watcher.shown.contains(QStringLiteral("FrmShutdown ") + Txt(Txt_Engine_Finishing));
    EXPECT_THAT(dialogs->texts(), IsEmpty());
    EXPECT_TRUE(windowSeen);
    EXPECT_EQ(GlobalCEFApp, nullptr);
    // The application is on its way out: commands are no longer taken.
    EXPECT_NO_THROW(engine->Send(QStringLiteral("1"), QString()));

    // Later tests need the runtime again.
    engine.reset();
    // Restores the runtime that ShutDown released.
    EngineRuntimeEnvironment::StartRuntime();
}

// The first request is a shutdown or a disconnect (a lost login's); the second, a shutdown,
// comes from the event loop while the first waits for the browser, as a second "Finalizar" or
// a termination signal does.
TEST_F(ZAvozizTest, AShutDownAskedForWhileTheEngineClosesJoinsIt) {
    const struct {
        const char* first;
        std::function<void(ZAvoziz&)> run;
    } cases[] = {
        {"ShutDown", [](ZAvoziz& closing) { closing.ShutDown(false); }},
        {"Disconnect", [](ZAvoziz& closing) { closing.Disconnect(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // A fresh engine for each case, because the previous case ended at Inject_Destroy with the
        // runtime released.
        engine = std::make_unique<ZAvoziz>();
        ASSERT_NO_FATAL_FAILURE(Login());
        Browser()->SimulateShutdown = true;
        bool secondAsked = false;
        std::optional<QString> secondFailed;
        // The status handler runs during the first request. On the first Server_Disconnecting, it
        // queues a second ShutDown on a zero timer, so that call runs from the event loop while
        // the first request is still waiting for the browser.
        engine->OnGetStatus = [&](QObject*) {
            if (engine->Status() != Server_Disconnecting || secondAsked)
                return;
            // Setting the guard before queueing means that later status reports cannot queue more
            // shutdowns.
            secondAsked = true;
            QTimer::singleShot(0, engine.get(), [&] {
                try {
                    engine->ShutDown(false);
                } catch (const std::exception& error) {
                    // Any exception from the second ShutDown is kept, so the failure shows its
                    // text rather than escaping from the timer.
                    secondFailed = QString::fromUtf8(error.what());
                }
            });
        };
        c.run(*engine);
        // Both requests are done once the runtime is released; until then the first request may
        // still be waiting.
        EXPECT_TRUE(WaitUntil([&] { return secondAsked && GlobalCEFApp == nullptr; }, 5000));
        EXPECT_FALSE(secondFailed.has_value()) << secondFailed.value_or(QString()).toStdString();
        EXPECT_EQ(engine->Status(), Inject_Destroy);

        // The next case and later tests need the runtime again.
        engine.reset();
        // Each case makes its own console, and TearDown frees only the one that is left at the
        // end, so each case frees its own here.
        delete FrmConsole.data();
        EngineRuntimeEnvironment::StartRuntime();
    }
}

// Closing the browser under its own console callback crashes the real one: a handler that
// disconnects, at once or from the event loop, has the browser closed once the line is done.
TEST_F(ZAvozizTest, AHandlerThatDisconnectsClosesTheBrowserOnlyAfterTheConsoleLine) {
    // Each handler variant disconnects the engine in its own way: at once or from a zero timer.
    for (const auto& h : DisconnectingHandlers()) {
        SCOPED_TRACE(h.name);
        ASSERT_NO_FATAL_FAILURE(Login());
        Browser()->SimulateShutdown = true;
        // The handler runs while the console is still handling the page's line, because the event
        // comes from inside that callback.
        engine->OnNewGetNumber = [&](TReturnCheckNumber*) { h.disconnect(*engine); };
        ASSERT_NO_FATAL_FAILURE(
            Page(Line(QStringLiteral("NewCheckIsValidNumber"),
                      QStringLiteral(R"({"result":{"id":"5511000000000@c.us","valid":false}})"))));
        // Right after the line is delivered, the console and its browser still exist: closing
        // waits until the line has been handled.
        EXPECT_TRUE(Console() != nullptr && Browser()->HasBrowser());
        // After that the close completes, and the engine ends at Inject_Destroy with no console.
        EXPECT_TRUE(
            WaitUntil([this] { return engine->Status() == Inject_Destroy && Console() == nullptr; }, 5000));
    }
}

TEST_F(ZAvozizTest, QrCodeTypeCannotChangeOnceInitialized) {
    ASSERT_NO_FATAL_FAILURE(Login());
    events.clear();
    // Setting the type the engine already has is accepted silently, even after initialization.
    EXPECT_NO_THROW(engine->SetQrCodeStyle(Ft_Http));
    try {
        engine->SetQrCodeStyle(Ft_Desktop);
        ADD_FAILURE() << "changing the type after initialization must raise";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), Txt(Txt_Engine_AfterInit));
    }
    EXPECT_EQ(engine->FormQrCodeType(), Ft_Http);
    EXPECT_EQ(engine->Status(), Inject_Initialized);
    // The rejected change neither raises an event nor touches the login.
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(ZAvozizTest, QrCodeTypeChangeBeforeInitializationClearsTheCodeAndStopsThePage) {
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    events.clear();
    // Before initialization, a type change stops the login that is under way and clears the code
    // the application was given.
    engine->SetQrCodeStyle(Ft_None);
    EXPECT_EQ(engine->FormQrCodeType(), Ft_None);
    EXPECT_EQ(engine->Status(), Server_Disconnected);
    EXPECT_THAT(events, ElementsAre(u"OnGetQrCode empty", u"OnGetStatus Server_Disconnected"));
}

TEST(StatusToStr, EveryStatusHasItsCatalogueText) {
    // The expected texts are the Portuguese catalogue's, active since the runtime was set up. The
    // trailing blank in the Server_Disconnecting text is part of it.
    const QList<std::pair<TStatusType, QString>> texts{
        {Inject_Initialized, QStringLiteral("Conectado com sucesso ao Servidor de serviço")},
        {Inject_Initializing, QStringLiteral("Inicializando Servidor de serviço")},
        {Inject_Destroying, QStringLiteral("Destruindo e fechando Zavoziz")},
        {Inject_Destroy, QStringLiteral("ZAvoziz finalizado")},
        {Server_Disconnected, QStringLiteral("Não Conectado ao Servidor de serviço e ZAvoziz")},
        {Server_Disconnecting, QStringLiteral("Desconectado do Servidor de serviço e ZAvoziz ")},
        {Server_Connected, QStringLiteral("Servidor de serviço Conectado")},
        {Server_ConnectedDown, QStringLiteral("Sessão finalizada via Celular")},
        {Server_Connecting, QStringLiteral("Aguarde, Conectando ao Servidor de serviço")},
        {Server_ConnectingNoPhone, QStringLiteral("Erro ao conectar, Telefone desligado")},
        {Server_ConnectingReaderCode, QStringLiteral("Aguardando leitura QR Code")},
        {Server_TimeOut, QStringLiteral("Erro ao conectar (TimeOut)")},
    };
    for (const auto& [status, text] : texts)
        EXPECT_EQ(StatusToStr(status), text) << StatusName(status).toStdString();
}

TEST_F(ZAvozizTest, FirstLoginRaisesTheStatusSequenceInOrder) {
    ASSERT_NO_FATAL_FAILURE(Login());
    Page(Line(QStringLiteral("GetMyNumber"), QStringLiteral(R"({"result":"5511987654321@c.us"})")));
    // Inject_Initialized is reported twice in a row. The number event carries FormatOut of the
    // full number the page sent.
    EXPECT_THAT(events,
                ElementsAre(u"OnUpdateJS", u"OnGetStatus Server_Connecting", u"OnConnected",
                            u"OnGetStatus Server_Connected", u"OnAfterInjectJS", u"OnAfterInitialize",
                            u"OnGetStatus Inject_Initialized", u"OnGetStatus Inject_Initialized",
                            QStringLiteral("OnGetMyNumber ") + engine->AjustNumber().FormatOut(kFull)));
    EXPECT_EQ(engine->MyNumber(), engine->AjustNumber().FormatOut(kFull));
    EXPECT_TRUE(engine->TestConnect());
    // The login asks the page for its own number exactly once.
    EXPECT_EQ(Scripts().count(QStringLiteral("getMyNumber();")), 1);
}

TEST_F(ZAvozizTest, ConsoleLinesBecomeTheirEvents) {
    ASSERT_NO_FATAL_FAILURE(Login());
    // The engine's form of kNumber. Rows use it as the chat and number id, so the values the
    // engine echoes back can be matched.
    const QString number = engine->AjustNumber().FormatIn(kNumber);
    const QString chat =
        QStringLiteral(R"({"id":"%1","kind":"chat","messages":[{"body":"oi"}]})").arg(number);
    struct Row {
        QString line;
        QStringList expected;
    };
    // Each row is a raw console line and the exact events it must raise. Some rows raise nothing,
    // including non-JSON text, lifecycle names, unknown names, truncated JSON and envelopes with
    // no name.
    const QList<Row> rows{
        {QStringLiteral("Carregando qrcode web"), {}},
        {QString::fromLatin1(R"({"name":"getUnreadMessages","result":"{\"result\":[]}"})"), {}},
        {Line(QStringLiteral("NewCheckIsValidNumber"),
              QStringLiteral(R"({"result":{"id":"%1","valid":true}})").arg(number)),
         {QStringLiteral("OnNewGetNumber %1 true").arg(number)}},
        {Line(QStringLiteral("NewCheckIsValidNumber"),
              QStringLiteral(R"({"result":{"id":"5511000000000@c.us","valid":false}})")),
         {QStringLiteral("OnNewGetNumber 5511000000000@c.us false")}},
        {Line(QStringLiteral("getUnreadMessages"), QStringLiteral(R"({"result":[%1]})").arg(chat)),
         {QStringLiteral("OnGetUnReadMessages 1")}},
        {Line(QStringLiteral("getAllChats"), QStringLiteral(R"({"result":[%1,%1]})").arg(chat)),
         {QStringLiteral("OnGetChatList 2")}},
        {Line(QStringLiteral("getAllContacts"),
              QStringLiteral(R"({"result":[{"id":"1@c.us"},{"id":"2@c.us"}]})")),
         {QStringLiteral("OnGetAllContactList 2")}},
        {Line(QStringLiteral("getAllGroups"), QStringLiteral(R"({"result":["1@g.us","2@g.us"]})")),
         {QStringLiteral("OnGetAllGroupList 1@g.us,2@g.us")}},
        {Line(QStringLiteral("getAllGroupAdmins"), QStringLiteral(R"({"result":["3@c.us"]})")),
         {QStringLiteral("OnGetAllGroupAdmins 3@c.us")}},
        {Line(QStringLiteral("GetAllGroupContacts"), QStringLiteral(R"({"result":"1@c.us,2@c.us"})")),
         {QStringLiteral("OnGetAllGroupContacts 1@c.us,2@c.us")}},
        {Line(QStringLiteral("GetBatteryLevel"), QStringLiteral(R"({"result":"87"})")),
         {QStringLiteral("OnGetBatteryLevel 87")}},
        {Line(QStringLiteral("getIsDelivered"), QStringLiteral(R"({"result":"5511987654321"})")),
         {QStringLiteral("OnGetIsDelivered ") + engine->AjustNumber().FormatOut(kFull)}},
        {Line(QStringLiteral("GetCheckIsValidNumber"),
              QStringLiteral(R"({"result":true,"number":"%1"})").arg(number)),
         {QStringLiteral("OnGetCheckIsValidNumber %1 true").arg(number)}},
        {Line(QStringLiteral("GetCheckIsConnected"), QStringLiteral(R"({"result":true})")),
         {QStringLiteral("OnIsConnected true")}},
        {Line(QStringLiteral("GetProfilePicThumb"),
              QStringLiteral(R"({"result":"data:image/png;base64,AAAA"})")),
         {QStringLiteral("OnGetProfilePicThumb AAAA")}},
        {Line(QStringLiteral("GetStatusMessage"),
              QStringLiteral(R"({"result":{"id":"%1","status":"Ocupado"}})").arg(number)),
         {QStringLiteral("OnGetStatusMessage %1 Ocupado").arg(number)}},
        {Line(QStringLiteral("GetGroupInviteLink"), QStringLiteral(R"({"result":"https://example.com/g"})")),
         {QStringLiteral(R"(OnGetInviteGroup {"result":"https://example.com/g"})")}},
        {Line(QStringLiteral("getMe"), QStringLiteral(R"({"result":{"pushname":"Ana"}})")),
         {QStringLiteral("OnGetMe Ana")}},
        {Line(QStringLiteral("GetIncomingCall"), QStringLiteral(R"({"result":"%1"})").arg(number)),
         {QStringLiteral("OnGetIncomingCall ") + number}},
        {Line(QStringLiteral("OnChangeConnect"), QStringLiteral(R"({"result":true})")), {}},
        // The send's confirmation and the sent-message check: the object as the envelope's
        // result, or as a text like the other answers; what cannot be read never reads as sent.
        {QStringLiteral(R"({"name":"SendConfirmation","result":{"id":"%1","messageId":"m1","sent":true}})")
             .arg(number),
         {QStringLiteral("OnSendConfirmation %1 m1 true ").arg(number)}},
        {Line(QStringLiteral("SendConfirmation"),
              QStringLiteral(R"({"result":{"id":"%1","messageId":"","sent":false,"error":"refused"}})")
                  .arg(number)),
         {QStringLiteral("OnSendConfirmation %1  false refused").arg(number)}},
        {QStringLiteral(R"({"name":"SendConfirmation","result":[1,2]})"), {}},
        {QStringLiteral(R"({"name":"SendConfirmation","result":{"id":7,"sent":"yes"}})"),
         {QStringLiteral("OnSendConfirmation 7  false ")}},
        {QStringLiteral(
             R"({"name":"SentMessageCheck","result":{"id":"%1","since":1700000000,"found":true,"messageId":"m2",)"
             R"("messageIds":["m2","m5"]}})")
             .arg(number),
         {QStringLiteral("OnSentMessageCheck %1 1700000000 true m2 m2,m5").arg(number)}},
        {Line(QStringLiteral("SentMessageCheck"),
              QStringLiteral(R"({"result":{"id":"%1","since":5,"found":false,"messageId":""}})").arg(number)),
         {QStringLiteral("OnSentMessageCheck %1 5 false  ").arg(number)}},
        // What the page cannot do reaches the application as an error about the chat; a report
        // without a reason says nothing.
        {QStringLiteral(
             R"({"name":"ScriptError","result":{"command":"sendButtons","id":"%1","error":"not offered"}})")
             .arg(number),
         {QStringLiteral("OnErroAndWarning sendButtons: not offered|%1").arg(number)}},
        {Line(QStringLiteral("ScriptError"), QStringLiteral(R"({"result":{"error":"no battery"}})")),
         {QStringLiteral("OnErroAndWarning no battery|")}},
        {QStringLiteral(R"({"name":"ScriptError","result":{"command":"sendButtons"}})"), {}},
        {QStringLiteral(R"({"name":"ScriptError","result":[1]})"), {}},
        // Lifecycle names, unknown names, broken and hostile lines: dropped.
        {Line(QStringLiteral("Disconnected"), QStringLiteral(R"({"result":true})")), {}},
        {Line(QStringLiteral("semNome"), QStringLiteral(R"({"result":1})")), {}},
        {QStringLiteral(R"({"name":"getMe","result":)"), {}},
        {QStringLiteral(R"({"result":[]})"), {}},
        {Line(QStringLiteral("NewCheckIsValidNumber"), QStringLiteral("\"</script>\\\"\")")),
         {QStringLiteral("OnNewGetNumber  false")}},
    };
    // Rows run in order against one engine, so state left by earlier rows, such as battery level
    // and chat list, is checked after the loop.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line.toStdString());
        events.clear();
        Page(row.line);
        EXPECT_EQ(events, row.expected);
    }
    // Left by the GetBatteryLevel row. 87 is above the default threshold of 30, so that row raised
    // OnGetBatteryLevel and not OnLowBattery.
    EXPECT_EQ(engine->BatteryLevel(), 87);
    // The getAllChats row held the same chat twice, so indexes 0 and 1 exist and both carry the
    // chat's id.
    ASSERT_NE(engine->GetChat(1), nullptr);
    EXPECT_EQ(engine->GetChat(1)->Id(), number);
    EXPECT_EQ(engine->GetChat(2), nullptr);
    // Indexes outside the list, whether above it or negative, return null rather than raising.
    EXPECT_EQ(engine->GetChat(-1), nullptr);

    const QString log = EngineRuntimeEnvironment::LogText();
    // The non-JSON line is logged under the ignored-console header. The compact empty answer in
    // the second row is not logged at all.
    EXPECT_TRUE(log.contains(QStringLiteral("CONSOLE IGNORADO]  \r\nCarregando qrcode web")));
    EXPECT_FALSE(
        log.contains(QString::fromLatin1(R"({"name":"getUnreadMessages","result":"{\"result\":[]}"})")));
}

TEST_F(ZAvozizTest, AnEmptyAnswerWithABlankIsLoggedTwiceAndDropped) {
    ASSERT_NO_FATAL_FAILURE(Login());
    events.clear();
    // Unlike the compact line logged nowhere above, this one has a blank after the comma. It is
    // logged twice and still raises no event.
    const QString line = QString::fromLatin1(R"({"name":"getUnreadMessages", "result":"{\"result\":[]}"})");
    Page(line);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(EngineRuntimeEnvironment::LogText().count(line), 2);
}

TEST_F(ZAvozizTest, ALostConnectionRaisesTheBruteEventThenDisconnects) {
    ASSERT_NO_FATAL_FAILURE(Login());
    Browser()->SimulateShutdown = true;
    events.clear();
    // A false connection report from the page is treated as a lost connection.
    Page(Line(QStringLiteral("OnChangeConnect"), QStringLiteral(R"({"result":false})")));
    // Only the brute event is raised at once; the disconnect itself follows from the event loop.
    EXPECT_THAT(events, ElementsAre(u"OnDisconnectedBrute"));
    // The console's handler is detached from the fake browser, so no later line reaches the
    // engine.
    EXPECT_FALSE(Browser()->OnConsoleMessage);
    EXPECT_TRUE(WaitUntil([this] { return engine->Status() == Inject_Destroy; }, 10000));
    EXPECT_EQ(events.last(), u"OnGetStatus Inject_Destroy");
}

TEST_F(ZAvozizTest, BatteryReportsFollowTheThreshold) {
    struct Case {
        QString value;
        bool lowAssigned;
        int level;
        QStringList expected;
    };
    // The default threshold is 30, and a level at or below it counts as low. For example, 25 and
    // 30 raise OnLowBattery and 31 raises OnGetBatteryLevel. "abc" is stored as -1, which is also
    // at or below 30, so it is reported as low.
    const QList<Case> cases{
        {QStringLiteral("25"), true, 25, {QStringLiteral("OnLowBattery 25")}},
        {QStringLiteral("30"), true, 30, {QStringLiteral("OnLowBattery 30")}},
        {QStringLiteral("31"), true, 31, {QStringLiteral("OnGetBatteryLevel 31")}},
        {QStringLiteral("abc"), true, -1, {QStringLiteral("OnLowBattery -1")}},
        {QStringLiteral("25"), false, 25, {}},
        {QStringLiteral("31"), false, 31, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // Handlers are reassigned on each pass, because a previous case may have cleared
        // OnLowBattery.
        RecordEvents(*engine, events);
        if (!c.lowAssigned)
            engine->SetOnLowBattery(nullptr);
        events.clear();
        // The header and text go straight into the notification center, with no console and no
        // record object.
        engine->Int_OnNotificationCenter(Th_GetBatteryLevel, c.value, nullptr);
        EXPECT_EQ(engine->BatteryLevel(), c.level);
        EXPECT_EQ(events, c.expected);
    }
}

TEST_F(ZAvozizTest, ConnectedTwiceChangesNothingTheSecondTime) {
    engine->Int_OnNotificationCenter(Th_Connected, QString(), nullptr);
    // The first report raises OnConnected and moves the status to Server_Connected.
    EXPECT_THAT(events, ElementsAre(u"OnConnected", u"OnGetStatus Server_Connected"));
    events.clear();
    engine->Int_OnNotificationCenter(Th_Connected, QString(), nullptr);
    // The status is already Server_Connected, so the repeat changes nothing.
    EXPECT_THAT(events, IsEmpty());
}

TEST_F(ZAvozizTest, DisconnectedWhileConnectedClosesTheBrowserElseOnlyReports) {
    ASSERT_NO_FATAL_FAILURE(StartConsole());
    events.clear();
    // While still connecting, a disconnection report keeps Server_Connecting, clears the QR code
    // and leaves the browser open.
    engine->Int_OnNotificationCenter(Th_Disconnected, QString(), nullptr);
    EXPECT_THAT(events, ElementsAre(u"OnGetStatus Server_Connecting", u"OnGetQrCode empty"));
    EXPECT_THAT(Browser()->CallsStartingWith(QStringLiteral("CloseBrowser")), IsEmpty());

    // Marks the engine connected, so the next report takes the other branch.
    engine->Int_OnNotificationCenter(Th_Connected, QString(), nullptr);
    events.clear();
    engine->Int_OnNotificationCenter(Th_Disconnected, QString(), nullptr);
    EXPECT_THAT(events,
                ElementsAre(u"OnDisconnected", u"OnGetStatus Server_Disconnected", u"OnGetQrCode empty"));
    // Once connected, the same report closes the browser exactly once and ends at
    // Server_Disconnected.
    EXPECT_EQ(Browser()->CallsStartingWith(QStringLiteral("CloseBrowser")).size(), 1);
}

TEST_F(ZAvozizTest, NotificationsThatNeedAConsoleOrARecord) {
    // Without a console, these headers change neither the status nor raise any event.
    engine->Int_OnNotificationCenter(Th_Initializing, QString(), nullptr);
    for (TTypeHeader quiet : {Th_GetQrCodeWEB, Th_ConnectingFt_Desktop, Th_ConnectingFt_HTTP, Th_AlterConfig})
        engine->Int_OnNotificationCenter(quiet, QString(), nullptr);
    EXPECT_THAT(events, IsEmpty());
    EXPECT_EQ(engine->Status(), Server_Disconnected);
    try {
        // Th_GetUnreadMessages needs a chat list record; a null record raises the engine's generic
        // error.
        engine->Int_OnNotificationCenter(Th_GetUnreadMessages, QString(), nullptr);
        ADD_FAILURE() << "a chat list without its record must raise";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), u"Erro Desconhecido in Int_OnNotificationCenter");
    }
}

TEST_F(ZAvozizTest, LoginFailuresAreShownInMessageBoxes) {
    // A destroy still in progress blocks a new login: FormQrCodeStart shows an error box and
    // creates no console.
    engine->Int_OnNotificationCenter(Th_Destroying, QString(), nullptr);
    engine->FormQrCodeStart(true);
    EXPECT_EQ(Console(), nullptr);

    // A runtime whose script was refused: no console can start.
    engine->Int_OnNotificationCenter(Th_Destroy, QString(), nullptr);
    // Puts the runtime into its error state, so the console cannot get its injected script.
    GlobalCEFApp->SetError();
    engine->FormQrCodeStart(true);
    // Restarted before the checks, so later tests keep a working runtime even if a check fails.
    EngineRuntimeEnvironment::StartRuntime();
    EXPECT_EQ(Console(), nullptr);

    // One box per refused login, in order.
    ASSERT_EQ(dialogs->shown().size(), 2);
    EXPECT_EQ(dialogs->shown()[0].text, Txt(Txt_Engine_PreviousSession));
    EXPECT_EQ(dialogs->shown()[0].icon, TDialogService::Icon::Error);
    EXPECT_EQ(dialogs->shown()[1].text, u"Console ainda não obteve os comandos de INJECT JS");
}

TEST_F(ZAvozizTest, LoginViewPerMode) {
    // Showing the login view with no console raises.
    EXPECT_THROW(engine->SetFormQrCodeShowing(true), EZAvozizError);
    engine->FormQrCodeStart(true);
    EXPECT_TRUE(engine->FormQrCodeShowing());
    Console()->hide();
    // The answer follows the console window's real visibility: after hiding it by hand,
    // FormQrCodeShowing reports false.
    EXPECT_FALSE(engine->FormQrCodeShowing());
    engine->SetFormQrCodeShowing(false);
    // After SetFormQrCodeShowing(false), the console window is visible.
    EXPECT_TRUE(Console()->isVisible());
}

TEST_F(ZAvozizTest, NoneModeWithoutQrCodeHandlerRaises) {
    engine->SetQrCodeStyle(Ft_None);
    engine->OnGetQrCode = nullptr;
    // In Ft_None mode no window shows the codes, and with no OnGetQrCode assigned, FormQrCodeStart
    // raises instead of starting.
    EXPECT_THROW(engine->FormQrCodeStart(false), EZAvozizError);
}

} // namespace
