/*
 * Drives QR-code login for the console. StartQrCode picks the mode: HTTP hides the window and asks
 * the page for the web code at once, while the other modes notify and show or poll through the
 * window. The window's timer calls OnTimerGetQrCode, which asks the page again each tick, and the
 * page's answer reaches ProcessQrCode, which shows the new image and raises the owner's event.
 * FFormType is a reference to the console's own field, so both see each mode change.
 */
#include "console/qrcode.h"

#include "console/classes.h"
#include "console/console_owner.h"
#include "console/frm_qrcode.h"
#include "support/diversos.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QLabel>
#include <QPixmap>

TQrCodeLogin::TQrCodeLogin(TQrCodeConsole& console, TFrmQRCode& form, TFormQrCodeType& FFormType)
    : FConsole(console)
    , FrmQRCode(form)
    , FFormType(FFormType) {}

void TQrCodeLogin::StartQrCode(TFormQrCodeType PQrCodeType, bool PViewForm) {
    // Stored before any check, so a failed Ft_None start still leaves the mode changed.
    FFormType = PQrCodeType;
    if (PQrCodeType == Ft_Http) {
        FrmQRCode.hide();
        FConsole.SendNotificationCenterDirect(Th_ConnectingFt_HTTP, nullptr);
        QRCodeWeb_Start();
        if (PViewForm)
            FConsole.ShowConsoleWindow();
        return;
    }
    SleepNoFreeze(30);
    if (PQrCodeType == Ft_None) {
        const TConsoleOwner* owner = FConsole.OwnerForm();
        // Ft_None shows no window, so the owner's QR event is the only way a code is delivered;
        // without it the start raises.
        if (owner == nullptr || !owner->HasOnGetQrCode())
            throw EZAvozizError(Txt(Txt_QrCode_NoHandler));
    }
    FConsole.SendNotificationCenterDirect(Th_ConnectingFt_Desktop, nullptr);
    // A visible window keeps its polling, since ShowForm would reset its polling flag and
    // interval.
    if (!FrmQRCode.isVisible())
        FrmQRCode.ShowForm(PQrCodeType);
}

void TQrCodeLogin::StopQrCode(TFormQrCodeType PQrCodeType) {
    FrmQRCode.hide();
    // Only HTTP mode disconnects; other modes just hide the window.
    if (PQrCodeType == Ft_Http)
        FConsole.DisConnect();
}

void TQrCodeLogin::ProcessQrCode(TClassPadrao* pClass) {
    auto* qrCode = dynamic_cast<TQrCodeClass*>(pClass);
    if (qrCode == nullptr)
        return;
    if (qrCode->Tags() & (TQR_Http | TQR_Img)) {
        FrmQRCode.hide();
        return;
    }
    try {
        TResultQRCodeClass* result = qrCode->Result();
        // When the result reports no image change, nothing is redrawn and no event is raised.
        if (result == nullptr || !result->AImageDif())
            return;
        result->SetInjectWorking(true);
        FrmQRCode.Timg_QrCode()->setPixmap(QPixmap::fromImage(result->AQrCodeImage()));
        FrmQRCode.SetView(FrmQRCode.Timg_QrCode());
        // The QR window belongs to the console, which is the event's sender.
        if (TConsoleOwner* owner = FConsole.OwnerForm())
            owner->DoGetQrCode(FrmQRCode.parent(), result);
    } catch (const std::exception& error) {
        LogAdd(QString::fromStdString(error.what()), u"ERROR TQrCodeClass"_qs);
    } catch (...) {
        LogAdd(u"unknown error"_qs, u"ERROR TQrCodeClass"_qs);
    }
}

void TQrCodeLogin::OnTimerGetQrCode() {
    // Stopped for the request and restarted in every case, since the catch swallows any error.
    FrmQRCode.StopTimer();
    try {
        if (FFormType == Ft_Http)
            QRCodeWeb_Start();
        else
            QRCodeForm_Start();
    } catch (...) {
        // Not connected yet, or the page went away: the next tick tries again.
    }
    FrmQRCode.StartTimer();
}

void TQrCodeLogin::Int_FrmQRCodeClose() {
    // Cancelling the window stops the browser only in desktop mode.
    if (FFormType == Ft_Desktop)
        FConsole.StopWebBrowser();
}

void TQrCodeLogin::QRCodeForm_Start() {
    // Not direct, so it goes through ExecuteJS's connection check, which the timer's catch
    // absorbs.
    FConsole.ExecuteJS(QString::fromLatin1(QRCodeForm_Script), false, u"about:blank"_qs, 0);
}

void TQrCodeLogin::QRCodeWeb_Start() {
    FConsole.ExecuteJS(QString::fromLatin1(QRCodeWeb_Script), false, u"about:blank"_qs, 0);
}
