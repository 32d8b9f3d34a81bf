#pragma once

#include "console/classes.h"
#include "console/console_owner.h"

#include <QList>
#include <QString>

// An engine stand-in for console tests: fixed status and settings, counts the events the console
// raises, and records every notification of the console it listens to.
class FakeOwner final : public TConsoleOwner {
public:
    TStatusType StatusValue = Server_Disconnected;
    QString Script = QStringLiteral("window.injected = true;");
    bool ScriptReady = true;
    int SecondsMonitorValue = 3;
    int ZoomValue = -1;
    bool OnGetQrCodeAssigned = true;

    int AfterInjectCalls = 0;
    int QrCodeCalls = 0;
    int ContactListCalls = 0;
    QStringList InviteLinks;
    QList<TTypeHeader> Notifications;

    TStatusType Status() const override { return StatusValue; }
    QString InjectScriptText() const override { return Script; }
    bool InjectScriptReady() const override { return ScriptReady; }
    int SecondsMonitor() const override { return SecondsMonitorValue; }
    int Zoom() const override { return ZoomValue; }
    void DoAfterInjectJS() override { ++AfterInjectCalls; }
    bool HasOnGetQrCode() const override { return OnGetQrCodeAssigned; }
    void DoGetQrCode(QObject*, TResultQRCodeClass*) override { ++QrCodeCalls; }
    void DoGetAllContactList(TRetornoAllContacts*) override { ++ContactListCalls; }
    void DoGetInviteGroup(const QString& link) override { InviteLinks << link; }

    // A notification callback that records into Notifications.
    TNotificationCenter NotificationCenter();
    int Count(TTypeHeader header) const { return int(Notifications.count(header)); }
};
