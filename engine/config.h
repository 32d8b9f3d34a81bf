#pragma once

#include "console/classes.h"

#include <QObject>
#include <QString>

// The engine's tunable behaviour: command pacing, the page monitor's interval, page zoom,
// the low-battery threshold and where received attachments go. The attachment settings are
// also written to the browser runtime's settings file.
class ZAvozizConfig final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZAvozizConfig)

public:
    // Creates the attachments folder in the program's directory and records it (see
    // SetReceiveAttachmentAuto), so it throws like SetReceiveAttachmentPath.
    explicit ZAvozizConfig(QObject* AOwner = nullptr);

    // Takes every setting of Source (the zoom notifies as SetZoom does).
    void Assign(const ZAvozizConfig& Source);

    bool ControlSend() const { return FControlSend; }
    void SetControlSend(bool Value) { FControlSend = Value; }
    qint16 ControlSendTimeSec() const { return FControlSendTimeSec; }
    void SetControlSendTimeSec(qint16 Value);
    bool AutoStart() const { return FAutoStart; }
    void SetAutoStart(bool Value) { FAutoStart = Value; }
    int AutoDelay() const { return FAutoDelay; }
    void SetAutoDelay(int Value) { FAutoDelay = Value; }
    bool AutoDelete() const { return FAutoDelete; }
    void SetAutoDelete(bool Value) { FAutoDelete = Value; }
    bool ReceiveAttachmentAuto() const { return FReceiveAttachmentAuto; }
    void SetReceiveAttachmentAuto(bool Value);
    QString ReceiveAttachmentPath() const { return FReceiveAttachmentPath; }
    // Creates Value + the attachments folder; throws EZAvozizError (Txt_Attachment_FolderError
    // followed by the folder) when it cannot, keeping the old path.
    void SetReceiveAttachmentPath(const QString& Value);
    qint16 Zoom() const { return FZoom; }
    void SetZoom(qint16 Value);
    qint16 LowBatteryIs() const { return FLowBatteryIs; }
    // Throws EZAvozizError (Txt_Config_LowBatteryRange) outside 5..90.
    void SetLowBattery(qint16 Value);
    int SecondsMonitor() const { return FSecondsMonitor; }
    void SetSecondsMonitor(int Value);
    bool SyncContacts() const { return FSyncContacts; }
    void SetSyncContacts(bool Value) { FSyncContacts = Value; }
    bool ShowRandom() const { return FShowRandom; }
    void SetShowRandom(bool Value) { FShowRandom = Value; }

    // Told (Th_AlterConfig) when the zoom changes.
    TNotificationCenter OnNotificationCenter;

private:
    bool FControlSend = true;
    qint16 FControlSendTimeSec = 8;
    bool FAutoStart = false;
    int FAutoDelay = 2500;
    bool FAutoDelete = false;
    bool FReceiveAttachmentAuto = false;
    QString FReceiveAttachmentPath;
    // The directory given to SetReceiveAttachmentPath, as the runtime settings store it.
    QString FReceiveAttachmentBase;
    qint16 FZoom = -1;
    qint16 FLowBatteryIs = 30;
    int FSecondsMonitor = 3;
    bool FSyncContacts = true;
    bool FShowRandom = true;
};
