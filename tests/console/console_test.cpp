/*
 * Exercises the console window TFrmConsole against a scripted FakeBrowser and a FakeOwner that
 * records notifications. Each test drives the browser callbacks by hand, then checks the
 * notifications sent, the scripts run, the browser calls made and the state of the console's named
 * timers. A global environment sets up the runtime object once, with its settings in a temporary
 * folder and the Portuguese texts that the expected messages rely on. Each ConsoleTest builds a
 * fresh console, gives it its owner and notification center, and publishes it through the global
 * FrmConsole, which queued scripts and the close chain consult. NetworkTest drives the modal
 * settings dialog from a zero-delay timer, because ConfigureNetWork only returns once the dialog
 * has closed.
 */
#include "console/console.h"

#include "provisioning/config_cef.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"
#include "tests/common/scripted_dialogs.h"
#include "tests/common/wait.h"
#include "tests/console/fake_browser.h"
#include "tests/console/fake_owner.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The runtime object with its settings file in a folder of its own, and the Portuguese texts.
class RuntimeEnvironment final : public ::testing::Environment {
public:
    // Runs once before any test. The home variable and the settings folder both point at the
    // temporary directory, so no test touches a settings file outside it; the folder is passed
    // with a trailing slash.
    void SetUp() override {
        // isValid is false when the temporary directory could not be created; the assertion then
        // stops the setup before anything points at it.
        ASSERT_TRUE(m_home.isValid());
        qputenv("MENSORA_HOME", m_home.path().toUtf8());
        TTranslatorInject().SetTranslator(TL_Portugues_BR);
        CreateGlobalCEFApp()->SetDirINI(m_home.path() + QLatin1Char('/'));
        GlobalCEFApp->StartMainProcess();
    }
    // Destroys the runtime object once, after the last test.
    void TearDown() override { DestroyGlobalCEFApp(); }

private:
    // Lives as long as the environment; QTemporaryDir removes the folder and its settings file
    // when destroyed.
    QTemporaryDir m_home;
};
// GoogleTest takes ownership of the environment; the constant only makes the registration run
// during static initialisation.
const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new RuntimeEnvironment);

// Captures the addresses handed to the desktop instead of opening them.
class UrlCatcher final : public QObject {
    Q_OBJECT
public:
    QList<QUrl> Opened;
public slots:
    // QDesktopServices calls this slot by the name given to setUrlHandler, so it must stay a slot
    // named open.
    void open(const QUrl& url) { Opened << url; }
};

class ConsoleTest : public ::testing::Test {
protected:
    // The raw pointer is taken before ownership moves into the console, so it stays valid exactly
    // as long as the console lives.
    void SetUp() override {
        auto fake = std::make_unique<FakeBrowser>();
        browser = fake.get();
        // Made with new because the close-chain tests expect the console to delete itself; the
        // QPointer then turns null, which those tests wait for.
        console = new TFrmConsole(std::move(fake));
        console->SetOwner(&owner);
        console->SetOnNotificationCenter(owner.NotificationCenter());
        FrmConsole = console;
    }
    // The global is cleared before deleting, so posted work finds no console; deleting data() is a
    // no-op when the console already destroyed itself.
    void TearDown() override {
        FrmConsole = nullptr;
        delete console.data();
    }

    // Connects, then empties the notification and call records so the test sees only what follows.
    void ConnectConsole() {
        console->Connect();
        owner.Notifications.clear();
        browser->Calls.clear();
    }
    // Timers are found by object name; a missing name gives nullptr.
    QTimer* Timer(const char* name) const { return console->findChild<QTimer*>(QLatin1String(name)); }
    // All reset calls come before all decrement calls, so the list groups calls by kind rather
    // than keeping their order.
    QStringList ZoomCalls() const {
        return browser->CallsStartingWith(QStringLiteral("ResetZoomStep")) +
               browser->CallsStartingWith(QStringLiteral("DecZoomStep"));
    }

    FakeOwner owner;
    FakeBrowser* browser = nullptr;
    QPointer<TFrmConsole> console;
};

// The connect timer starts only once the browser reports it was created. A second Connect while
// connected creates no second browser and sends no second notification.
TEST_F(ConsoleTest, ConnectCreatesTheBrowserOnceAndArmsTheTimers) {
    console->Connect();
    EXPECT_TRUE(console->Conectado());
    EXPECT_EQ(owner.Notifications, QList<TTypeHeader>{Th_Connecting});
    EXPECT_TRUE(Timer("FTimerMonitoring")->isActive());
    EXPECT_FALSE(Timer("FTimerConnect")->isActive());
    EXPECT_TRUE(browser->RaiseAfterCreated());
    EXPECT_TRUE(Timer("FTimerConnect")->isActive());

    console->Connect();
    EXPECT_EQ(browser->CallsStartingWith(QStringLiteral("CreateBrowser")).size(), 1);
    EXPECT_EQ(owner.Notifications.size(), 1);
}

// Creation reports false and the browser is not initialised until the timer flips the flag 50 ms
// later, so Connect can only end connected if it keeps the event loop running until then.
TEST_F(ConsoleTest, ConnectWaitsForTheBrowserToInitialize) {
    browser->CreateResult = false;
    browser->InitializedResult = false;
    QTimer::singleShot(50, console, [this] { browser->InitializedResult = true; });
    console->Connect();
    EXPECT_TRUE(console->Conectado());
}

// The fake throws std::runtime_error; the console reports it as EZAvozizError with its Portuguese
// text, sends Connecting then Disconnected, stops monitoring and leaves no title callback
// assigned.
TEST_F(ConsoleTest, ConnectFailureNotifiesAndRaises) {
    browser->CreateThrows = true;
    try {
        console->Connect();
        FAIL() << "Connect did not raise";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Erro ao criar browser no CEF"));
    }
    EXPECT_FALSE(console->Conectado());
    EXPECT_EQ(owner.Notifications, (QList<TTypeHeader>{Th_Connecting, Th_Disconnected}));
    EXPECT_FALSE(Timer("FTimerMonitoring")->isActive());
    EXPECT_FALSE(browser->RaiseTitleChange()) << "no page callbacks without a browser";
}

// After an HTTP QR start, changes 1 to 3 give one reset and two decrements and send nothing.
// Change 4 sends Connected and adds a reset plus one decrement, 5 calls in all. Changes 5 to 12
// add nothing, so the count stays 5.
TEST_F(ConsoleTest, TitleChangesZoomAnHttpPageThenLogIn) {
    ConnectConsole();
    console->StartQrCode(Ft_Http, false);
    owner.Notifications.clear();
    browser->Calls.clear();

    for (int change = 1; change <= 3; ++change)
        browser->RaiseTitleChange();
    EXPECT_EQ(ZoomCalls(), (QStringList{"ResetZoomStep", "DecZoomStep", "DecZoomStep"}));
    EXPECT_TRUE(owner.Notifications.isEmpty());

    browser->RaiseTitleChange();
    EXPECT_EQ(owner.Notifications, QList<TTypeHeader>{Th_Connected});
    // 3 calls from the first three changes plus 2 (reset, then one decrement for zoom -1).
    EXPECT_EQ(ZoomCalls().size(), 3 + 2) << "the engine's zoom -1 is applied once";

    for (int change = 5; change <= 12; ++change)
        browser->RaiseTitleChange();
    EXPECT_EQ(owner.Count(Th_Connected), 1);
    EXPECT_EQ(ZoomCalls().size(), 5);
}

// On a screen smaller than the design size (the offscreen one is 800 x 600) the window fits,
// before and after the login.
TEST_F(ConsoleTest, TheWindowFitsASmallScreen) {
    // Read before connecting, so both checks compare against the same screen area.
    const QRect available = console->screen()->availableGeometry();
    ConnectConsole();
    console->StartQrCode(Ft_Http, true);
    EXPECT_TRUE(available.contains(console->geometry())) << console->width() << "x" << console->height();
    EXPECT_LE(console->width(), available.width());
    for (int change = 1; change <= 4; ++change)
        browser->RaiseTitleChange();
    EXPECT_TRUE(available.contains(console->geometry())) << console->width() << "x" << console->height();
    EXPECT_LT(console->height(), available.height());
}

// While the owner reports Server_Connecting, the connect tick injects nothing and leaves the timer
// running for the next try.
TEST_F(ConsoleTest, ConnectTickWaitsForTheLogin) {
    ConnectConsole();
    owner.StatusValue = Server_Connecting;
    console->OnTimerConnect();
    EXPECT_TRUE(browser->Scripts.isEmpty());
    EXPECT_TRUE(Timer("FTimerConnect")->isActive());
    EXPECT_EQ(owner.AfterInjectCalls, 0);
}

// With the server connected, the tick runs the owner's script and then starts the page monitor at
// a 3-second interval. It calls the after-inject hook once, sends Initializing and stops the
// connect timer.
TEST_F(ConsoleTest, ConnectTickInjectsOnceAndStartsTheMonitor) {
    ConnectConsole();
    owner.StatusValue = Server_Connected;
    console->OnTimerConnect();
    EXPECT_EQ(browser->Scripts, (QStringList{owner.Script, "startMonitor(intervalSeconds=3)"}));
    EXPECT_EQ(owner.AfterInjectCalls, 1);
    EXPECT_EQ(owner.Notifications, QList<TTypeHeader>{Th_Initializing});
    EXPECT_FALSE(Timer("FTimerConnect")->isActive());
}

// The first script throws inside the fake; OnTimerConnect does not pass the error on but re-arms
// its timer at 1000 ms. WaitUntil keeps events flowing for up to 3000 ms, so the retry fires and
// succeeds.
TEST_F(ConsoleTest, FailedInjectionIsRetriedASecondLater) {
    ConnectConsole();
    owner.StatusValue = Server_Connected;
    browser->ExecuteFailures = 1;
    console->OnTimerConnect();
    EXPECT_EQ(owner.AfterInjectCalls, 0);
    EXPECT_TRUE(Timer("FTimerConnect")->isActive());
    EXPECT_EQ(Timer("FTimerConnect")->interval(), 1000);

    ASSERT_TRUE(WaitUntil([this] { return owner.AfterInjectCalls == 1; }, 3000));
    // Scripts records only runs that did not throw, so its first entry is the retried owner
    // script.
    EXPECT_EQ(browser->Scripts.first(), owner.Script);
    EXPECT_FALSE(Timer("FTimerConnect")->isActive());
}

// For each case a console on the stack runs 57 monitoring ticks. The login check is sent on every
// tick, and the battery query on ticks 19, 38 and 57 only when low-battery monitoring is on. The
// timer is still active at the end.
TEST_F(ConsoleTest, SupervisionQueriesTheBatteryEveryNineteenthTick) {
    struct Case {
        bool monitor;
        QList<int> batteryTicks;
    };
    for (const Case& c : {Case{true, {19, 38, 57}}, Case{false, {}}}) {
        SCOPED_TRACE(c.monitor);
        // The case's console has its own fake browser; the fixture's console and fake are
        // untouched.
        TFrmConsole fresh(std::make_unique<FakeBrowser>());
        auto* fake = static_cast<FakeBrowser*>(fresh.Browser());
        fresh.SetOwner(&owner);
        fresh.Connect();
        // Queued scripts run only in the console FrmConsole names, so it must point at this
        // console before the ticks.
        FrmConsole = &fresh;
        owner.StatusValue = Inject_Initialized;
        fresh.SetMonitorLowBattry(c.monitor);

        QList<int> batteryTicks;
        for (int tick = 1; tick <= 57; ++tick) {
            fake->Scripts.clear();
            fresh.OnTimerMonitoring();
            // Delivers the scripts the tick queued before the check reads them.
            QCoreApplication::processEvents();
            if (fake->Scripts.contains(QStringLiteral("window.WAPI.getBatteryLevel();")))
                batteryTicks << tick;
            ASSERT_TRUE(fake->Scripts.contains(QStringLiteral("WAPI.isLoggedIn();")));
        }
        EXPECT_EQ(batteryTicks, c.batteryTicks);
        EXPECT_TRUE(fresh.findChild<QTimer*>(QStringLiteral("FTimerMonitoring"))->isActive());
    }
}

// Until the owner reports Inject_Initialized, a monitoring tick sends no script but keeps the
// timer active.
TEST_F(ConsoleTest, SupervisionTickBeforeInitializationSendsNothing) {
    ConnectConsole();
    owner.StatusValue = Server_Connected;
    console->OnTimerMonitoring();
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser->Scripts.isEmpty());
    EXPECT_TRUE(Timer("FTimerMonitoring")->isActive());
}

// Before Connect, ExecuteJS throws with the Portuguese "not connected" text. Once connected
// without a live browser, both immediate and queued scripts are dropped, and not even the call is
// recorded.
TEST_F(ConsoleTest, ExecuteJsRefusesWhileNotConnectedAndDropsWithoutBrowser) {
    try {
        console->ExecuteJS(QStringLiteral("x();"), true);
        FAIL() << "ExecuteJS did not raise";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Você não está conectado ao Servidor de serviço"));
    }

    browser->BrowserExists = false;
    // Clearing the records here removes the CreateBrowser line, so the final check sees only what
    // ExecuteJS caused.
    ConnectConsole();
    EXPECT_NO_THROW(console->ExecuteJS(QStringLiteral("x();"), true));
    EXPECT_NO_THROW(console->ExecuteJS(QStringLiteral("y();"), false));
    QCoreApplication::processEvents();
    EXPECT_TRUE(browser->Calls.isEmpty());
}

// With false the script is queued and runs at the next event processing. A script still queued
// when FrmConsole is cleared is dropped without an exception.
TEST_F(ConsoleTest, QueuedScriptRunsLaterInTheCurrentConsoleOnly) {
    ConnectConsole();
    console->ExecuteJS(QStringLiteral("later();"), false);
    EXPECT_TRUE(browser->Scripts.isEmpty()) << "queued, not run at once";
    QCoreApplication::processEvents();
    EXPECT_EQ(browser->Scripts, QStringList{"later();"});

    console->ExecuteJS(QStringLiteral("orphan();"), false);
    FrmConsole = nullptr;
    EXPECT_NO_THROW(QCoreApplication::processEvents());
    EXPECT_EQ(browser->Scripts, QStringList{"later();"});
}

// SimulateShutdown makes the fake play the browser's close callbacks. The posted event starts the
// close chain, the console deletes itself within 5 s after the four notifications in order, and
// FrmConsole turns null with it.
TEST_F(ConsoleTest, CloseChainEndsWithDestroy) {
    browser->SimulateShutdown = true;
    ConnectConsole();
    QCoreApplication::postEvent(console, new QEvent(FrmConsole_Browser_Direto));
    ASSERT_TRUE(WaitUntil([this] { return console.isNull(); }, 5000));
    EXPECT_EQ(owner.Notifications,
              (QList<TTypeHeader>{Th_Disconnecting, Th_Disconnected, Th_Destroying, Th_Destroy}));
    EXPECT_TRUE(FrmConsole.isNull());
}

// Here the fake never delivers OnBeforeClose, so the console must finish the chain by itself
// within 2 s with the same notifications.
TEST_F(ConsoleTest, CloseChainIsBoundedWhenTheBrowserNeverReports) {
    ConnectConsole(); // the fake ignores the close: no shutdown report ever comes
    console->RequestCloseInject();
    ASSERT_TRUE(WaitUntil([this] { return console.isNull(); }, 2000));
    EXPECT_EQ(owner.Notifications,
              (QList<TTypeHeader>{Th_Disconnecting, Th_Disconnected, Th_Destroying, Th_Destroy}));
}

// Each new value resets the zoom and then decrements once per negative step: -3 gives one reset
// and three decrements, 2 and 0 give only a reset, and repeating -3 touches nothing.
TEST_F(ConsoleTest, SetZoomTouchesTheBrowserOncePerNewValue) {
    struct Step {
        int value;
        QStringList calls;
    };
    const QList<Step> steps = {
        {2, {"ResetZoomStep"}},
        {-3, {"ResetZoomStep", "DecZoomStep", "DecZoomStep", "DecZoomStep"}},
        {-3, {}},
        {0, {"ResetZoomStep"}},
    };
    for (const Step& step : steps) {
        browser->Calls.clear();
        console->SetZoom(step.value);
        EXPECT_EQ(browser->Calls, step.calls) << step.value;
    }
}

// StopWebBrowser sends Abort, runs stopMonitor and stops the monitoring timer, yet stays
// connected. DisConnect closes the browser once, after which ReloaderWeb reloads nothing.
TEST_F(ConsoleTest, DisconnectClosesTheBrowserAndStopsBrowserKeepsIt) {
    ConnectConsole();
    console->StopWebBrowser();
    EXPECT_TRUE(console->Conectado());
    EXPECT_EQ(owner.Notifications, QList<TTypeHeader>{Th_Abort});
    EXPECT_EQ(browser->Scripts, QStringList{"stopMonitor();"});
    EXPECT_FALSE(Timer("FTimerMonitoring")->isActive());

    console->DisConnect();
    EXPECT_FALSE(console->Conectado());
    EXPECT_EQ(browser->CallsStartingWith(QStringLiteral("CloseBrowser")).size(), 1);
    console->ReloaderWeb();
    EXPECT_TRUE(browser->CallsStartingWith(QStringLiteral("ReloadIgnoreCache")).isEmpty());
}

// Minimizing hides the window instead. close() returns false and hides it, and no deferred
// deletion is queued, so flushing DeferredDelete events leaves the console alive.
TEST_F(ConsoleTest, WindowHidesInsteadOfClosingOrMinimizing) {
    console->show();
    console->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(console->isVisible());
    EXPECT_FALSE(console->isMinimized());
    console->show();
    EXPECT_FALSE(console->close());
    EXPECT_FALSE(console->isVisible());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(console.isNull());
}

// The URL handlers redirect what the console hands to the desktop into the catcher. Both callbacks
// return true for dispositions 3 to 6 and false otherwise.
TEST_F(ConsoleTest, PopupsOpenWebAddressesOutsideAndNavigationStaysInPlace) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    ConnectConsole();
    for (int disposition = 0; disposition <= 9; ++disposition) {
        const auto value = TWindowOpenDisposition(disposition);
        const bool cancelled = disposition >= 3 && disposition <= 6;
        EXPECT_EQ(browser->OnBeforePopup(QStringLiteral("https://example.org/a"), value), cancelled)
            << disposition;
        EXPECT_EQ(browser->OnOpenUrlFromTab(QStringLiteral("https://example.org/b"), value), cancelled)
            << disposition;
    }
    // The file address is not handed to the desktop, since the catcher ends with web addresses
    // only.
    browser->OnBeforePopup(QStringLiteral("file:///etc/passwd"), TWindowOpenDisposition::NewWindow);
    // Removed before the catcher goes out of scope, because the desktop services keep a plain
    // pointer to it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // Ten copies of the popup address, one per disposition; the addresses passed to
    // OnOpenUrlFromTab never reach the desktop.
    EXPECT_EQ(catcher.Opened, QList<QUrl>(10, QUrl(QStringLiteral("https://example.org/a"))));

    QString path;
    EXPECT_TRUE(browser->OnBeforeContextMenu());
    EXPECT_FALSE(browser->OnBeforeDownload(QStringLiteral("https://example.org/f"), path));
}

// After ResetEvents the page callbacks are unassigned, so every raise returns false and nothing is
// sent. On a console still attached, a failed login result sends one ForceDisconnect, stops
// monitoring and detaches the page callbacks.
TEST_F(ConsoleTest, ConsoleLinesReachTheProtocolUntilEventsAreReset) {
    // The inner result is itself a JSON string whose result field is false.
    const QString lostLogin = QStringLiteral(R"({"name":"connect","result":"{\"result\":false}"})");
    ConnectConsole();
    console->ResetEvents();
    EXPECT_FALSE(browser->RaiseConsoleMessage(lostLogin));
    EXPECT_FALSE(browser->RaiseTitleChange());
    EXPECT_FALSE(browser->OnOpenUrlFromTab);
    EXPECT_TRUE(owner.Notifications.isEmpty());

    TFrmConsole fresh(std::make_unique<FakeBrowser>());
    auto* fake = static_cast<FakeBrowser*>(fresh.Browser());
    fresh.SetOwner(&owner);
    fresh.SetOnNotificationCenter(owner.NotificationCenter());
    fresh.Connect();
    EXPECT_TRUE(fake->RaiseConsoleMessage(lostLogin));
    EXPECT_EQ(owner.Count(Th_ForceDisconnect), 1);
    EXPECT_FALSE(fresh.findChild<QTimer*>(QStringLiteral("FTimerMonitoring"))->isActive());
    EXPECT_FALSE(fake->RaiseConsoleMessage(lostLogin)) << "detached from the page";
}

// An owner whose script is not ready is refused with an exception but is still stored, and setting
// the same owner again does not throw.
TEST_F(ConsoleTest, SetOwnerRefusesAnOwnerWithoutScriptButKeepsIt) {
    FakeOwner other;
    other.ScriptReady = false;
    EXPECT_THROW(console->SetOwner(&other), EZAvozizError);
    EXPECT_EQ(console->OwnerForm(), &other);
    EXPECT_NO_THROW(console->SetOwner(&other));
}

// Byte counts are shown in units of 1048576: 8192 MiB plus 5 bytes shows as 8192, so the remainder
// is dropped. Lines are joined with a carriage return.
TEST_F(ConsoleTest, MemoryHintHasFourLines) {
    browser->Figures = {300 * 1048576ull, 8192 * 1048576ull + 5, 2048 * 1048576ull, 75};
    EXPECT_EQ(console->MemoryHint(), QStringLiteral("Memória usada pela Aplicação: 300 Mb\r"
                                                    "Memória total: 8192 Mb\r"
                                                    "Memória física disponível: 2048 Mb\r"
                                                    "Mémoria Carregada: 75 %"));
}

// ---- Network settings ----------------------------------------------------------------------

class NetworkTest : public ConsoleTest {
protected:
    // Edits the dialog once it is up and presses "Salvar" (answered with edit's return) or
    // "Cancelar".
    void WhenDialogShows(std::function<void(QWidget&)> edit, bool save) {
        // The zero-delay timer fires once ConfigureNetWork's modal dialog runs its own loop, so
        // the dialog is the active modal widget by then.
        QTimer::singleShot(0, console, [edit = std::move(edit), save] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            edit(*dialog);
            // The dialog's buttons are found by these object names.
            dialog->findChild<QPushButton*>(save ? QStringLiteral("BntOk") : QStringLiteral("BntCancel"))
                ->click();
        });
    }
    TIniFile& Ini() const { return *GlobalCEFApp->IniFIle(); }
    QString Stored(const char* key) const {
        return Ini().ReadString(QStringLiteral("Config NetWork"), QLatin1String(key),
                                QStringLiteral("<none>"));
    }

    // Records the message boxes shown during the test and answers them by script.
    ScopedScriptedDialogs dialogs;
};

TEST_F(NetworkTest, CancelChangesNothing) {
    Ini().DeleteKey(QStringLiteral("Config NetWork"), QStringLiteral("ProxyScheme"));
    const TBrowserNetworkSettings before = browser->NetworkSettings();
    WhenDialogShows(
        [](QWidget& dialog) { dialog.findChild<QComboBox*>("ProxySchemeCb")->setCurrentIndex(2); }, false);
    EXPECT_TRUE(console->ConfigureNetWork());
    EXPECT_EQ(browser->NetworkSettings(), before);
    EXPECT_TRUE(browser->Calls.isEmpty());
    EXPECT_EQ(Stored("ProxyScheme"), QStringLiteral("<none>"));
}

// The confirmation question is answered yes. Type index 3 and scheme index 2 (psSOCKS5) are
// applied and stored with the server, while the untouched 32 connections and port 80 are stored
// too. Because the console is connected, preferences are updated once and the page reloads once.
TEST_F(NetworkTest, SavedSettingsAreAppliedStoredAndReloadedWhenConnected) {
    ConnectConsole();
    dialogs->setDefaultAnswer(true);
    WhenDialogShows(
        [](QWidget& dialog) {
            dialog.findChild<QComboBox*>("ProxyTypeCbx")->setCurrentIndex(3);
            dialog.findChild<QComboBox*>("ProxySchemeCb")->setCurrentIndex(2);
            dialog.findChild<QLineEdit*>("ProxyServerEdt")->setText("proxy.local");
        },
        true);
    EXPECT_TRUE(console->ConfigureNetWork());
    EXPECT_EQ(dialogs->texts(), QStringList{"Deseja realmente aplicar essas configurações?"});

    const TBrowserNetworkSettings applied = browser->NetworkSettings();
    EXPECT_EQ(applied.ProxyType, 3);
    EXPECT_EQ(applied.ProxyScheme, psSOCKS5);
    EXPECT_EQ(applied.MaxConnectionsPerProxy, 32);
    EXPECT_EQ(Stored("ProxyType"), QStringLiteral("3"));
    EXPECT_EQ(Stored("ProxyServer"), QStringLiteral("proxy.local"));
    EXPECT_EQ(Stored("ProxyScheme"), QStringLiteral("2"));
    EXPECT_EQ(Stored("MaxConnectionsPerProxy"), QStringLiteral("32"));
    EXPECT_EQ(Stored("ProxyPort"), QStringLiteral("80"));
    EXPECT_EQ(browser->CallsStartingWith(QStringLiteral("UpdatePreferences")).size(), 1);
    EXPECT_EQ(browser->CallsStartingWith(QStringLiteral("ReloadIgnoreCache")).size(), 1);
}

// Without a connection the header is applied and stored, but the page is not reloaded.
TEST_F(NetworkTest, SavingWhileNotConnectedStoresWithoutReload) {
    WhenDialogShows([](QWidget& dialog) { dialog.findChild<QLineEdit*>("HeaderNameEdt")->setText("X-Loja"); },
                    true);
    EXPECT_TRUE(console->ConfigureNetWork());
    EXPECT_EQ(browser->NetworkSettings().CustomHeaderName, QStringLiteral("X-Loja"));
    EXPECT_EQ(Stored("CustomHeaderName"), QStringLiteral("X-Loja"));
    EXPECT_TRUE(browser->CallsStartingWith(QStringLiteral("ReloadIgnoreCache")).isEmpty());
}

// A port that is no number is refused above the dialog, which stays open; cancelling it then
// changes nothing (no half-taken settings).
TEST_F(NetworkTest, UnreadablePortIsRefusedAndNothingIsTaken) {
    // ConfigureNetWork returns only after the dialog closes, so the lambda runs while stayedOpen
    // still exists.
    const TBrowserNetworkSettings before = browser->NetworkSettings();
    bool stayedOpen = false;
    QTimer::singleShot(0, console, [&stayedOpen] {
        QWidget* dialog = QApplication::activeModalWidget();
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QComboBox*>("ProxyTypeCbx")->setCurrentIndex(3);
        dialog->findChild<QLineEdit*>("ProxyServerEdt")->setText("proxy.local");
        dialog->findChild<QLineEdit*>("ProxyPortEdt")->clear();
        // With the port empty, Save shows a single non-question message and the dialog stays
        // visible; the Cancel that follows leaves settings, browser and file unchanged.
        dialog->findChild<QPushButton*>(QStringLiteral("BntOk"))->click();
        stayedOpen = dialog->isVisible();
        dialog->findChild<QPushButton*>(QStringLiteral("BntCancel"))->click();
    });
    EXPECT_TRUE(console->ConfigureNetWork());
    EXPECT_TRUE(stayedOpen);
    ASSERT_EQ(dialogs->shown().size(), 1);
    EXPECT_FALSE(dialogs->shown().first().question);
    EXPECT_EQ(browser->NetworkSettings(), before);
    EXPECT_TRUE(browser->Calls.isEmpty());
    EXPECT_NE(Stored("ProxyServer"), QStringLiteral("proxy.local"));
}

} // namespace

#include "console_test.moc"
