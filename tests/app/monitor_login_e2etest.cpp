#include "app/zavoziz_monitor_engine.h"

#include "console/console.h"
#include "tests/common/chatsim_process.h"
#include "tests/common/scripted_dialogs.h"
#include "tests/common/wait.h"
#include "tests/engine/engine_fixture.h"

#include <gtest/gtest.h>

// The monitor's login against the simulator in real Qt WebEngine: the engine's window stays out
// of sight while the page needs no scan, opens when it shows a code, and a lost login is
// reported and can start again with a new code.
namespace {

const auto* const kSim = ::testing::AddGlobalTestEnvironment(new ChatSimEnvironment);
const auto* const kRuntime =
    ::testing::AddGlobalTestEnvironment(new EngineRuntimeEnvironment(&ChatSimEnvironment::PageUrl));

constexpr int kLoginMs = 90000;

ChatSimProcess& Sim() {
    return ChatSimEnvironment::Sim();
}
void Unpair() {
    ASSERT_EQ(Sim().Post(QStringLiteral("/control/unpair")).status, 200);
}
void Pair() {
    ASSERT_EQ(Sim().Post(QStringLiteral("/control/pair")).status, 200);
}

bool ConsoleVisible() {
    return !FrmConsole.isNull() && FrmConsole->isVisible();
}

class MonitorLoginE2e : public ::testing::Test {
protected:
    void SetUp() override {
        engine = std::make_unique<TZAvozizMonitorEngine>();
        engine->OnLoginNeeded = [this] {
            ++codesShown;
            consoleShownBeforeAsked = consoleShownBeforeAsked || ConsoleVisible();
        };
        engine->OnLoginLost = [this] { ++losses; };
    }
    void TearDown() override {
        if (!FrmConsole.isNull()) {
            EXPECT_TRUE(DisconnectAndForgetConsole(engine->Engine()));
        }
        engine.reset();
    }
    bool LoggedIn() {
        return WaitUntil([this] { return engine->TestConnect(); }, kLoginMs);
    }

    ScopedScriptedDialogs dialogs;
    std::unique_ptr<TZAvozizMonitorEngine> engine;
    int codesShown = 0;
    int losses = 0;
    bool consoleShownBeforeAsked = false;
};

TEST_F(MonitorLoginE2e, TheWindowIsNeededOnlyForACodeAndALostLoginAsksForANewOne) {
    ASSERT_NO_FATAL_FAILURE(Unpair());
    engine->StartHiddenLogin();
    ASSERT_TRUE(WaitUntil([this] { return codesShown > 0; }, kLoginMs));
    EXPECT_FALSE(consoleShownBeforeAsked);
    ASSERT_NO_FATAL_FAILURE(Pair());
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(losses, 0);

    // The phone ends the login: reported, and once the old page has closed a new login shows
    // a new code.
    ASSERT_NO_FATAL_FAILURE(Unpair());
    ASSERT_TRUE(WaitUntil([this] { return losses > 0; }, kLoginMs));
    ASSERT_TRUE(WaitUntil([this] { return engine->CanStartLogin(); }, kLoginMs));
    codesShown = 0;
    engine->StartHiddenLogin();
    ASSERT_TRUE(WaitUntil([this] { return codesShown > 0; }, kLoginMs));
    ASSERT_NO_FATAL_FAILURE(Pair());
    ASSERT_TRUE(LoggedIn());

    // A new start over the stored login needs no code and no window.
    ASSERT_TRUE(DisconnectAndForgetConsole(engine->Engine()));
    codesShown = 0;
    engine->StartHiddenLogin();
    ASSERT_TRUE(LoggedIn());
    EXPECT_EQ(codesShown, 0);
    EXPECT_FALSE(ConsoleVisible());
}

} // namespace
