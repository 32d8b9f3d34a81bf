#include "app/zavoziz_monitor_engine.h"

#include "console/classes.h"
#include "engine/adjust_number.h"
#include "engine/config.h"
#include "engine/zavoziz.h"
#include "provisioning/inject_js.h"

TZAvozizMonitorEngine::TZAvozizMonitorEngine()
    : Inject1(std::make_unique<ZAvoziz>()) {
    Inject1->InjectJS().SetAutoUpdateTimeOut(10);
    Inject1->Config().SetAutoDelay(1000);
    Inject1->Config().SetReceiveAttachmentAuto(false);
    Inject1->Config().SetSyncContacts(false);
    Inject1->AjustNumber().SetLengthPhone(8);
    Inject1->AjustNumber().SetDDIDefault(55);
    Inject1->SetQrCodeStyle(Ft_Http);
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
    Inject1->Loaded();
}

TZAvozizMonitorEngine::~TZAvozizMonitorEngine() = default;

bool TZAvozizMonitorEngine::FormQrCodeShowing() const { return Inject1->FormQrCodeShowing(); }
bool TZAvozizMonitorEngine::TestConnect() { return Inject1->TestConnect(); }
bool TZAvozizMonitorEngine::Auth(bool PRaise) { return Inject1->Auth(PRaise); }
void TZAvozizMonitorEngine::SetFormQrCodeType(TFormQrCodeType value) { Inject1->SetQrCodeStyle(value); }
void TZAvozizMonitorEngine::FormQrCodeStart(bool PViewForm) { Inject1->FormQrCodeStart(PViewForm); }

void TZAvozizMonitorEngine::NewCheckIsValidNumber(const QString& PNumberPhone) {
    Inject1->NewCheckIsValidNumber(PNumberPhone);
}

void TZAvozizMonitorEngine::Send(const QString& PNumberPhone, const QString& PMessage, const QString& PEtapa) {
    Inject1->Send(PNumberPhone, PMessage, PEtapa);
}

void TZAvozizMonitorEngine::deleteConversation(const QString& PNumberPhone) {
    Inject1->deleteConversation(PNumberPhone);
}

bool TZAvozizMonitorEngine::ShutDown(bool PWarning) {
    try {
        Inject1->ShutDown(PWarning);
    } catch (const EAbort&) {
        return false;
    }
    return true;
}
