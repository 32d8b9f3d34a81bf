#pragma once

#include "engine/zavoziz.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <vector>

// The browser runtime object for a whole test program: a home folder of its own (settings,
// the script of the simulator's face as the injected script, the engine log switched on), Portuguese texts.
// page: gives the chat page address written to the settings before the runtime starts (empty:
// the default one); asked for when the environment is set up.
class EngineRuntimeEnvironment final : public ::testing::Environment {
public:
    explicit EngineRuntimeEnvironment(std::function<QString()> page = {});
    void SetUp() override;
    void TearDown() override;

    static QString Home();
    // Creates and starts GlobalCEFApp over the home folder, with the engine log switched on
    // (again, after a test has released it).
    static void StartRuntime();
    // Every engine log line written so far (all hourly files, in order).
    static QString LogText();
    static void ClearLog();

private:
    std::function<QString()> m_page;
    QTemporaryDir m_home;
};

// The name of a status, for readable event logs.
QString StatusName(TStatusType status);

// Assigns every event of the engine to a recorder: each raised event adds one line, its name
// and the values that matter ("OnGetStatus Server_Connecting", "OnErroAndWarning <error>|<info>").
void RecordEvents(ZAvoziz& engine, QStringList& events);

// A console-line handler that disconnects the engine, at once or from a zero timer.
struct DisconnectingHandler {
    const char* name;
    std::function<void(ZAvoziz&)> disconnect;
};
const std::vector<DisconnectingHandler>& DisconnectingHandlers();

// Processes events until the engine is initialized (logged in, script injected).
bool WaitInitialized(const ZAvoziz& engine, int timeoutMs = 60000);
// Disconnects and waits until the console window is gone, so the next login starts afresh.
bool DisconnectAndForgetConsole(ZAvoziz& engine, int timeoutMs = 20000);
