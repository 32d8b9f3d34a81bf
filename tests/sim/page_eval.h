#pragma once

#include <QString>
#include <QVariant>

class QWebEnginePage;

// Runs a script in the page and waits (the event loop running) for its value; a script that
// gives none within the time fails the test.
QVariant EvalInPage(QWebEnginePage& page, const QString& script, int timeoutMs = 20000);
