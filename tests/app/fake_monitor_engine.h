#pragma once

#include "app/monitor_engine.h"

#include <QStringList>
#include <functional>
#include <vector>

// A scripted engine for the monitor's tests: records every call, answers number checks as a
// test decides, and can raise from any operation.
class FakeMonitorEngine final : public TMonitorEngine {
public:
    struct Sent {
        QString number;
        QString text;
    };

    bool FormQrCodeShowing() const override { return qrShowing; }
    bool TestConnect() override { return ready; }
    bool Auth(bool) override { return ready; }
    void SetFormQrCodeType(TFormQrCodeType value) override { qrType = value; }
    void FormQrCodeStart(bool PViewForm) override;
    void StartHiddenLogin() override;
    bool CanStartLogin() const override { return canStartLogin; }
    void NewCheckIsValidNumber(const QString& PNumberPhone) override;
    void Send(const QString& PNumberPhone, const QString& PMessage, const QString& PEtapa) override;
    void CheckSentMessage(const QString& PNumberPhone, const QString& PMessage, qint64 PSince) override;
    void deleteConversation(const QString& PNumberPhone) override { deleted << PNumberPhone; }
    bool ShutDown(bool PWarning) override;
    bool ConfigureNetWork() override {
        ++networkDialogs;
        return true;
    }

    // Answers the oldest unanswered check with its number as the id (the service names the number
    // it looked up, valid or not).
    void AnswerCheck(bool valid);
    // Confirms the latest send: taken by the service (with message id messageIdPrefix + n) or
    // refused with the error.
    void ConfirmSend(bool taken, const QString& error = QString());
    // Answers the oldest unanswered sent-message check with the messages found (none: not found).
    void AnswerSentCheck(const QStringList& messageIds);

    struct SentCheck {
        QString number;
        QString text;
        qint64 since = 0;
    };

    bool qrShowing = false;
    bool ready = true;
    bool shutDownAnswer = true;
    bool throwOnSend = false;
    // Each send is confirmed at once as taken; off, the test confirms (or not).
    bool autoConfirm = true;
    QString messageIdPrefix = QStringLiteral("m");
    TFormQrCodeType qrType = Ft_Desktop;
    bool canStartLogin = true;
    int qrStarts = 0;
    bool lastViewForm = false;
    int hiddenLogins = 0;
    int shutDowns = 0;
    int networkDialogs = 0;
    bool lastShutDownWarning = false;
    QStringList checks;
    QStringList deleted;
    std::vector<Sent> sent;
    std::vector<SentCheck> sentChecks;
    // When set, each check is answered at once with the result of this function.
    std::function<bool(const QString& number)> autoAnswer;
    // Runs inside ShutDown, as the engine's own events do while it closes.
    std::function<void()> duringShutDown;

private:
    int m_answered = 0;
    size_t m_sentChecksAnswered = 0;
};
