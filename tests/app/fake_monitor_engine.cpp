/*
 * Stands in for the monitor's engine. Each override records its call in public fields. The Answer
 * and Confirm methods build the service's reply records and pass them to the On callbacks that the
 * engine inherits. Replies are matched to requests by order: AnswerCheck and AnswerSentCheck keep
 * private cursors into checks and sentChecks, while ConfirmSend always answers the latest send.
 * Setting autoAnswer or autoConfirm makes the reply arrive inside the request call itself.
 */
#include "tests/app/fake_monitor_engine.h"

#include "console/classes.h"

#include <QJsonArray>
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
    // The number is recorded before the automatic answer so that AnswerCheck can find it, but that
    // answer goes to the oldest unanswered check, which is this one only if none was waiting
    // before.
    checks << PNumberPhone;
    if (autoAnswer)
        AnswerCheck(autoAnswer(PNumberPhone));
}

void FakeMonitorEngine::Send(const QString& PNumberPhone, const QString& PMessage, const QString&) {
    // A refused send throws before it is recorded, so sent holds only the sends that went through.
    if (throwOnSend)
        throw std::runtime_error("send refused");
    sent.push_back({PNumberPhone, PMessage});
    if (autoConfirm)
        ConfirmSend(true);
}

void FakeMonitorEngine::CheckSentMessage(const QString& PNumberPhone, const QString& PMessage,
                                         qint64 PSince) {
    sentChecks.push_back({PNumberPhone, PMessage, PSince});
}

bool FakeMonitorEngine::ShutDown(bool PWarning) {
    ++shutDowns;
    lastShutDownWarning = PWarning;
    if (duringShutDown)
        duringShutDown();
    // Without a warning the shutdown always goes ahead; with one, shutDownAnswer decides.
    return shutDownAnswer || !PWarning;
}

namespace {
QString AnswerLine(const char* name, const QJsonObject& result) {
    const QJsonObject line{{QStringLiteral("name"), QString::fromLatin1(name)},
                           {QStringLiteral("result"), result}};
    return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
}
} // namespace

void FakeMonitorEngine::ConfirmSend(bool taken, const QString& error) {
    const size_t index = sent.size() - 1;
    const QString number = sent.empty() ? QString() : sent.back().number;
    // The message id counts sends from zero, so with the default prefix the third send is
    // confirmed as m2. A refused send carries an empty id.
    const TResponseSendConfirmation record(AnswerLine(
        "SendConfirmation",
        {{QStringLiteral("id"), number},
         {QStringLiteral("messageId"), taken ? messageIdPrefix + QString::number(index) : QString()},
         {QStringLiteral("sent"), taken},
         {QStringLiteral("error"), error}}));
    if (OnSendConfirmation)
        OnSendConfirmation(record);
}

void FakeMonitorEngine::AnswerSentCheck(const QStringList& messageIds) {
    const size_t index = m_sentChecksAnswered++;
    // An answer given past the recorded checks uses an empty number and a since of 0.
    const SentCheck check = index < sentChecks.size() ? sentChecks[index] : SentCheck{};
    const TResponseSentMessageCheck record(AnswerLine(
        "SentMessageCheck", {{QStringLiteral("id"), check.number},
                             {QStringLiteral("since"), double(check.since)},
                             {QStringLiteral("found"), !messageIds.isEmpty()},
                             {QStringLiteral("messageId"), messageIds.value(0)},
                             {QStringLiteral("messageIds"), QJsonArray::fromStringList(messageIds)}}));
    if (OnSentMessageCheck)
        OnSentMessageCheck(record);
}

void FakeMonitorEngine::AnswerCheck(bool valid) {
    // An answer with no recorded check names an empty number, and the cursor advances either way.
    const QString number = checks.value(m_answered++);
    const QJsonObject payload{{QStringLiteral("id"), number}, {QStringLiteral("valid"), valid}};
    const TReturnCheckNumber record(QString::fromUtf8(QJsonDocument(payload).toJson(QJsonDocument::Compact)));
    if (OnNewGetNumber)
        OnNewGetNumber(record);
}
