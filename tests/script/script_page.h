#pragma once

#include <QStringList>
#include <QVariant>
#include <QWebEnginePage>

#include <functional>

// The joined scripts of this build and the test's own files.
QString BuiltScript(const QString& name);
QString TestFile(const QString& name);

// A blank page in Qt WebEngine that runs scripts and keeps every console line.
class TScriptPage final : public QWebEnginePage {
public:
    TScriptPage() = default;

    // Loads an empty local page; false when it does not load.
    bool LoadBlank();
    // Runs the script and returns its value (a promise's value is not awaited).
    QVariant Eval(const QString& script);
    // Waits until a console line satisfies the test; returns it, or an empty text.
    QString WaitForLine(const std::function<bool(const QString&)>& test, int timeoutMs = 20000);

    QStringList lines;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override;
};
