#pragma once

#include "console/classes.h"
#include "console/console_owner.h"
#include "support/constant.h"
#include "support/languages.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QTimer;
class TFrmConsole;
class ZAvozizAdjusteNumber;
class ZAvozizConfig;
class ZAvozizJS;

// A question the user answered No: the call ends here, and the application's error handling
// lets it pass without a message.
class EAbort final : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};

// Event types of the engine. Sender is the engine unless said otherwise.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TOnErroAndWarning =
    std::function<void(QObject* Sender, const QString& PError, const QString& PInfoAdc)>;
using TOnGetQrCode = std::function<void(QObject* Sender, TResultQRCodeClass* QrCode)>;
using TOnIsConnected = std::function<void(QObject* Sender, bool Connected)>;
using TOnGetCheckIsValidNumber = std::function<void(QObject* Sender, const QString& Number, bool IsValid)>;
using TOnGetProfilePicThumb = std::function<void(QObject* Sender, const QString& Base64)>;
template <class TRecord> using TOnRecord = std::function<void(TRecord* record)>;

// The catalogue text of a status, in the current language.
QString StatusToStr(TStatusType PStatus);

// The messaging engine: every operation becomes a command script run in the chat page by the
// one browser console, every answer of the page comes back as one of the events below. Events
// are optional: an unassigned one is not raised. Records handed to events belong to the sender
// and live only for the call.
class ZAvoziz final : public QObject, public TConsoleOwner {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZAvoziz)

public:
    static constexpr const char* ZAvozizVersion = "4.0.3.4";
    // Disconnect's fallback runs once this long after the close request; the wait is given up
    // (and logged) at the bound.
    static constexpr int DisconnectFallbackMs = 6000;
    static constexpr int DisconnectBoundMs = 12000;
    static constexpr int DestroyConsoleMs = 4000;

    // Raises EZAvozizError (CR LF + Txt_Engine_RuntimeNotStarted) when the browser runtime was
    // not configured first (GlobalCEFApp without its settings file).
    explicit ZAvoziz(QObject* AOwner = nullptr);
    ~ZAvoziz() override;

    // After the stored settings were applied: starts login without showing it when
    // Config.AutoStart is set.
    void Loaded();

    // Sub-objects. Assigning copies the given object's settings into the engine's own.
    QString Version() const { return QString::fromLatin1(ZAvozizVersion); }
    ZAvozizJS& InjectJS() const { return *FInjectJS; }
    void SezAvozizJS(const ZAvozizJS& Value);
    ZAvozizConfig& Config() const { return *FConfig; }
    void SezAvozizConfig(const ZAvozizConfig& Value);
    ZAvozizAdjusteNumber& AjustNumber() const { return *FAjustNumber; }
    void SetdjustNumber(const ZAvozizAdjusteNumber& Value);

    TFormQrCodeType FormQrCodeType() const { return FFormQrCodeType; }
    // Raises EZAvozizError (Txt_Engine_AfterInit) while initialized, unless unchanged.
    void SetQrCodeStyle(TFormQrCodeType Value);
    TLanguageInject LanguageInject() const { return FLanguageInject; }
    void SetLanguageInject(TLanguageInject Value);

    // Run-time state.
    TStatusType Status() const override { return Fstatus; }
    bool Authenticated() const { return TestConnect(); }
    QString MyNumber() const { return FMyNumber; }
    QString IsDelivered() const { return FIsDelivered; }
    int BatteryLevel() const { return FGetBatteryLevel; }
    // Whether the login view is on screen; writing shows it (whatever the value).
    bool FormQrCodeShowing() const { return GetAppShowing(); }
    void SetFormQrCodeShowing(bool Value) { SetAppShowing(Value); }

    // Login and lifecycle.
    void FormQrCodeStart(bool PViewForm);
    void FormQrCodeStop();
    void FormQrCodeReloader();
    bool TestConnect() const { return Fstatus == Inject_Initialized; }
    // As TestConnect; with PRaise, EZAvozizError (Txt_Status_Disconnected) instead of false.
    bool Auth(bool PRaise);
    // Closes the browser and waits (processing events) until the console reports its
    // destruction. EZAvozizError (Txt_Engine_Closing) while a disconnect is under way. Called
    // from inside a browser callback (an event handler of a console line) it cannot wait: the
    // disconnect runs once the callback has returned.
    void Disconnect();
    // PWarning: asks first and throws EAbort on No. Then disconnects behind a wait window,
    // releases the browser runtime and quits the application. A request while a shutdown runs
    // joins it and returns at once; one while a disconnect is under way (or from inside a
    // browser callback) returns at once too and shuts down once that has ended.
    void ShutDown(bool PWarning);
    QString StatusToStr() const { return ::StatusToStr(Fstatus); }
    void Logtout();
    void ConsoleClear();

    // Messages and chats.
    void Send(const QString& PNumberPhone, const QString& PMessage, const QString& PEtapa = QString());
    void SendFile(const QString& PNumberPhone, const QString& PFileName, const QString& PMessage = QString());
    void SendBase64(const QString& vBase64, const QString& vNum, const QString& vFileName,
                    const QString& vMess);
    void SendLinkPreview(const QString& PNumberPhone, const QString& PVideoLink, const QString& PMessage);
    void SendLocation(const QString& PNumberPhone, const QString& PLat, const QString& PLng,
                      const QString& PName, const QString& PAddress);
    void SendContact(const QString& PPhoneDestiny, const QString& PPhoneContact,
                     const QString& PNameContact = QString());
    void SendButtons(const QString& phoneNumber, const QString& titleText, const QString& buttons,
                     const QString& footerText, const QString& etapa = QString());
    void SendButtonList(const QString& phoneNumber, const QString& titleText1, const QString& titleText2,
                        const QString& titleButton, const QString& options, const QString& etapa = QString());
    void sendPool(const QString& PGroupID, const QString& PTitle, const QString& PSurvey);
    void ReadMessages(const QString& vID);
    void deleteConversation(const QString& PNumberPhone);
    void CleanALLChat(const QString& PNumber);
    void GetUnReadMessages();
    void GetAllChats();
    // The chat at that index of the console's last chat list; null without console, list or
    // such an index.
    TChatClass* GetChat(int Pindex) const;
    TContactClass* GetContact(int Pindex) const;
    void CheckDelivered();

    // Contacts, numbers and account.
    void CheckIsValidNumber(const QString& PNumberPhone);
    void NewCheckIsValidNumber(const QString& PNumberPhone);
    // Asks the page whether a message with this text went to the chat since PSince (unix
    // seconds); answered by OnSentMessageCheck. The text is compared as Send would send it.
    void CheckSentMessage(const QString& PNumberPhone, const QString& PMessage, qint64 PSince);
    void CheckIsConnected();
    void GetBatteryStatus();
    void GetAllContacts();
    void getProfilePicThumb(const QString& AProfilePicThumbURL);
    void GetStatusContact(const QString& PNumber);
    void GetMe();
    void SetProfileName(const QString& vName);
    void SetStatus(const QString& vStatus);

    // Groups.
    void createGroup(const QString& PGroupName, const QString& PParticipantNumber);
    void GroupAddParticipant(const QString& PIDGroup, const QString& PNumber);
    void GroupRemoveParticipant(const QString& PIDGroup, const QString& PNumber);
    void GroupPromoteParticipant(const QString& PIDGroup, const QString& PNumber);
    void GroupDemoteParticipant(const QString& PIDGroup, const QString& PNumber);
    void GroupDelete(const QString& PIDGroup);
    void GroupLeave(const QString& PIDGroup);
    void GroupJoinViaLink(const QString& PLinkGroup);
    void GroupRemoveInviteLink(const QString& PIDGroup);
    void GetGroupInviteLink(const QString& PIDGroup);
    void listGroupContacts(const QString& PIDGroup);
    void GetAllGroups();

    // The notification handler installed on the console and the settings.
    void Int_OnNotificationCenter(TTypeHeader PTypeHeader, const QString& PValue, TJsonRecord* PReturnClass);
    // The empty QR result handed to OnGetQrCode when the code is gone.
    void LimparQrCodeInterno();

    // Events.
    TOnRecord<TRetornoAllContacts> OnGetAllContactList;
    TOnRecord<TRetornoAllGroups> OnGetAllGroupList;
    TOnRecord<TRetornoAllGroupAdmins> OnGetAllGroupAdmins;
    TNotifyEvent OnAfterInjectJS;
    TNotifyEvent OnAfterInitialize;
    TOnGetQrCode OnGetQrCode;
    TOnRecord<TChatList> OnGetChatList;
    TOnRecord<TChatList> OnGetUnReadMessages;
    TOnRecord<TChatList> OnGetUnReadMessagesFromMe;
    TOnRecord<TClassAllGroupContacts> OnGetAllGroupContacts;
    TNotifyEvent OnGetStatus;
    TNotifyEvent OnGetBatteryLevel;
    TOnIsConnected OnIsConnected;
    TOnGetCheckIsValidNumber OnGetCheckIsValidNumber;
    TOnGetProfilePicThumb OnGetProfilePicThumb;
    TNotifyEvent OnGetMyNumber;
    TNotifyEvent OnGetIsDelivered;
    TNotifyEvent OnUpdateJS;
    TNotifyEvent OnConnected;
    TNotifyEvent OnDisconnected;
    TNotifyEvent OnDisconnectedBrute;
    TOnErroAndWarning OnErroAndWarning;
    TOnRecord<TResponseStatusMessage> OnGetStatusMessage;
    std::function<void(const QString& Invite)> OnGetInviteGroup;
    TOnRecord<TGetMeClass> OnGetMe;
    TOnRecord<TReturnCheckNumber> OnNewGetNumber;
    TOnRecord<TReturnIncomingCall> OnGetIncomingCall;
    // The page's answer to each Send: the service took the message (with its id) or refused it.
    TOnRecord<TResponseSendConfirmation> OnSendConfirmation;
    TOnRecord<TResponseSentMessageCheck> OnSentMessageCheck;
    // Also tells the console whether to poll the battery.
    const TNotifyEvent& OnLowBattery() const { return FOnLowBattery; }
    void SetOnLowBattery(TNotifyEvent Value);

    // TConsoleOwner: what the console reads of its engine.
    QString InjectScriptText() const override;
    bool InjectScriptReady() const override;
    int SecondsMonitor() const override;
    int Zoom() const override;
    void DoAfterInjectJS() override;
    bool HasOnGetQrCode() const override { return bool(OnGetQrCode); }
    void DoGetQrCode(QObject* sender, TResultQRCodeClass* qrCode) override;
    void DoGetAllContactList(TRetornoAllContacts* contacts) override;
    void DoGetInviteGroup(const QString& link) override;

private:
    using TConsoleCalls = std::function<void(TFrmConsole& console)>;
    // A required text and what is reported when it is blank.
    using TRequiredText = std::pair<QString, QString>;

    bool ConsolePronto();
    void SetAuth(bool Value);
    void Int_OnErroInterno(QObject* Sender, const QString& PError, const QString& PInfoAdc);
    void OnDestroyConsole();
    bool GetAppShowing() const;
    void SetAppShowing(bool Value);
    bool Terminating() const;
    void ChangeStatus(TStatusType Value);
    void ReportStatus();
    void DisconnectFallback(TFrmConsole* console);
    void GiveUpConsole();
    void DisconnectLater();
    bool FreeToClose() const;
    void WhenFreeToClose(std::function<void()> action);
    void RunShutDown();
    void AttachConsole(TFrmConsole& console);

    // The worker pattern: the checks run here, in the caller; the console calls later.
    bool MayPost() const;
    std::optional<QString> CheckedNumber(const QString& PNumber, const QString& PErrorPrefix = QString());
    bool CheckTexts(std::initializer_list<TRequiredText> required);
    // Runs the calls on the console after a random pause below AutoDelay (when pausing), in
    // the order the pauses end; no console by then, nothing; their errors are swallowed.
    void PostCommand(bool PPause, TConsoleCalls PCalls);
    // A direct operation: the console's method at once; its errors reach the caller.
    TFrmConsole* DirectConsole(bool PCheckTerminating) const;
    void PostGroupParticipantCommand(const QString& PIDGroup, const QString& PNumber,
                                     void (TFrmConsole::*PMethod)(const QString&, const QString&));
    void PostGroupIdCommand(const QString& PIDGroup, void (TFrmConsole::*PMethod)(const QString&));

    void RaiseChatList(TTypeHeader PTypeHeader, TJsonRecord* PReturnClass);
    void RaiseBattery(const QString& PValue);
    void RaiseScriptError(const TResponseScriptError* PError);

    std::unique_ptr<TTranslatorInject> FTranslatorInject;
    QTimer* FDestroyTmr = nullptr;
    ZAvozizConfig* FConfig = nullptr;
    ZAvozizAdjusteNumber* FAjustNumber = nullptr;
    ZAvozizJS* FInjectJS = nullptr;
    // A console given up on and not yet freed: it must go before the browser runtime does.
    QPointer<TFrmConsole> FCutOffConsole;

    TStatusType Fstatus = Server_Disconnected;
    bool FDestruido = false;
    bool FTerminated = false;
    bool FDisconnecting = false;
    bool FShuttingDown = false;
    TFormQrCodeType FFormQrCodeType = Ft_Http;
    TLanguageInject FLanguageInject = TL_Portugues_BR;
    int FGetBatteryLevel = -1;
    QString FMyNumber;
    QString FIsDelivered;
    TNotifyEvent FOnLowBattery;
};
