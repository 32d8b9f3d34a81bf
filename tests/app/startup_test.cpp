/*
 * Tests the main form, TForm_Mensora, without a browser. Each test sets MENSORA_HOME to its own
 * temporary folder and writes ERP.INI values there. Create builds the form over a
 * FakeMonitorEngine, whose counters and flags record logins, shutdowns and dialogs. A QSignalSpy
 * on the form's desktop notices collects what the operator is told, and a tray-host callback
 * decides whether the form may hide to the tray. The tests drive the form through widgets found by
 * object name and through direct calls to the dispatch tick and Finalizar, then check the saved
 * settings, the timer and the calls into the engine.
 */
#include "app/desktop_notice.h"
#include "app/principal_mensora.h"
#include "bot/bot_gestor.h"
#include "provisioning/ini_file.h"
#include "tests/app/fake_monitor_engine.h"
#include "tests/app/fake_notifications.h"
#include "tests/common/wait.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class StartupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before any form exists, so the form reads and writes this test's own ERP.INI.
        qputenv("MENSORA_HOME", home.path().toUtf8() + '/');
        // Dispatching starts on; tests that want it off overwrite the key before Create.
        WriteIni(QStringLiteral("UTILIZAWHATSAP"), QStringLiteral("1"));
    }

    void WriteIni(const QString& key, const QString& value) {
        TIniFile ini(IniPath());
        ini.WriteString(QStringLiteral("GERAL"), key, value);
        ini.UpdateFile();
    }
    QString IniPath() const { return home.filePath(QStringLiteral("ERP.INI")); }

    // `engine` stays a raw pointer after ownership moves into the form, so it is valid only while
    // `form` lives; a later Create replaces form, engine and spy together.
    void Create(bool engineReady = false) {
        auto fake = std::make_unique<FakeMonitorEngine>();
        fake->ready = engineReady;
        engine = fake.get();
        // The lambda reads trayHost when the form calls it, so trayHost must be set before Create.
        form = std::make_unique<TForm_Mensora>(std::move(fake), nullptr, [this] { return trayHost; });
        notices = std::make_unique<QSignalSpy>(form->Notices(), &TDesktopNotice::Requested);
    }
    QString Setting(const QString& key) const {
        return TIniFile(IniPath()).ReadString(QStringLiteral("GERAL"), key);
    }
    QStringList NoticeWords() const {
        QStringList words;
        for (const QList<QVariant>& notice : *notices)
            words << notice.at(0).toString().remove(QStringLiteral("VALDORIS CHATBOT "));
        return words;
    }
    QAction* TrayItem(const char* name) { return Child<QAction>(name); }
    template <typename T> T* Child(const char* name) {
        return form->findChild<T*>(QString::fromLatin1(name));
    }

    QTemporaryDir home;
    bool trayHost = true;
    FakeMonitorEngine* engine = nullptr;
    std::unique_ptr<TForm_Mensora> form;
    std::unique_ptr<QSignalSpy> notices;
};

TEST_F(StartupTest, DefaultsWithoutParametersOrSettings) {
    // Deleting the file drops every key; only the dispatch switch is written back, so each other
    // setting falls to its default.
    QFile::remove(IniPath());
    WriteIni(QStringLiteral("UTILIZAWHATSAP"), QStringLiteral("1"));
    Create();
    EXPECT_EQ(Child<QLineEdit>("intervalo")->text(), QStringLiteral("60"));
    EXPECT_FALSE(Child<QCheckBox>("CheckBox1")->isChecked());
    // The default of 60 seconds gives a 60000 ms timer.
    EXPECT_EQ(form->DispatchTimer()->interval(), 60000);
    EXPECT_TRUE(form->DispatchTimer()->isActive());
    EXPECT_EQ(Child<QLabel>("lbversao")->text(), QStringLiteral("Versão ") + TForm_Mensora::VersaoExe());
    // Not ready: login in the engine's own window, which stays out of sight until the page
    // asks for a code.
    EXPECT_EQ(engine->qrType, Ft_Http);
    EXPECT_EQ(engine->hiddenLogins, 1);
    EXPECT_EQ(engine->qrStarts, 0);

    engine->ready = true;
    form->SetParametros({});
    // The timer is stopped and the tick called directly, so the connection can be read without
    // waiting a whole interval.
    form->DispatchTimer()->stop();
    form->timerdisparoTimer(); // the connection keeps its design-time settings
    const QSqlDatabase erp = form->Conexao();
    EXPECT_EQ(erp.hostName(), QStringLiteral("localhost"));
    EXPECT_EQ(erp.port(), 3306);
    EXPECT_EQ(erp.databaseName(), QStringLiteral("erp"));
}

TEST_F(StartupTest, EmptyHostIgnoresTheOtherConnectionParameters) {
    Create(true);
    // With an empty first parameter the rest are ignored: database and port stay at the defaults
    // seen in the test above.
    form->SetParametros({QString(), QStringLiteral("outro"), QStringLiteral("9999"), QStringLiteral("u"),
                         QStringLiteral("p"), QStringLiteral("2")});
    form->DispatchTimer()->stop();
    form->timerdisparoTimer();
    EXPECT_EQ(form->Conexao().databaseName(), QStringLiteral("erp"));
    EXPECT_EQ(form->Conexao().port(), 3306);
}

TEST_F(StartupTest, DispatchingDisabledStaysIdle) {
    FakeNotifications service;
    WriteIni(QStringLiteral("UTILIZAWHATSAP"), QStringLiteral("0"));
    Create();
    EXPECT_FALSE(form->DispatchTimer()->isActive());
    EXPECT_EQ(engine->qrStarts, 0);
    EXPECT_EQ(engine->hiddenLogins, 0);
    // No Gestor is created while dispatching is off.
    EXPECT_EQ(form->Gestor(), nullptr);
    // FakeNotifications needs a session bus; without one the desktop notice cannot be observed, so
    // the test ends as skipped.
    if (!service.Registered())
        GTEST_SKIP() << "no session bus for the notice";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Received().empty(); }, 5000));
    ASSERT_EQ(service.Received().size(), 1u);
    EXPECT_EQ(service.Received()[0].body, QStringLiteral("MONITOR DE DISPAROS PARALIZADO"));
    EXPECT_EQ(service.Received()[0].appName, QStringLiteral("VALDORIS CHATBOT MONITOR PARALIZADO"));
}

// A negative interval stopped the timer for good, a huge one overflowed, 0 made the idle ticks
// spin: out-of-range values take the default, and 0 paces only the notices of a batch.
TEST_F(StartupTest, IntervalOutsideZeroToADayTakesTheDefault) {
    // stored is seconds as text, shown is the field's text, betweenNoticesMs is stored × 1000 and
    // tickMs is the timer period. For '0' notices go out back to back while the timer still ticks
    // every 1000 ms; '86400' is a day, the largest accepted; '86401', '-5', '3000000', 'abc' and
    // '' all fall back to 60.
    const struct {
        const char* stored;
        const char* shown;
        int betweenNoticesMs;
        int tickMs;
    } cases[] = {
        {"15", "15", 15000, 15000},
        {"0", "0", 0, 1000},
        {"86400", "86400", 86400000, 86400000},
        {"-5", "60", 60000, 60000},
        {"3000000", "60", 60000, 60000},
        {"86401", "60", 60000, 60000},
        {"abc", "60", 60000, 60000},
        {"", "60", 60000, 60000},
    };
    for (const auto& c : cases) {
        WriteIni(QStringLiteral("INTERVALODISPARO"), QString::fromLatin1(c.stored));
        Create();
        EXPECT_EQ(Child<QLineEdit>("intervalo")->text(), QString::fromLatin1(c.shown)) << c.stored;
        EXPECT_EQ(form->IntervaloEntreAvisos(), c.betweenNoticesMs) << c.stored;
        EXPECT_EQ(form->DispatchTimer()->interval(), c.tickMs) << c.stored;
        // The form is destroyed before the next case rewrites the INI and builds a new one.
        form.reset();
    }
}

TEST_F(StartupTest, IntervalFieldTakesDigitsOnly) {
    Create();
    auto* intervalo = Child<QLineEdit>("intervalo");
    intervalo->clear();
    // The field rejects the '-', the letters and the spaces as they are typed, leaving only '12'.
    QTest::keyClicks(intervalo, QStringLiteral("-1a2 b"));
    EXPECT_EQ(intervalo->text(), QStringLiteral("12"));
}

TEST_F(StartupTest, IntervalThatIsNoNumberIsSavedAsTheDefault) {
    WriteIni(QStringLiteral("INTERVALODISPARO"), QStringLiteral("abc"));
    WriteIni(QStringLiteral("NAOAPAGAMENSAGENS"), QStringLiteral("1"));
    Create();
    EXPECT_TRUE(Child<QCheckBox>("CheckBox1")->isChecked());

    // Finalizar(false) ends without asking and saves the settings: the invalid interval is stored
    // as its default 60, while the two flags keep their values.
    EXPECT_TRUE(form->Finalizar(false));
    EXPECT_EQ(engine->shutDowns, 1);
    TIniFile ini(IniPath());
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("INTERVALODISPARO")),
              QStringLiteral("60"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("UTILIZAWHATSAP")), QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("GERAL"), QStringLiteral("NAOAPAGAMENSAGENS")),
              QStringLiteral("1"));
}

TEST_F(StartupTest, DeclinedExitKeepsRunningWithSettingsSaved) {
    Create();
    engine->shutDownAnswer = false;
    Child<QLineEdit>("intervalo")->setText(QStringLiteral("15"));
    // Finalizar(true) asks through the engine; a No returns false and keeps the timer running, but
    // the interval typed before is already saved.
    EXPECT_FALSE(form->Finalizar(true));
    EXPECT_TRUE(engine->lastShutDownWarning);
    EXPECT_TRUE(form->DispatchTimer()->isActive());
    EXPECT_EQ(TIniFile(IniPath()).ReadString(QStringLiteral("GERAL"), QStringLiteral("INTERVALODISPARO")),
              QStringLiteral("15"));
}

TEST_F(StartupTest, ReadyEngineNeedsNoLogin) {
    Create(true);
    EXPECT_EQ(engine->qrStarts, 0);
    EXPECT_TRUE(form->DispatchTimer()->isActive());
    ASSERT_NE(form->Gestor(), nullptr);
    // A ready engine gets its Gestor at once with these values; 300000 ms is five minutes of
    // inactivity.
    EXPECT_EQ(form->Gestor()->Simultaneos, 20);
    EXPECT_EQ(form->Gestor()->SenhaADM, QStringLiteral("KWZ468"));
    EXPECT_EQ(form->Gestor()->TempoInatividade, 300000);
}

TEST_F(StartupTest, InternalTestModeShowsInTheLabel) {
    // An empty file with this name in the home folder is enough to switch on internal test mode.
    QFile tool(home.filePath(QStringLiteral("mensora-devtool")));
    ASSERT_TRUE(tool.open(QIODevice::WriteOnly));
    tool.close();
    Create(true);
    EXPECT_TRUE(Child<QLabel>("lbversao")->text().endsWith(QStringLiteral(" MODO TESTE INTERNO")));
    form->SetParametros({QStringLiteral("db.example"), QStringLiteral("outro"), QStringLiteral("1")});
    form->DispatchTimer()->stop();
    form->timerdisparoTimer();
    // In that mode the host parameter is ignored and the connection stays on localhost.
    EXPECT_EQ(form->Conexao().hostName(), QStringLiteral("localhost"));
}

QColor TextColour(QLabel* label) {
    // ensurePolished applies the style first, so the palette read next holds the status colour.
    label->ensurePolished();
    return label->palette().color(label->foregroundRole());
}

TEST_F(StartupTest, ConnectedShowsOnline) {
    Create(true);
    engine->OnConnected();
    EXPECT_EQ(Child<QLabel>("lblStatus")->text(), QStringLiteral("ONLINE"));
}

// A lost login shows as OFFLINE in its own colour, is told once however many times the
// engine reports it, and starts the login again once the old page has closed; the page is
// shown when it asks for a code. A later loss is told again.
TEST_F(StartupTest, LostLoginIsShownToldOnceAndLoggedInAgain) {
    Create(true);
    auto* status = Child<QLabel>("lblStatus");
    engine->OnConnected();
    const QColor online = TextColour(status);

    // While canStartLogin is false the form must wait before starting a new login.
    engine->canStartLogin = false;
    engine->OnLoginLost();
    // The second report must add no second notice.
    engine->OnLoginLost();
    EXPECT_EQ(status->text(), QStringLiteral("OFFLINE"));
    EXPECT_NE(TextColour(status), online);
    EXPECT_EQ(NoticeWords(), QStringList{QStringLiteral("DESCONECTADO")});

    engine->ready = false;
    engine->canStartLogin = true;
    // Once starting is allowed again the form starts a hidden login on its own; WaitUntil polls
    // until it has.
    ASSERT_TRUE(WaitUntil([&] { return engine->hiddenLogins == 1; }, 10000));
    EXPECT_EQ(engine->qrStarts, 0);
    engine->OnLoginNeeded();
    engine->OnLoginNeeded();
    // Two requests for a code must open the login window once; processEvents lets any queued
    // second start run before the count is checked.
    ASSERT_TRUE(WaitUntil([&] { return engine->qrStarts > 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(engine->qrStarts, 1);
    EXPECT_TRUE(engine->lastViewForm);

    engine->ready = true;
    engine->OnConnected();
    EXPECT_EQ(status->text(), QStringLiteral("ONLINE"));
    EXPECT_EQ(TextColour(status), online);
    engine->OnLoginLost();
    // Reconnecting re-arms the notice, so the next loss is told again and the count reaches 2.
    EXPECT_EQ(NoticeWords().count(QStringLiteral("DESCONECTADO")), 2);
}

// Closing the engine is no lost login: nothing is told and no login starts again.
TEST_F(StartupTest, ShutdownIsNoLostLogin) {
    Create(true);
    engine->OnConnected();
    // duringShutDown runs inside the fake's shutdown; here it reports a lost login from there,
    // which the form must neither tell nor answer with a new login.
    engine->duringShutDown = [this] { engine->OnLoginLost(); };
    EXPECT_TRUE(form->Finalizar(false));
    EXPECT_TRUE(NoticeWords().isEmpty());
    EXPECT_EQ(engine->hiddenLogins, 0);
}

// A second "Finalizar" while the engine shuts down (the tray again, a termination signal)
// starts no second shutdown, and the tray's items are off meanwhile; a termination signal
// that comes while the operator is asked ends the program even when the answer is No.
TEST_F(StartupTest, FinalizarWhileShuttingDownJoinsTheRunningOne) {
    const struct {
        const char* name;
        bool firstAsks;
        bool answer;
        bool secondAsks;
        int shutDowns;
    } cases[] = {
        {"tray while a signal's shutdown runs", false, true, true, 1},
        {"signal while the operator is asked, answer No", true, false, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Create(true);
        engine->shutDownAnswer = c.answer;
        QStringList enabledItems;
        bool joined = false;
        // The `joined` guard runs the inner checks only on the first entry, so a later entry into
        // the shutdown does not call Finalizar again.
        engine->duringShutDown = [&] {
            if (joined)
                return;
            joined = true;
            for (QAction* item : Child<QMenu>("PopupMenu1")->actions())
                if (item->isEnabled() && !item->isSeparator())
                    enabledItems << item->objectName();
            // The nested call must return false: it joins the shutdown already running instead of
            // starting its own.
            EXPECT_FALSE(form->Finalizar(c.secondAsks));
        };
        EXPECT_TRUE(form->Finalizar(c.firstAsks));
        // During the shutdown every tray item that is not a separator must be disabled.
        EXPECT_TRUE(enabledItems.isEmpty()) << enabledItems.join(u' ').toStdString();
        EXPECT_EQ(engine->shutDowns, c.shutDowns);
        EXPECT_FALSE(engine->lastShutDownWarning);
    }
}

TEST_F(StartupTest, TrayItemsOpenTheLoginWindow) {
    for (const char* item : {"Refazerloginwhatsap1", "Chatdeconversas1"}) {
        // Each item gets a fresh form, so each count starts from zero.
        Create(true);
        TrayItem(item)->trigger();
        EXPECT_EQ(engine->qrStarts, 1) << item;
        EXPECT_TRUE(engine->lastViewForm) << item;
        EXPECT_EQ(engine->qrType, Ft_Http) << item;
    }
}

// The network dialog is reachable from the tray, also while dispatching is off.
TEST_F(StartupTest, TrayItemOpensTheNetworkSettings) {
    for (const char* enabled : {"1", "0"}) {
        // The network item works whatever the dispatch switch says.
        WriteIni(QStringLiteral("UTILIZAWHATSAP"), QLatin1String(enabled));
        Create(true);
        TrayItem("ConfiguracaoLAN1")->trigger();
        EXPECT_EQ(engine->networkDialogs, 1) << enabled;
    }
}

// The dispatch switch acts at once both ways and is saved; a batch stops between notices
// when it is switched off.
TEST_F(StartupTest, DispatchSwitchActsAtOnceAndIsSaved) {
    WriteIni(QStringLiteral("UTILIZAWHATSAP"), QStringLiteral("0"));
    Create();
    auto* ckdisparos = Child<QCheckBox>("ckdisparos");
    EXPECT_FALSE(form->DispatchTimer()->isActive());

    // Checking the box starts the timer, creates the Gestor and a hidden login at once, and saves
    // '1'.
    ckdisparos->setChecked(true);
    EXPECT_TRUE(form->DispatchTimer()->isActive());
    EXPECT_NE(form->Gestor(), nullptr);
    EXPECT_EQ(engine->hiddenLogins, 1);
    EXPECT_EQ(Setting(QStringLiteral("UTILIZAWHATSAP")), QStringLiteral("1"));

    ckdisparos->setChecked(false);
    EXPECT_FALSE(form->DispatchTimer()->isActive());
    EXPECT_EQ(Setting(QStringLiteral("UTILIZAWHATSAP")), QStringLiteral("0"));
    // Switching off tells the operator exactly once that the monitor is paused.
    EXPECT_EQ(NoticeWords().count(QStringLiteral("MONITOR PARALIZADO")), 1);

    // A tick already due when it was switched off starts nothing.
    engine->ready = true;
    // A tick that arrives after the switch-off must neither restart the timer nor check anything
    // in the engine.
    form->timerdisparoTimer();
    EXPECT_FALSE(form->DispatchTimer()->isActive());
    EXPECT_TRUE(engine->checks.isEmpty());
}

TEST_F(StartupTest, SettingsAreSavedWhenChanged) {
    Create(true);
    // Each change is written at once; Setting reads it back through a fresh TIniFile.
    Child<QCheckBox>("CheckBox1")->setChecked(true);
    EXPECT_EQ(Setting(QStringLiteral("NAOAPAGAMENSAGENS")), QStringLiteral("1"));
    Child<QLineEdit>("intervalo")->setText(QStringLiteral("45"));
    EXPECT_EQ(Setting(QStringLiteral("INTERVALODISPARO")), QStringLiteral("45"));
    Child<QCheckBox>("CheckBox1")->setChecked(false);
    // Unchecking stores '0' rather than removing the key.
    EXPECT_EQ(Setting(QStringLiteral("NAOAPAGAMENSAGENS")), QStringLiteral("0"));
}

// With a tray host the close icon puts the window in the tray, whose icon stays while the
// window is open; the program goes on.
TEST_F(StartupTest, CloseIconHidesToTheTray) {
    Create(true);
    auto* tray = Child<QSystemTrayIcon>("TrayIcon1");
    // With a tray host the form starts hidden; the tray's open item shows it.
    EXPECT_FALSE(form->isVisible());
    TrayItem("pmnuiOpen")->trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(tray->isVisible());

    // close() returns false because the close is refused: the window hides, the tray icon stays
    // and dispatching goes on with no shutdown.
    EXPECT_FALSE(form->close());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(tray->isVisible());
    EXPECT_EQ(engine->shutDowns, 0);
    EXPECT_TRUE(form->DispatchTimer()->isActive());
}

// Without a tray host the window is shown at start and never hidden away, and the operator is
// told once.
TEST_F(StartupTest, WithoutTrayHostTheWindowStaysReachable) {
    FakeNotifications service;
    // Set before Create, because the form asks for the tray host while being built.
    trayHost = false;
    Create(true);
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    // Without a tray the refused close minimizes the window instead of hiding it.
    EXPECT_TRUE(form->isMinimized());
    form->ApplicationEvents1Minimize();
    // The minimize handler must also leave the window visible.
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(engine->shutDowns, 0);
    if (!service.Registered())
        GTEST_SKIP() << "no session bus for the notice";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !service.Received().empty(); }, 5000));
    ASSERT_EQ(service.Received().size(), 1u);
    // The missing tray is told once, as its own desktop notice.
    EXPECT_EQ(service.Received()[0].appName, QStringLiteral("VALDORIS CHATBOT SEM BANDEJA"));
}

} // namespace
