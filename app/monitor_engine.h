#pragma once

#include "support/constant.h"

#include <QString>
#include <functional>

class TReturnCheckNumber;
class TResponseSendConfirmation;
class TResponseSentMessageCheck;

// The part of the messaging engine that the dispatch monitor uses. The program adapts the
// real engine to it; the monitor's database tests drive a scripted one.
class TMonitorEngine {
public:
    virtual ~TMonitorEngine() = default;

    virtual bool FormQrCodeShowing() const = 0;
    virtual bool TestConnect() = 0;
    virtual bool Auth(bool PRaise) = 0;
    virtual void SetFormQrCodeType(TFormQrCodeType value) = 0;
    virtual void FormQrCodeStart(bool PViewForm) = 0;
    // Starts the login in the engine's own window (Ft_Http) without showing it; OnLoginNeeded
    // tells when the page shows a code to scan.
    virtual void StartHiddenLogin() = 0;
    // No page of an earlier login is still closing, so a new login may start.
    virtual bool CanStartLogin() const = 0;
    virtual void NewCheckIsValidNumber(const QString& PNumberPhone) = 0;
    virtual void Send(const QString& PNumberPhone, const QString& PMessage, const QString& PEtapa) = 0;
    // Whether a message with this text went to the chat since PSince (unix seconds).
    virtual void CheckSentMessage(const QString& PNumberPhone, const QString& PMessage, qint64 PSince) = 0;
    virtual void deleteConversation(const QString& PNumberPhone) = 0;
    // Asks for confirmation when PWarning is set; false when the operator declined. Otherwise
    // closes the engine and quits the application, at once or once a close under way has ended.
    virtual bool ShutDown(bool PWarning) = 0;
    // The browser's network settings dialog, also when no console exists; false when applying
    // or storing failed.
    virtual bool ConfigureNetWork() = 0;

    std::function<void()> OnConnected;
    std::function<void(const QString& PError, const QString& PInfoAdc)> OnErroAndWarning;
    std::function<void(const TReturnCheckNumber& vCheckNumber)> OnNewGetNumber;
    std::function<void(const TResponseSendConfirmation& vConfirmation)> OnSendConfirmation;
    std::function<void(const TResponseSentMessageCheck& vCheck)> OnSentMessageCheck;
    // The page lost its login or its connection.
    std::function<void()> OnLoginLost;
    // The page shows a login code: the phone must scan it.
    std::function<void()> OnLoginNeeded;
};
