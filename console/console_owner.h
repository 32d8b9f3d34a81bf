#pragma once

#include "support/constant.h"

#include <QString>

class QObject;
class TResultQRCodeClass;
class TRetornoAllContacts;

// What the console reads of the engine that drives it, and the engine events it raises
// directly. The engine implements it; console tests use a fake.
class TConsoleOwner {
public:
    virtual ~TConsoleOwner() = default;

    virtual TStatusType Status() const = 0;

    // The script manager: the whole injected script and whether it is usable.
    virtual QString InjectScriptText() const = 0;
    virtual bool InjectScriptReady() const = 0;

    // Settings.
    virtual int SecondsMonitor() const = 0;
    virtual int Zoom() const = 0;

    // The engine's events; each Do... call raises the event only when it is assigned.
    virtual void DoAfterInjectJS() = 0;
    virtual bool HasOnGetQrCode() const = 0;
    virtual void DoGetQrCode(QObject* sender, TResultQRCodeClass* qrCode) = 0;
    virtual void DoGetAllContactList(TRetornoAllContacts* contacts) = 0;
    virtual void DoGetInviteGroup(const QString& link) = 0;
};
