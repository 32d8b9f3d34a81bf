#pragma once

#include "console/classes.h"
#include "console/command_scripts.h"
#include "console/console_owner.h"
#include "console/console_protocol.h"
#include "console/qrcode.h"
#include "provisioning/browser.h"
#include "provisioning/inject_js.h"
#include "support/constant.h"

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QTimer;
class TFrmQRCode;

namespace Ui {
class FrmConsole;
}

// Events the engine and the console post to the console window.
// Runs RequestCloseInject: the orderly close of the browser and then of the window.
inline constexpr QEvent::Type FrmConsole_Browser_Direto = QEvent::Type(0x8101);
// Runs BrowserDestroyMsg: frees the browser's host widget once the browser asked to close.
inline constexpr QEvent::Type FrmConsole_Browser_Destroy = QEvent::Type(0x8A06);

// The normally hidden window that hosts the engine's one embedded browser: it loads the chat
// page, decides when the page is logged in, injects the script, runs command scripts in the
// page and tears the browser down again. It reads its engine only through TConsoleOwner.
class TFrmConsole final : public QWidget,
                          public TCommandConsole,
                          public TQrCodeConsole,
                          public TConsoleProtocolHost {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrmConsole)

public:
    // browser: the component to host; empty means NewBrowserComponent().
    explicit TFrmConsole(std::unique_ptr<TBrowser> browser = {});
    ~TFrmConsole() override;

    TConsoleOwner* OwnerForm() const override { return FOwner; }
    // Raises EZAvozizError (Txt_Console_RuntimeMissing) when a new owner is given while the
    // runtime object is missing or the owner's script is not ready; the owner is set anyway.
    void SetOwner(TConsoleOwner* Value);

    bool Conectado() const override { return FConectado; }
    bool MonitorLowBattry() const { return FMonitorLowBattry; }
    void SetMonitorLowBattry(bool value) { FMonitorLowBattry = value; }
    TNotificationCenter OnNotificationCenter() const { return FOnNotificationCenter; }
    void SetOnNotificationCenter(TNotificationCenter value) { FOnNotificationCenter = std::move(value); }
    TOnErroInternal OnErrorInternal() const { return FOnErrorInternal; }
    void SetOnErrorInternal(TOnErroInternal value) { FOnErrorInternal = std::move(value); }

    // The last chat list received; the console owns it.
    TChatList* ChatList() const { return FChatList.get(); }
    void SetChatList(std::unique_ptr<TChatList> value) override { FChatList = std::move(value); }
    void ClearGettingChats() override { FgettingChats = false; }
    bool& RequestFlag(TRequestFlag flag) override;
    TFormQrCodeType FormType() const { return FFormType; }
    TFrmQRCode* QrCodeForm() const { return FrmQRCode; }
    TBrowser* Browser() const { return Chromium1.get(); }

    // Creates the browser (bounded by 15 s) and starts loading the chat page. Raises
    // EZAvozizError (Txt_Console_BrowserCreateError) when the browser cannot be created.
    void Connect();
    void DisConnect() override;
    void StopWebBrowser() override;
    void ReloaderWeb();
    void SetZoom(int Pvalue);
    void StartMonitor(int Seconds);
    void StopMonitor();
    // Runs the script in the page's main frame, now or from the event loop. Raises
    // EZAvozizError (Txt_Console_NotConnected) while not connected; a script given before the
    // browser exists is dropped.
    void ExecuteJS(const QString& PScript, bool PDirect, const QString& Purl = QStringLiteral("about:blank"),
                   int pStartline = 0) override;
    // Runs the script at once without any check.
    void ExecuteJSDir(const QString& PScript, const QString& Purl = QStringLiteral("about:blank"),
                      int pStartline = 0);
    // Edits the browser's proxy (in force from the next start) and custom header (at once);
    // false when applying or storing failed.
    bool ConfigureNetWork();
    void ReleaseConnection();
    void SendNotificationCenterDirect(TTypeHeader PValor, TJsonRecord* PSender = nullptr) override;
    // The protocol's view of the notification callback.
    void Notify(TTypeHeader PValor, TJsonRecord* PSender) override;
    bool HasNotificationCenter() const override { return bool(FOnNotificationCenter); }
    void CallBack(TTypeHeader PTypeHeader, const QString& PValue, TJsonRecord* PReturnClass) override;
    // Detaches the console from the browser's page callbacks (console lines, title changes,
    // links, downloads).
    void ResetEvents() override;
    // Stops the connect and supervision timers (the page reported the login lost).
    void StopTimers() override;
    // Whether one of the browser's callbacks (a console line, a title change, a link) is on the
    // stack: the browser must not be destroyed under it.
    bool InBrowserCallback() const { return FBrowserCallbackDepth > 0; }
    // The orderly close: browser first, then the window; bounded, see the source.
    void RequestCloseInject();
    void BrowserDestroyMsg();

    // QR-code login.
    void ShowConsoleWindow() override { show(); }
    void StartQrCode(TFormQrCodeType PQrCodeType, bool PViewForm);
    void StopQrCode(TFormQrCodeType PQrCodeType);
    void ProcessQrCode(TClassPadrao* pClass) override;
    void HideQrCodeForm() override;
    void OnTimerGetQrCode();
    void Int_FrmQRCodeClose();

    // Command scripts.
    void Send(const QString& vNum, const QString& vText);
    void SendBase64(const QString& vBase64, const QString& vNum, const QString& vFileName,
                    const QString& vText);
    void SendButtons(const QString& phoneNumber, const QString& titleText, const QString& buttons,
                     const QString& footerText, const QString& etapa);
    void SendButtonList(const QString& phoneNumber, const QString& titleText1, const QString& titleText2,
                        const QString& titleButton, const QString& options, const QString& etapa);
    void SendContact(const QString& vNumDest, const QString& vNum, const QString& vNameContact);
    void SendLinkPreview(const QString& vNum, const QString& vLinkPreview, const QString& vText);
    void SendLocation(const QString& vNum, const QString& vLat, const QString& vLng, const QString& vName,
                      const QString& vAddress);
    void SendPool(const QString& vGroupID, const QString& vTitle, const QString& vSurvey);
    void GetAllContacts(bool PIgnorarLeitura1);
    void GetAllGroups(bool PIgnorarLeitura1);
    void GetAllChats();
    void GetUnreadMessages();
    void GetBatteryLevel();
    void GetMyNumber();
    void GetProfilePicThumbURL(const QString& AProfilePicThumbURL);
    void ReadMessages(const QString& vID);
    void DeleteMessages(const QString& vID);
    void ReadMessagesAndDelete(const QString& vID);
    void CheckIsValidNumber(const QString& vNumber);
    void NewCheckIsValidNumber(const QString& vNumber);
    void CheckSentMessage(const QString& vNum, const QString& vText, qint64 vSince);
    void CheckDelivered();
    void CheckIsConnected();
    void ISLoggedin();
    void GroupAddParticipant(const QString& vIDGroup, const QString& vNumber);
    void GroupRemoveParticipant(const QString& vIDGroup, const QString& vNumber);
    void GroupPromoteParticipant(const QString& vIDGroup, const QString& vNumber);
    void GroupDemoteParticipant(const QString& vIDGroup, const QString& vNumber);
    void GroupLeave(const QString& vIDGroup);
    void GroupDelete(const QString& vIDGroup);
    void GroupJoinViaLink(const QString& vLinkGroup);
    void CreateGroup(const QString& vGroupName, const QString& PParticipantNumber);
    void listGroupAdmins(const QString& vIDGroup);
    void listGroupContacts(const QString& vIDGroup);
    void getGroupInviteLink(const QString& vIDGroup);
    void revokeGroupInviteLink(const QString& vIDGroup);
    void setNewName(const QString& newName);
    void setNewStatus(const QString& newStatus);
    void getStatus(const QString& vTelefone);
    void CleanChat(const QString& vTelefone);
    void fGetMe();
    void Logout();
    void consoleClear();
    void ProcessPhoneBook(const QString& PCommand);

    // Timer ticks.
    void OnTimerConnect();
    void OnTimerMonitoring();

    // The memory hint of the status bar: four lines separated by a carriage return.
    QString MemoryHint() const;

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void AttachBrowserCallbacks();
    void Form_Start();
    void Form_Normal();
    bool BatteryDue();
    void Run(const TCommandScript& script);
    void ReportError(const QString& where, const std::exception& error);
    // Wraps a browser callback so that InBrowserCallback() holds while it runs.
    template <class TCallback> auto Guarded(TCallback callback);

    void Chromium1AfterCreated();
    void Chromium1TitleChange();
    void Chromium1ConsoleMessage(const QString& message);
    TCefCloseBrowserAction Chromium1Close();
    void Chromium1BeforeClose();
    void CEFSentinel1Close();
    bool Chromium1BeforePopup(const QString& targetUrl, TWindowOpenDisposition disposition);
    bool Chromium1OpenUrlFromTab(const QString& targetUrl, TWindowOpenDisposition disposition);

    std::unique_ptr<Ui::FrmConsole> ui;
    std::unique_ptr<TBrowser> Chromium1;

    int LPaginaId = 0;
    int Fzoom = 1;
    bool FCanClose = false;
    bool FConectado = false;
    QTimer* FTimerConnect = nullptr;
    QTimer* FTimerMonitoring = nullptr;
    TNotificationCenter FOnNotificationCenter;
    int FCountBattery = 0;
    int FCountBatteryMax = 0;
    TFrmQRCode* FrmQRCode = nullptr;
    TFormQrCodeType FFormType = Ft_Desktop;
    std::unique_ptr<TQrCodeLogin> FQrCodeLogin;
    TTypeHeader FHeaderAtual = Th_None;
    std::unique_ptr<TChatList> FChatList;
    bool FMonitorLowBattry = false;
    bool FgettingContact = false;
    bool FgettingChats = false;
    TOnErroInternal FOnErrorInternal;
    TConsoleOwner* FOwner = nullptr;
    int FBrowserCallbackDepth = 0;
};

// The one console window, or nothing; cleared by itself when the window is freed.
extern QPointer<TFrmConsole> FrmConsole;
