/*
 * Checks that the simulator's script, read from the :/www/js.abr resource, passes ZAvozizJS
 * validation and declares the expected script, engine and browser minimum versions.
 */
#include "provisioning/inject_js.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The simulator's injected script passes the engine's own script validation.
TEST(JsAbr, IsAcceptedByTheScriptManager) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // The manager runs with MENSORA_HOME pointing at a fresh temporary folder. The variable is
    // removed after the version checks.
    qputenv("MENSORA_HOME", home.path().toUtf8());
    QFile file(QStringLiteral(":/www/js.abr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    ZAvozizJS manager(nullptr);
    EXPECT_TRUE(manager.ValidaJs(lines));
    EXPECT_EQ(manager.InjectJSDefine().Version_JS(), QStringLiteral("1.0.0"));
    EXPECT_EQ(manager.InjectJSDefine().Version_ZAvozizMin(), QStringLiteral("4.0.3.4"));
    EXPECT_EQ(manager.InjectJSDefine().Version_CEF4Min(), QStringLiteral("78.3.0"));
    qunsetenv("MENSORA_HOME");
}
