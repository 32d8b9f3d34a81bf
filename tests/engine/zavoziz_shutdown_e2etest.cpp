#include "engine/zavoziz.h"

#include "console/console.h"
#include "provisioning/config_cef.h"
#include "tests/common/chatsim_process.h"
#include "tests/common/qt_printers.h"
#include "tests/common/scripted_dialogs.h"
#include "tests/engine/engine_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

// ShutDown ends the program: it releases the browser runtime, so it has a program of its own.

namespace {

const auto* const kSim = ::testing::AddGlobalTestEnvironment(new ChatSimEnvironment);
const auto* const kRuntime =
    ::testing::AddGlobalTestEnvironment(new EngineRuntimeEnvironment(&ChatSimEnvironment::PageUrl));

// A bound for the test only: the shutdown waits on events, not on fixed pauses.
constexpr int kShutdownLimitMs = 60000;

TEST(ZAvozizShutDownE2e, ShutDownEndsTheProgramInOrder) {
    ScopedScriptedDialogs dialogs;
    ZAvoziz engine;
    QStringList order;
    engine.OnGetStatus = [&order, &engine](QObject*) { order << StatusName(engine.Status()); };
    engine.FormQrCodeStart(false);
    ASSERT_EQ(ChatSimEnvironment::Sim().Post(QStringLiteral("/control/pair")).status, 200);
    ASSERT_TRUE(WaitInitialized(engine));
    order.clear();

    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &engine, [&order] {
        order << (GlobalCEFApp ? QStringLiteral("quit, runtime kept")
                               : QStringLiteral("quit, runtime released"));
    });
    QTimer::singleShot(0, &engine, [&engine, &order] {
        // Measured, not asserted: how long the program takes to close with a page that answers.
        QElapsedTimer took;
        took.start();
        engine.ShutDown(false);
        ::testing::Test::RecordProperty("shutdown_ms", int(took.elapsed()));
        order << QStringLiteral("ShutDown returned");
    });
    bool timedOut = false;
    QTimer::singleShot(kShutdownLimitMs, &engine, [&timedOut] {
        timedOut = true;
        QCoreApplication::quit();
    });
    QCoreApplication::exec();

    ASSERT_FALSE(timedOut);
    // The browser's disconnection report comes while disconnecting: the status stays and is
    // reported again.
    EXPECT_THAT(order,
                ::testing::ElementsAre(u"Server_Disconnecting", u"Server_Disconnecting", u"Inject_Destroying",
                                       u"Inject_Destroy", u"ShutDown returned", u"quit, runtime released"));
    EXPECT_THAT(dialogs->texts(), ::testing::IsEmpty());
    EXPECT_TRUE(FrmConsole.isNull());
}

} // namespace
