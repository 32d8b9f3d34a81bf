/*
 * Runs a script through runJavaScript and spins the event loop with WaitUntil until its callback
 * stores the value, failing the test when none comes in time.
 */
#include "tests/sim/page_eval.h"

#include "tests/common/wait.h"

#include <QWebEnginePage>
#include <gtest/gtest.h>

QVariant EvalInPage(QWebEnginePage& page, const QString& script, int timeoutMs) {
    bool done = false;
    QVariant value;
    page.runJavaScript(script, [&](const QVariant& result) {
        value = result;
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done; }, timeoutMs)) << script.toStdString();
    return value;
}
