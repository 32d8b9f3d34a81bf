#pragma once

#include "support/constant.h"

#include <QString>

class TClassPadrao;
class TJsonRecord;
class TConsoleOwner;
class TFrmQRCode;

// QR-code login on the console side: the polling scripts and the console's QR operations. The
// QR records (console/classes.h) decode the code image and remember the last code.

// Both read the page's first canvas as a PNG data address and write it as a console line;
// without a canvas they log a plain text, which is no console message.
inline constexpr char QRCodeForm_Script[] =
    R"js(try {let AQrCode = document.getElementsByTagName("canvas")[0].toDataURL("image/png");console.log(JSON.stringify({"name":"getQrCode","result":{AQrCode}}));}catch(e){console.log("Carregando qrcode web")})js";
inline constexpr char QRCodeWeb_Script[] =
    R"js(try {let AQrCode = document.getElementsByTagName("canvas")[0].toDataURL("image/png");console.log(JSON.stringify({"name":"getQrCodeWEB","result":{AQrCode}}));}catch(e){console.log("carregando qrcode...")})js";

// The poll timer: its interval at creation and after each ShowForm, then the polling period.
inline constexpr int QrCodeTimerInterval = 300;
inline constexpr int QrCodePollInterval = 2000;

// What QR-code login needs of the console.
class TQrCodeConsole {
public:
    virtual ~TQrCodeConsole() = default;
    virtual void ExecuteJS(const QString& PScript, bool PDirect, const QString& Purl, int pStartline) = 0;
    virtual void SendNotificationCenterDirect(TTypeHeader PValor, TJsonRecord* PSender) = 0;
    virtual void DisConnect() = 0;
    virtual void StopWebBrowser() = 0;
    // Shows the console window itself (the page with its code).
    virtual void ShowConsoleWindow() = 0;
    virtual TConsoleOwner* OwnerForm() const = 0;
};

// The console's QR operations, over its QR window and its FFormType (the QR mode of the
// current login, a field of the console that StartQrCode sets). The console keeps one and
// delegates to it.
class TQrCodeLogin final {
public:
    TQrCodeLogin(TQrCodeConsole& console, TFrmQRCode& form, TFormQrCodeType& FFormType);
    TQrCodeLogin(const TQrCodeLogin&) = delete;
    TQrCodeLogin& operator=(const TQrCodeLogin&) = delete;

    // Ft_Http: the page shows the code (captured once); the others poll it through the QR
    // window. Ft_None without the engine's OnGetQrCode raises EZAvozizError.
    void StartQrCode(TFormQrCodeType PQrCodeType, bool PViewForm);
    void StopQrCode(TFormQrCodeType PQrCodeType);
    // A decoded QR console line: a new code goes to the window and to OnGetQrCode; a line
    // tagged as an address or picture only hides the window. Errors are logged and dropped.
    void ProcessQrCode(TClassPadrao* pClass);
    // The poll timer's tick.
    void OnTimerGetQrCode();
    // The QR window's cancel: stops the page when polling through the window.
    void Int_FrmQRCodeClose();

private:
    void QRCodeForm_Start();
    void QRCodeWeb_Start();

    TQrCodeConsole& FConsole;
    TFrmQRCode& FrmQRCode;
    TFormQrCodeType& FFormType;
};
