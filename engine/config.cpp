/*
 * Holds the engine's settings behind setters that clamp or reject values. The attachment setters
 * create the folder on disk and mirror the values into the browser runtime's settings file through
 * GlobalCEFApp. A zoom change is passed on through OnNotificationCenter. The constructor switches
 * attachments on, and because no path is set yet, this creates the folder under ProgramDirectory.
 */
#include "engine/config.h"

#include <QWidget> // config_cef.h needs the complete type

#include "provisioning/config_cef.h"
#include "provisioning/program_dir.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QDir>

namespace {
const QString kPathDefines = QStringLiteral("Path Defines");
const QString kPathKey = QStringLiteral("Auto Receiver attached Path");

void UpdateRuntimeSetting(const QString& PKey, const QString& PValue) {
    // Without a running browser runtime the value is kept in memory only.
    if (GlobalCEFApp)
        GlobalCEFApp->UpdateIniFile(kPathDefines, PKey, PValue);
}

QString WithTrailingSeparator(const QString& PPath) {
    // An empty path stays empty, so the folder name alone is used and mkpath treats it as relative
    // to the working directory.
    return PPath.isEmpty() || PPath.endsWith(QLatin1Char('/')) ? PPath : PPath + QLatin1Char('/');
}
} // namespace

ZAvozizConfig::ZAvozizConfig(QObject* AOwner)
    : QObject(AOwner) {
    SetReceiveAttachmentAuto(true);
}

void ZAvozizConfig::Assign(const ZAvozizConfig& Source) {
    // The path first: switching attachments on with no path would create the default folder.
    if (Source.FReceiveAttachmentPath != FReceiveAttachmentPath) {
        // Both fields are copied as they are, so no folder is created here and the runtime gets
        // the base directory, not the folder.
        FReceiveAttachmentPath = Source.FReceiveAttachmentPath;
        FReceiveAttachmentBase = Source.FReceiveAttachmentBase;
        UpdateRuntimeSetting(kPathKey, FReceiveAttachmentBase);
    }
    SetReceiveAttachmentAuto(Source.ReceiveAttachmentAuto());
    SetControlSend(Source.ControlSend());
    SetControlSendTimeSec(Source.ControlSendTimeSec());
    SetAutoStart(Source.AutoStart());
    SetAutoDelay(Source.AutoDelay());
    SetAutoDelete(Source.AutoDelete());
    SetZoom(Source.Zoom());
    SetLowBattery(Source.LowBatteryIs());
    SetSecondsMonitor(Source.SecondsMonitor());
    SetSyncContacts(Source.SyncContacts());
    SetShowRandom(Source.ShowRandom());
}

void ZAvozizConfig::SetControlSendTimeSec(qint16 Value) {
    // Values below 3 are raised to 3: 1 gives 3, and 10 stays 10.
    FControlSendTimeSec = Value < 3 ? qint16(3) : Value;
}

void ZAvozizConfig::SetSecondsMonitor(int Value) {
    // Zero or negative falls back to 3 seconds.
    FSecondsMonitor = Value <= 0 ? 3 : Value;
}

void ZAvozizConfig::SetLowBattery(qint16 Value) {
    if (Value < 5 || Value > 90)
        throw EZAvozizError(Txt(Txt_Config_LowBatteryRange));
    FLowBatteryIs = Value;
}

void ZAvozizConfig::SetZoom(qint16 Value) {
    // The check uses the raw value. When FZoom is -2, a call with 2 is not caught here: it
    // recomputes -2 and notifies again.
    if (Value == FZoom)
        return;
    // Zoom counts steps out: the sign is dropped and the page goes five steps at most.
    const int steps = -qAbs(int(Value));
    // Example: 3 gives -3, -2 gives -2, and 8 is cut to -5.
    FZoom = qint16(qMax(steps, -5));
    if (OnNotificationCenter)
        OnNotificationCenter(Th_AlterConfig, QString(), nullptr);
}

void ZAvozizConfig::SetReceiveAttachmentPath(const QString& Value) {
    // The stored path ends in the attachments folder, so the same base directory again
    // repeats the work below.
    if (Value == FReceiveAttachmentPath)
        return;
    // Example: "C:/app" gives "C:/app/" followed by the catalogue's folder name. The stored path
    // gets a trailing '/' as well.
    const QString target = WithTrailingSeparator(Value) + Txt(Txt_Attachment_Folder);
    if (!QDir().mkpath(target))
        throw EZAvozizError(Txt(Txt_Attachment_FolderError) + target);
    FReceiveAttachmentPath = WithTrailingSeparator(target);
    // The base keeps the directory as passed, and this is the value the runtime is given.
    FReceiveAttachmentBase = Value;
    UpdateRuntimeSetting(kPathKey, Value);
}

void ZAvozizConfig::SetReceiveAttachmentAuto(bool Value) {
    if (Value == FReceiveAttachmentAuto)
        return;
    // If creating the default folder throws, the flag and the runtime setting stay as they were.
    if (Value && FReceiveAttachmentPath.trimmed().isEmpty())
        SetReceiveAttachmentPath(ProgramDirectory());
    FReceiveAttachmentAuto = Value;
    // The runtime stores the flag as "-1" for on and "0" for off.
    UpdateRuntimeSetting(QStringLiteral("Auto Receiver attached"),
                         Value ? QStringLiteral("-1") : QStringLiteral("0"));
}
