/*
 * Gives the tests a blank Qt WebEngine page that runs scripts and records every console message in
 * lines, which WaitForLine then scans. Eval waits for a script's value while the event loop keeps
 * turning. The script files are read from the build's and the test data's script folders. A file
 * that cannot be opened reads as empty text.
 */
#include "tests/script/script_page.h"

#include "tests/common/wait.h"

#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
QString ReadText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}
} // namespace

QString BuiltScript(const QString& name) {
    return ReadText(QStringLiteral(MENSORA_BUILD_DIR "/script/") + name);
}

QString TestFile(const QString& name) {
    return ReadText(QStringLiteral(MENSORA_TEST_DATA_DIR "/script/") + name);
}

bool TScriptPage::LoadBlank() {
    QSignalSpy finished(this, &QWebEnginePage::loadFinished);
    setHtml(QStringLiteral("<!doctype html><html><head><title>blank</title></head><body></body></html>"),
            QUrl(QStringLiteral("file:///")));
    // The spy waits at most 30 s for loadFinished. Its first argument is the load's success flag,
    // so a page that finished loading but failed still gives false.
    return finished.wait(30000) && finished.at(0).at(0).toBool();
}

QVariant TScriptPage::Eval(const QString& script) {
    bool done = false;
    QVariant value;
    runJavaScript(script, [&](const QVariant& result) {
        value = result;
        done = true;
    });
    EXPECT_TRUE(WaitUntil([&] { return done; }, 60000)) << script.left(200).toStdString();
    return value;
}

QString TScriptPage::WaitForLine(const std::function<bool(const QString&)>& test, int timeoutMs) {
    QString found;
    WaitUntil(
        [&] {
            // Every pass scans from the first recorded line, so a matching line logged before the
            // wait began also counts. Callers clear lines first when only new lines should count.
            for (const QString& line : lines)
                if (test(line)) {
                    found = line;
                    return true;
                }
            return false;
        },
        timeoutMs);
    return found;
}

void TScriptPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                           const QString&) {
    lines.append(message);
}
