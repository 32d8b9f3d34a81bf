#include "tests/app/fake_monitor_engine.h"

#include "console/classes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

void FakeMonitorEngine::FormQrCodeStart(bool PViewForm) {
    ++qrStarts;
    lastViewForm = PViewForm;
}

void FakeMonitorEngine::StartHiddenLogin() {
    qrType = Ft_Http;
    ++hiddenLogins;
}

void FakeMonitorEngine::NewCheckIsValidNumber(const QString& PNumberPhone) {
    checks << PNumberPhone;
    if (autoAnswer)
        AnswerCheck(autoAnswer(PNumberPhone));
}

void FakeMonitorEngine::Send(const QString& PNumberPhone, const QString& PMessage, const QString&) {
    if (throwOnSend)
        throw std::runtime_error("send refused");
    sent.push_back({PNumberPhone, PMessage});
}

bool FakeMonitorEngine::ShutDown(bool PWarning) {
    ++shutDowns;
    lastShutDownWarning = PWarning;
    if (duringShutDown)
        duringShutDown();
    return shutDownAnswer || !PWarning;
}

void FakeMonitorEngine::AnswerCheck(bool valid) {
    const QString number = checks.value(m_answered++);
    const QJsonObject payload{{QStringLiteral("id"), number}, {QStringLiteral("valid"), valid}};
    const TReturnCheckNumber record(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    if (OnNewGetNumber)
        OnNewGetNumber(record);
}
