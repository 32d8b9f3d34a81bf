/*
 * Wraps one owned ZAvoziz engine behind the TMonitorEngine interface. The constructor applies
 * fixed settings, binds each of the engine's callbacks to the matching monitor-side callback, then
 * calls Loaded(). Most methods forward directly to the engine. StartHiddenLogin, CanStartLogin and
 * ConfigureNetWork also look at the global FrmConsole to decide what to do.
 */
#include "app/zavoziz_monitor_engine.h"

#include "console/classes.h"
#include "console/console.h"
#include "console/frm_qrcode.h"
#include "engine/adjust_number.h"
#include "engine/config.h"
#include "engine/zavoziz.h"
#include "provisioning/inject_js.h"
#include "provisioning/network_settings.h"

TZAvozizMonitorEngine::TZAvozizMonitorEngine()
    : Inject1(std::make_unique<ZAvoziz>()) {
    Inject1->InjectJS().SetAutoUpdateTimeOut(10);
    Inject1->Config().SetAutoDelay(1000);
    Inject1->Config().SetReceiveAttachmentAuto(false);
    Inject1->Config().SetSyncContacts(false);
    Inject1->AjustNumber().SetLengthPhone(8);
    Inject1->AjustNumber().SetDDIDefault(55);
    Inject1->SetQrCodeStyle(Ft_Http);
    // Each forwarder calls the monitor-side callback only if one is set. It drops the sender
    // object, and a null payload pointer is dropped rather than dereferenced into the reference
    // the interface takes.
    Inject1->OnConnected = [this](QObject*) {
        if (OnConnected)
            OnConnected();
    };
    Inject1->OnErroAndWarning = [this](QObject*, const QString& PError, const QString& PInfoAdc) {
        if (OnErroAndWarning)
            OnErroAndWarning(PError, PInfoAdc);
    };
    Inject1->OnNewGetNumber = [this](TReturnCheckNumber* vCheckNumber) {
        if (OnNewGetNumber && vCheckNumber)
            OnNewGetNumber(*vCheckNumber);
    };
    // Both kinds of disconnect end up in the same OnLoginLost.
    Inject1->OnDisconnectedBrute = [this](QObject*) { RaiseLoginLost(); };
    Inject1->OnDisconnected = [this](QObject*) { RaiseLoginLost(); };
    // Only a usable code means the page waits for a scan (empty results clear the last code).
    Inject1->OnGetQrCode = [this](QObject*, TResultQRCodeClass* code) {
        if (OnLoginNeeded && code && code->AQrCodeQuestion())
            OnLoginNeeded();
    };
    Inject1->OnSendConfirmation = [this](TResponseSendConfirmation* vConfirmation) {
        if (OnSendConfirmation && vConfirmation)
            OnSendConfirmation(*vConfirmation);
    };
    Inject1->OnSentMessageCheck = [this](TResponseSentMessageCheck* vCheck) {
        if (OnSentMessageCheck && vCheck)
            OnSentMessageCheck(*vCheck);
    };
    // Called last, so every handler above is already attached when the engine starts.
    Inject1->Loaded();
}

TZAvozizMonitorEngine::~TZAvozizMonitorEngine() = default;

bool TZAvozizMonitorEngine::FormQrCodeShowing() const {
    return Inject1->FormQrCodeShowing();
}
bool TZAvozizMonitorEngine::TestConnect() {
    return Inject1->TestConnect();
}
bool TZAvozizMonitorEngine::Auth(bool PRaise) {
    return Inject1->Auth(PRaise);
}
void TZAvozizMonitorEngine::SetFormQrCodeType(TFormQrCodeType value) {
    Inject1->SetQrCodeStyle(value);
}
void TZAvozizMonitorEngine::FormQrCodeStart(bool PViewForm) {
    Inject1->FormQrCodeStart(PViewForm);
}

// Forces Ft_Http whatever SetFormQrCodeType chose before, and starts with the form not shown
// (false).
void TZAvozizMonitorEngine::StartHiddenLogin() {
    Inject1->SetQrCodeStyle(Ft_Http);
    Inject1->FormQrCodeStart(false);
    // In this mode the page's code is read only once, when the login starts; polling it out of
    // sight tells whether the page waits for a scan. Logging in stops the polling.
    if (TFrmConsole* console = FrmConsole)
        console->QrCodeForm()->ShowForm(Ft_Http);
}

// For example, while a console exists this is false whatever the status is; with no console it is
// true only for the statuses Inject_Destroy or Server_Disconnected.
bool TZAvozizMonitorEngine::CanStartLogin() const {
    const TStatusType status = Inject1->Status();
    return FrmConsole.isNull() && (status == Inject_Destroy || status == Server_Disconnected);
}

void TZAvozizMonitorEngine::RaiseLoginLost() {
    if (OnLoginLost)
        OnLoginLost();
}

void TZAvozizMonitorEngine::NewCheckIsValidNumber(const QString& PNumberPhone) {
    Inject1->NewCheckIsValidNumber(PNumberPhone);
}

void TZAvozizMonitorEngine::Send(const QString& PNumberPhone, const QString& PMessage,
                                 const QString& PEtapa) {
    Inject1->Send(PNumberPhone, PMessage, PEtapa);
}

void TZAvozizMonitorEngine::CheckSentMessage(const QString& PNumberPhone, const QString& PMessage,
                                             qint64 PSince) {
    Inject1->CheckSentMessage(PNumberPhone, PMessage, PSince);
}

void TZAvozizMonitorEngine::deleteConversation(const QString& PNumberPhone) {
    Inject1->deleteConversation(PNumberPhone);
}

// Without a console the settings are only stored: the proxy takes effect at the next start
// anyway, and the next console's page starts with the header.
bool TZAvozizMonitorEngine::ConfigureNetWork() {
    // FrmConsole is read once into a raw pointer, so the test and the call use the same object.
    if (TFrmConsole* console = FrmConsole)
        return console->ConfigureNetWork();
    const std::optional<TBrowserNetworkSettings> edited = AskNetworkSettings(StoredNetworkSettings());
    // A cancelled dialog (no value) counts as success; only a failed store returns false.
    return !edited || StoreNetworkSettings(*edited);
}

// EAbort from the engine means the shutdown was given up and is reported as false; any other
// exception reaches the caller.
bool TZAvozizMonitorEngine::ShutDown(bool PWarning) {
    try {
        Inject1->ShutDown(PWarning);
    } catch (const EAbort&) {
        return false;
    }
    return true;
}
