#include "console/command_scripts.h"
#include "tests/common/wait.h"
#include "tests/script/script_page.h"

#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

// The real-service script (the pinned in-page library joined with our adapter) on a blank page:
// the library defines its namespace without the chat page's own modules, so every function the
// adapter calls can be checked to exist. A refreshed library that renamed or dropped one fails
// here instead of at a customer's.

namespace {

// The WAPI functions and globals the host's command scripts call.
QStringList CalledByTheHost() {
    static const QRegularExpression wapiCall(QStringLiteral(R"(\bWAPI\.(\w+)\s*\()"));
    QSet<QString> names{QStringLiteral("getMyNumber"), QStringLiteral("startMonitor"),
                        QStringLiteral("stopMonitor"), QStringLiteral("SetConsoleMessage")};
    QStringList wapi;
    for (const TCommandRow& row : CommandTable()) {
        auto it = wapiCall.globalMatch(QString::fromLatin1(row.script));
        while (it.hasNext())
            wapi << QStringLiteral("WAPI.") + it.next().captured(1);
    }
    wapi.removeDuplicates();
    QStringList all(names.begin(), names.end());
    all += wapi;
    all.sort();
    return all;
}

class WppContract : public ::testing::Test {
protected:
    void SetUp() override {
        const QString script = BuiltScript(QStringLiteral("js.abr"));
        ASSERT_FALSE(script.isEmpty()) << "build the target injected_script first";
        ASSERT_TRUE(m_page.LoadBlank());
        m_page.runJavaScript(script);
        ASSERT_TRUE(WaitUntil(
            [&] { return m_page.Eval(QStringLiteral("typeof window.WAPI")).toString() == u"object"; }, 60000))
            << m_page.lines.join(u'\n').left(2000).toStdString();
    }

    TScriptPage m_page;
};

TEST_F(WppContract, EveryLibraryFunctionTheAdapterCallsExistsInThePinnedBundle) {
    EXPECT_EQ(m_page.Eval(QStringLiteral("typeof window.WPP")).toString(), u"object");
    const QStringList missing =
        m_page.Eval(QStringLiteral("window.WAPI.missingWppFunctions()")).toStringList();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(u", ").toStdString();
    // An adapter that checked nothing would pass the line above.
    EXPECT_GT(m_page.Eval(QStringLiteral("window.WAPI.wppFunctions.length")).toInt(), 30);
}

TEST_F(WppContract, EveryFunctionTheCommandScriptsCallIsDefined) {
    const QStringList called = CalledByTheHost();
    ASSERT_GT(called.size(), 30);
    QStringList undefinedNames;
    for (const QString& name : called) {
        const QString type = m_page.Eval(QStringLiteral("typeof window.%1").arg(name)).toString();
        if (type != u"function")
            undefinedNames << name;
    }
    EXPECT_TRUE(undefinedNames.isEmpty()) << undefinedNames.join(u", ").toStdString();
}

} // namespace
