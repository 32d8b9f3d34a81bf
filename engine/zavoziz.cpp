/*
 * Drives one browser console (TFrmConsole) that hosts the chat page. It creates and attaches the
 * console on login, turns public calls into commands for it, and turns the console's notifications
 * back into status changes and user events. Every path reads the shared FrmConsole pointer, which
 * reads as null once the console is gone, and Fstatus, which follows the states the page reports.
 * Sending calls adjust the number with FAjustNumber, report bad input through OnErroAndWarning and
 * queue a lambda with PostCommand. Disconnect and ShutDown wait through the event loop for the
 * page to report its destruction, and never start inside a browser callback.
 */
#include "engine/zavoziz.h"

#include "console/console.h"
#include "console/frm_qrcode.h"
#include "engine/adjust_number.h"
#include "engine/config.h"
#include "engine/frm_shutdown.h"
#include "provisioning/config_cef.h"
#include "provisioning/inject_js.h"
#include "support/dialogs.h"
#include "support/diversos.h"
#include "support/zavoziz_error.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTimer>

Q_LOGGING_CATEGORY(lcEngine, "mensora.engine")

namespace {

constexpr int kFormQrCodeStartDelayMs = 30;
// Pause between asking for the account's own number and for the contacts when the page reports
// Th_Initializing.
constexpr int kInitializingDelayMs = 40;
constexpr int kDisconnectStepMs = 10;
constexpr int kFallbackPauseMs = 1000;
// How long ShutDown waits for the console window to free itself (and its page) before the
// browser runtime goes.
constexpr int kConsoleGoneBoundMs = 5000;
const auto kSendFilePrefix = QStringLiteral("SendFile: ");

QString ApplicationTitle() {
    return QCoreApplication::applicationName();
}

// Text made only of whitespace counts as blank.
bool Blank(const QString& text) {
    return text.trimmed().isEmpty();
}

// Catalogue texts with one %s.
QString WithName(TTextKey key, const QString& name) {
    // Every "%s" in the catalogue text is replaced, not only the first.
    return Txt(key).replace(QStringLiteral("%s"), name);
}

// Processes events until done() holds; false when boundMs passed first.
bool WaitNoFreeze(const std::function<bool()>& done, int boundMs) {
    // done() is tested before the clock, so a condition that already holds returns true at once
    // without sleeping. Otherwise it polls in 10 ms steps, about 500 of them for a 5000 ms bound.
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() >= boundMs)
            return false;
        SleepNoFreeze(kDisconnectStepMs);
    }
    return true;
}

template <class TRecord> TRecord* As(TJsonRecord* record) {
    // Null for a null record or a record of another type, and event handlers then receive that
    // null.
    return dynamic_cast<TRecord*>(record);
}

template <class... TArgs, class TEvent> void Raise(const TEvent& event, TArgs&&... args) {
    // An unset handler makes raising a no-op.
    if (event)
        event(std::forward<TArgs>(args)...);
}

} // namespace

// ---- Construction and destruction ---------------------------------------------------------

ZAvoziz::ZAvoziz(QObject* AOwner)
    : QObject(AOwner)
    , FTranslatorInject(std::make_unique<TTranslatorInject>())
    , FDestroyTmr(new QTimer(this)) {
    // The timer repeats, but OnDestroyConsole stops it at its first timeout, so each start fires
    // once.
    FDestroyTmr->setSingleShot(false);
    FDestroyTmr->setInterval(DestroyConsoleMs);
    connect(FDestroyTmr, &QTimer::timeout, this, &ZAvoziz::OnDestroyConsole);
    SetLanguageInject(TL_Portugues_BR);

    // Throws before the config, number adjuster and script objects exist; only the translator and
    // the timer have been made by then.
    if (!GlobalCEFApp || !GlobalCEFApp->IniFIle())
        throw EZAvozizError(QStringLiteral("\r\n") + Txt(Txt_Engine_RuntimeNotStarted));

    FConfig = new ZAvozizConfig(this);
    // Config changes take the same route as console notifications, so Th_AlterConfig reaches the
    // console's zoom.
    FConfig->OnNotificationCenter = [this](TTypeHeader header, const QString& value, auto* record) {
        Int_OnNotificationCenter(header, value, record);
    };
    // These replace the config class's own defaults, for example an auto delay of 1000 ms instead
    // of 2500.
    FConfig->SetAutoDelay(1000);
    FConfig->SetSecondsMonitor(3);
    FConfig->SetControlSend(true);
    FConfig->SetLowBattery(30);
    FConfig->SetControlSendTimeSec(8);

    FAjustNumber = new ZAvozizAdjusteNumber(this);

    FInjectJS = new ZAvozizJS(this);
    FInjectJS->OnUpdateJS = [this](QObject*) { Raise(OnUpdateJS, this); };
    FInjectJS->OnErrorInternal = [this](QObject* sender, const QString& error, const QString& info) {
        Int_OnErroInterno(sender, error, info);
    };
    // Commands posted from here on are dropped once the application is on its way out.
    if (QCoreApplication* application = QCoreApplication::instance())
        connect(application, &QCoreApplication::aboutToQuit, this, [this] { FTerminated = true; });
}

ZAvoziz::~ZAvoziz() {
    try {
        // Errors are only logged, because an exception must not leave a destructor.
        FormQrCodeStop();
    } catch (const std::exception& error) {
        qCWarning(lcEngine) << "FormQrCodeStop on destruction failed:" << error.what();
    }
    // The console outlives its engine: it must not call back into a freed one.
    if (TFrmConsole* console = FrmConsole) {
        // The owner is cleared only when it is this engine, so a console attached to another
        // engine keeps its owner.
        console->SetOnNotificationCenter(nullptr);
        console->SetOnErrorInternal(nullptr);
        if (console->OwnerForm() == this)
            console->SetOwner(nullptr);
    }
}

void ZAvoziz::Loaded() {
    // AutoStart is off by default, so nothing starts unless a caller enabled it.
    if (FConfig->AutoStart())
        FormQrCodeStart(false);
}

// ---- Sub-objects and settings -------------------------------------------------------------

void ZAvoziz::SezAvozizJS(const ZAvozizJS& Value) {
    // Only the auto-update settings are copied; the script itself stays.
    FInjectJS->SetAutoUpdate(Value.AutoUpdate());
    FInjectJS->SetAutoUpdateTimeOut(Value.AutoUpdateTimeOut());
}

void ZAvoziz::SezAvozizConfig(const ZAvozizConfig& Value) {
    FConfig->Assign(Value);
}

void ZAvoziz::SetdjustNumber(const ZAvozizAdjusteNumber& Value) {
    // Only the settings are copied; the Last* results of the other adjuster are not.
    FAjustNumber->SetAutoAdjust(Value.AutoAdjust());
    FAjustNumber->SetLengthDDI(Value.LengthDDI());
    FAjustNumber->SetLengthDDD(Value.LengthDDD());
    FAjustNumber->SetLengthPhone(Value.LengthPhone());
    FAjustNumber->SetAllowOneDigitMore(Value.AllowOneDigitMore());
    FAjustNumber->SetDDIDefault(Value.DDIDefault());
}

void ZAvoziz::SetQrCodeStyle(TFormQrCodeType Value) {
    if (Value == FFormQrCodeType)
        return;
    // Once the page is initialized the mode is locked, and the caller gets an error instead.
    if (Fstatus == Inject_Initialized)
        throw EZAvozizError(Txt(Txt_Engine_AfterInit));
    // The new mode holds even when clearing the old code or stopping the page fails.
    const auto apply = [this, Value] {
        FFormQrCodeType = Value;
        Fstatus = Server_Disconnected;
    };
    try {
        LimparQrCodeInterno();
        // Stopping the browser also ends any login view shown in the old mode.
        if (TFrmConsole* console = FrmConsole)
            console->StopWebBrowser();
    } catch (...) {
        apply();
        throw;
    }
    apply();
}

void ZAvoziz::SetLanguageInject(TLanguageInject Value) {
    FLanguageInject = Value;
    FTranslatorInject->SetTranslator(Value);
}

void ZAvoziz::SetOnLowBattery(TNotifyEvent Value) {
    FOnLowBattery = std::move(Value);
    // The console watches the battery only while a handler is set.
    if (TFrmConsole* console = FrmConsole)
        console->SetMonitorLowBattry(bool(FOnLowBattery));
}

// ---- What the console reads ---------------------------------------------------------------

QString ZAvoziz::InjectScriptText() const {
    // The script is kept as lines and handed over as one text joined by newlines.
    return FInjectJS->JSScript().join(QLatin1Char('\n'));
}

bool ZAvoziz::InjectScriptReady() const {
    return FInjectJS->Ready();
}

int ZAvoziz::SecondsMonitor() const {
    return FConfig->SecondsMonitor();
}

int ZAvoziz::Zoom() const {
    return FConfig->Zoom();
}

void ZAvoziz::DoAfterInjectJS() {
    Raise(OnAfterInjectJS, this);
}

void ZAvoziz::DoGetQrCode(QObject* sender, TResultQRCodeClass* qrCode) {
    Raise(OnGetQrCode, sender, qrCode);
}

void ZAvoziz::DoGetAllContactList(TRetornoAllContacts* contacts) {
    Raise(OnGetAllContactList, contacts);
}

void ZAvoziz::DoGetInviteGroup(const QString& link) {
    Raise(OnGetInviteGroup, link);
}

// ---- Console start-up and login state -----------------------------------------------------

void ZAvoziz::AttachConsole(TFrmConsole& console) {
    console.SetOwner(this);
    console.SetOnNotificationCenter([this](TTypeHeader header, const QString& value, auto* record) {
        Int_OnNotificationCenter(header, value, record);
    });
    console.SetMonitorLowBattry(bool(FOnLowBattery));
    console.SetOnErrorInternal([this](QObject* sender, const QString& error, const QString& info) {
        Int_OnErroInterno(sender, error, info);
    });
}

bool ZAvoziz::ConsolePronto() {
    try {
        // After the runtime reports an internal error no new console is made; the answer is only
        // whether one still exists.
        if (GlobalCEFApp && GlobalCEFApp->ErrorInt())
            return !FrmConsole.isNull();
        if (FrmConsole)
            return true;
        // A console is made only when the script is ready to inject; otherwise the caller shows
        // the script-not-loaded message.
        FInjectJS->UpdateNow();
        if (!FInjectJS->Ready())
            return false;
        // Clearing FDestruido lets a later Disconnect act on the new console.
        FDestruido = false;
        // The pending drop was for the previous console; it must not take the new one.
        FDestroyTmr->stop();
        // The console frees itself once its browser has closed.
        FrmConsole = new TFrmConsole();
        AttachConsole(*FrmConsole);
        FrmConsole->Connect();
        // Checked again because the console can be gone by the time Connect returns.
        return !FrmConsole.isNull();
    } catch (const std::exception& error) {
        qCWarning(lcEngine) << "console start-up failed:" << error.what();
        return false;
    }
}

void ZAvoziz::SetAuth(bool Value) {
    // A repeated connected report changes nothing and raises no second OnConnected.
    if (Value && Fstatus == Server_Connected)
        return;
    if (Value) {
        Fstatus = Server_Connected;
        if (TFrmConsole* console = FrmConsole)
            console->QrCodeForm()->StopTimer();
        Raise(OnConnected, this);
    } else if (Fstatus == Server_Connected) {
        Fstatus = Server_Disconnected;
        if (TFrmConsole* console = FrmConsole)
            console->DisConnect();
        Raise(OnDisconnected, this);
    }
    ReportStatus();
}

bool ZAvoziz::Auth(bool PRaise) {
    // PRaise turns a missing connection into an exception instead of a false result.
    const bool connected = TestConnect();
    if (!connected && PRaise)
        throw EZAvozizError(Txt(Txt_Status_Disconnected));
    return connected;
}

// Maps each status to its catalogue text; a value outside the switch gives an empty string.
QString StatusToStr(TStatusType PStatus) {
    switch (PStatus) {
    case Inject_Initialized:
        return Txt(Txt_Status_Initialized);
    case Inject_Initializing:
        return Txt(Txt_Status_Initializing);
    case Inject_Destroying:
        return Txt(Txt_Status_Destroying);
    case Inject_Destroy:
        return Txt(Txt_Status_Destroyed);
    case Server_Disconnected:
        return Txt(Txt_Status_Disconnected);
    case Server_Disconnecting:
        return Txt(Txt_Status_Disconnecting);
    case Server_Connected:
        return Txt(Txt_Status_Connected);
    case Server_ConnectedDown:
        return Txt(Txt_Status_ConnectedDown);
    case Server_Connecting:
        return Txt(Txt_Status_Connecting);
    case Server_ConnectingNoPhone:
        return Txt(Txt_Status_NoPhone);
    case Server_ConnectingReaderCode:
        return Txt(Txt_Status_ReadingCode);
    case Server_TimeOut:
        return Txt(Txt_Status_TimeOut);
    }
    return QString();
}

void ZAvoziz::ChangeStatus(TStatusType Value) {
    // Setting the status here always reports it; places that assign Fstatus directly choose for
    // themselves whether to report.
    Fstatus = Value;
    ReportStatus();
}

void ZAvoziz::ReportStatus() {
    Raise(OnGetStatus, this);
}

bool ZAvoziz::Terminating() const {
    // True after aboutToQuit, after ShutDown, or while Qt itself is closing down.
    return FTerminated || QCoreApplication::closingDown();
}

void ZAvoziz::Int_OnErroInterno(QObject* Sender, const QString& PError, const QString& PInfoAdc) {
    Raise(OnErroAndWarning, Sender, PError, PInfoAdc);
}

// ---- Disconnect and shutdown --------------------------------------------------------------

void ZAvoziz::Disconnect() {
    // While the page reports destroying or disconnecting, a second request is an error, not a
    // wait.
    if (Fstatus == Inject_Destroying || Fstatus == Server_Disconnecting)
        throw EZAvozizError(Txt(Txt_Engine_Closing));
    // FDestruido makes repeated calls do nothing until ConsolePronto makes a new console.
    if (FDestruido)
        return;
    // Asked for by a handler of a console line: the page's callback is on the stack.
    if (!FreeToClose()) {
        DisconnectLater();
        return;
    }
    FDestruido = true;
    // FDisconnecting makes FreeToClose false, so disconnects asked for during the wait are queued.
    // The scope guard clears it even when a step throws.
    FDisconnecting = true;
    const auto done = qScopeGuard([this] { FDisconnecting = false; });
    QElapsedTimer started;
    started.start();

    // A local guarded copy lets the fallback see whether this same console is still alive.
    if (QPointer<TFrmConsole> console = FrmConsole.data()) {
        // Posted rather than called, so the console starts closing its browser from its own event
        // handling.
        QCoreApplication::postEvent(console, new QEvent(FrmConsole_Browser_Direto));
        bool fallbackDone = false;
        do {
            // The page's Th_Destroy arrives through events processed here and sets Inject_Destroy,
            // which ends the loop.
            SleepNoFreeze(kDisconnectStepMs);
            if (Fstatus == Inject_Destroy)
                break;
            // The fallback runs once. Past DisconnectBoundMs, GiveUpConsole sets Inject_Destroy
            // itself, so the loop always ends.
            if (!fallbackDone && started.elapsed() >= DisconnectFallbackMs) {
                fallbackDone = true;
                DisconnectFallback(console);
            } else if (started.elapsed() >= DisconnectBoundMs) {
                GiveUpConsole();
            }
        } while (Fstatus != Inject_Destroy);
    }
    // After DestroyConsoleMs, OnDestroyConsole clears FrmConsole.
    FDestroyTmr->start();
}

// The console has not reported its destruction in time: have the browser's sentinel started
// and its host destroyed directly.
void ZAvoziz::DisconnectFallback(TFrmConsole* console) {
    LogAdd(QStringLiteral("Disconnect: no destruction reported after %1 ms, destroying the browser directly")
               .arg(DisconnectFallbackMs),
           QStringLiteral("ERROR"));
    if (!console)
        return;
    if (TBrowser* browser = console->Browser())
        browser->StartSentinel();
    SleepNoFreeze(kFallbackPauseMs);
    // The destroy event goes out only when the same console is still the current one.
    if (QPointer<TFrmConsole> still = FrmConsole.data(); still && still == console)
        QCoreApplication::postEvent(still, new QEvent(FrmConsole_Browser_Destroy));
}

// The wait is bounded: a console that never reports its destruction is cut off from the engine,
// forgotten at once and freed from the event loop, and counted as destroyed, so a new login
// starts with a fresh console.
void ZAvoziz::GiveUpConsole() {
    LogAdd(
        QStringLiteral("Disconnect: the console did not report its destruction within %1 ms; it is dropped")
            .arg(DisconnectBoundMs),
        QStringLiteral("ERROR"));
    if (TFrmConsole* console = FrmConsole) {
        // Clearing the callbacks first keeps the dropped console from reporting into the engine
        // while it is deleted later.
        console->SetOnNotificationCenter(nullptr);
        console->SetOnErrorInternal(nullptr);
        console->ResetEvents();
        console->SetOwner(nullptr);
        console->hide();
        console->deleteLater();
        // Remembered so that ShutDown can delete it if the event loop has not done so yet.
        FCutOffConsole = console;
        FrmConsole = nullptr;
    }
    // Inject_Destroy is what ends Disconnect's wait loop.
    ChangeStatus(Inject_Destroy);
}

// A disconnect asked for from inside one of the browser's own callbacks (a console line) runs
// once that callback has returned: it destroys the browser.
void ZAvoziz::DisconnectLater() {
    WhenFreeToClose([this] {
        // This runs from a timer, where nothing can catch, so errors are logged instead.
        try {
            Disconnect();
        } catch (const std::exception& error) {
            LogAdd(QString::fromUtf8(error.what()), QStringLiteral("ERROR Disconnect"));
        }
    });
}

// Closing the browser cannot start under one of its own callbacks (that crashes the page), nor
// while a disconnect deeper in the stack waits for it.
bool ZAvoziz::FreeToClose() const {
    const TFrmConsole* console = FrmConsole;
    // False while a disconnect is waiting further down the stack, or while the console is inside a
    // browser callback.
    return !FDisconnecting && !(console && console->InBrowserCallback());
}

// Runs action from the event loop once closing is free (an event loop run inside a browser
// callback, a handler's dialog say, only postpones it).
void ZAvoziz::WhenFreeToClose(std::function<void()> action) {
    // Runs at once from the event loop when free; otherwise it retries every 10 ms, posting a new
    // timer with the same action each time.
    QTimer::singleShot(FreeToClose() ? 0 : kDisconnectStepMs, this, [this, action = std::move(action)] {
        if (FreeToClose())
            action();
        else
            WhenFreeToClose(action);
    });
}

void ZAvoziz::OnDestroyConsole() {
    FDestroyTmr->stop();
    // Drops the engine's hold on the console; the console frees itself.
    FrmConsole = nullptr;
}

void ZAvoziz::ShutDown(bool PWarning) {
    // One shutdown at a time: a request while one runs (the tray's "Finalizar" again, a
    // termination signal) joins it.
    if (FShuttingDown) {
        LogAdd(QStringLiteral("ShutDown: already under way, the request joins it"), QStringLiteral("ENGINE"));
        return;
    }
    // Declining throws EAbort, so the caller's flow stops. The flag is still unset while the
    // question is open.
    if (PWarning && !Dialogs().AskYesNo(ApplicationTitle(), Txt(Txt_Engine_ConfirmClose)))
        throw EAbort();
    // One without question may have run while this one asked.
    if (FShuttingDown)
        return;
    // Set before running, so requests made from inside RunShutDown only join it.
    FShuttingDown = true;
    if (FreeToClose())
        RunShutDown();
    else
        WhenFreeToClose([this] { RunShutDown(); });
}

// Each step waits for the event that ends the previous one, not for a fixed time.
void ZAvoziz::RunShutDown() {
    {
        // The window can be closed only once the page is destroyed. Leaving the block deletes it
        // before the wait for the console below.
        TFrmShutdown window([this] { return Fstatus == Inject_Destroy; });
        window.show();
        try {
            // A failed disconnect is logged and shutdown goes on, because the runtime must still
            // be freed.
            Disconnect();
        } catch (const std::exception& error) {
            LogAdd(QString::fromUtf8(error.what()), QStringLiteral("ERROR ShutDown"));
        }
        // If the page has not reported its destruction, closeEvent refuses; the window still goes
        // at the end of the block.
        window.close();
    }
    // The runtime (the browser profile) must outlive every page: the console frees its page
    // with itself.
    if (!WaitNoFreeze([] { return FrmConsole.isNull(); }, kConsoleGoneBoundMs))
        LogAdd(QStringLiteral("ShutDown: the console was still open after %1 ms").arg(kConsoleGoneBoundMs),
               QStringLiteral("ERROR"));
    // One given up on waits for the event loop to free it, which may only come after this.
    if (FCutOffConsole && !FCutOffConsole->InBrowserCallback())
        delete FCutOffConsole.data();
    // Called only after the console wait above, so the runtime does not go while a page may still
    // be open.
    DestroyGlobalCEFApp();
    FTerminated = true;
    // Quitting is queued, so it takes effect after the current handler returns.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, &QCoreApplication::quit, Qt::QueuedConnection);
}

// ---- Login view and QR code ---------------------------------------------------------------

bool ZAvoziz::GetAppShowing() const {
    const TFrmConsole* console = FrmConsole;
    if (!console)
        return false;
    // What counts as showing depends on the mode: the QR code form on the desktop, the console
    // window itself over HTTP, and nothing for Ft_None.
    switch (FFormQrCodeType) {
    case Ft_Desktop:
        return console->QrCodeForm() && console->QrCodeForm()->isVisible();
    case Ft_Http:
        return console->isVisible();
    case Ft_None:
        return false;
    }
    return false;
}

// Value is ignored; the call always shows the view for the current mode. Without a console,
// Ft_None returns quietly and any other mode throws.
void ZAvoziz::SetAppShowing(bool /*Value*/) {
    TFrmConsole* console = FrmConsole;
    if (console && FFormQrCodeType == Ft_Desktop && console->QrCodeForm()) {
        console->QrCodeForm()->ShowForm(FFormQrCodeType);
        return;
    }
    if (console && (FFormQrCodeType == Ft_Http || Fstatus == Inject_Initialized)) {
        console->show();
        return;
    }
    if (FFormQrCodeType != Ft_None)
        throw EZAvozizError(Txt(Txt_Error_Unspecified));
}

void ZAvoziz::FormQrCodeStart(bool PViewForm) {
    if (Terminating())
        return;
    // Taken before ConsolePronto may create a console, so only a console that already existed has
    // its page reloaded.
    const bool hadConsole = !FrmConsole.isNull();
    if (Fstatus == Inject_Destroying || Fstatus == Server_Disconnecting) {
        Dialogs().ShowMessage(ApplicationTitle(), Txt(Txt_Engine_PreviousSession),
                              TDialogService::Icon::Error);
        return;
    }
    // A disconnected or destroyed session first needs a console; any other state already has one,
    // and the form is then always shown.
    if (Fstatus == Inject_Destroy || Fstatus == Server_Disconnected) {
        if (!ConsolePronto()) {
            Dialogs().ShowMessage(ApplicationTitle(), Txt(Txt_Engine_ScriptNotLoaded),
                                  TDialogService::Icon::Error);
            return;
        }
        if (hadConsole)
            FormQrCodeReloader();
    } else {
        PViewForm = true;
    }
    // A short pause through the event loop before the QR code is started.
    SleepNoFreeze(kFormQrCodeStartDelayMs);
    if (TFrmConsole* console = FrmConsole)
        console->StartQrCode(FFormQrCodeType, PViewForm);
}

void ZAvoziz::FormQrCodeStop() {
    if (TFrmConsole* console = FrmConsole)
        console->StopQrCode(FFormQrCodeType);
}

void ZAvoziz::FormQrCodeReloader() {
    if (TFrmConsole* console = FrmConsole)
        console->ReloaderWeb();
}

void ZAvoziz::LimparQrCodeInterno() {
    if (!OnGetQrCode)
        return;
    // An empty result tells the handler to clear the code it shows.
    TResultQRCodeClass empty(QString::fromLatin1(ConsoleEmptyResult));
    OnGetQrCode(this, &empty);
}

// ---- Posting commands ---------------------------------------------------------------------

bool ZAvoziz::MayPost() const {
    // There must be a console, and the application must not be closing.
    return !Terminating() && FrmConsole;
}

std::optional<QString> ZAvoziz::CheckedNumber(const QString& PNumber, const QString& PErrorPrefix) {
    // FormatIn throws for too few digits, and that error reaches the caller. A number kept
    // unchanged (auto adjust off, or too many digits) has no '@' and is reported here.
    const QString number = FAjustNumber->FormatIn(PNumber);
    if (!number.contains(QLatin1Char('@'))) {
        Int_OnErroInterno(this, PErrorPrefix + Txt(Txt_Number_Invalid), number);
        return std::nullopt;
    }
    return number;
}

bool ZAvoziz::CheckTexts(std::initializer_list<TRequiredText> required) {
    // Stops at the first blank text; the second value of the pair is what the error report shows.
    for (const auto& [text, reported] : required) {
        if (Blank(text)) {
            Int_OnErroInterno(this, Txt(Txt_Message_NoContent), reported);
            return false;
        }
    }
    return true;
}

void ZAvoziz::PostCommand(bool PPause, TConsoleCalls PCalls) {
    // A paused command waits a random 0 to AutoDelay-1 ms; with 1000 that is 0..999 ms.
    const int delay =
        PPause && FConfig->AutoDelay() > 0 ? QRandomGenerator::global()->bounded(FConfig->AutoDelay()) : 0;
    // A precise timer per command: commands reach the page in the order their pauses end.
    QTimer::singleShot(delay, Qt::PreciseTimer, this, [calls = std::move(PCalls)] {
        // The console is looked up when the timer fires, so a command queued before a reconnect
        // goes to the console current at that moment.
        TFrmConsole* console = FrmConsole;
        if (!console)
            return;
        try {
            calls(*console);
        } catch (const std::exception& error) {
            // Errors in a posted command are only logged, because no caller is left to receive
            // them.
            qCDebug(lcEngine) << "posted command failed:" << error.what();
        } catch (...) {
            qCDebug(lcEngine) << "posted command failed";
        }
    });
}

// Direct calls run at once, with no pause and no queue. PCheckTerminating decides whether closing
// down blocks them.
TFrmConsole* ZAvoziz::DirectConsole(bool PCheckTerminating) const {
    if (PCheckTerminating && Terminating())
        return nullptr;
    return FrmConsole;
}

void ZAvoziz::PostGroupParticipantCommand(const QString& PIDGroup, const QString& PNumber,
                                          void (TFrmConsole::*PMethod)(const QString&, const QString&)) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PNumber);
    if (!number)
        return;
    // Group participant commands go out without the random pause.
    PostCommand(false, [PIDGroup, number = *number, PMethod](TFrmConsole& console) {
        (console.*PMethod)(PIDGroup, number);
    });
}

void ZAvoziz::PostGroupIdCommand(const QString& PIDGroup, void (TFrmConsole::*PMethod)(const QString&)) {
    if (!MayPost() || !CheckTexts({{PIDGroup, PIDGroup}}))
        return;
    PostCommand(false, [PIDGroup, PMethod](TFrmConsole& console) { (console.*PMethod)(PIDGroup); });
}

// ---- Messages and chats -------------------------------------------------------------------

void ZAvoziz::Send(const QString& PNumberPhone, const QString& PMessage, const QString& PEtapa) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PNumberPhone);
    if (!number || !CheckTexts({{PMessage, *number}}))
        return;
    PostCommand(true, [number = *number, PMessage, PEtapa](TFrmConsole& console) {
        // The chat is read before sending; a non-empty PEtapa also reads it again with delete
        // after the send.
        console.ReadMessages(number);
        console.Send(number, PMessage);
        if (!PEtapa.isEmpty())
            console.ReadMessagesAndDelete(number);
    });
}

void ZAvoziz::SendFile(const QString& PNumberPhone, const QString& PFileName, const QString& PMessage) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PNumberPhone, kSendFilePrefix);
    if (!number)
        return;
    // The trimmed name is the one read from disk; the console receives PFileName as it was given.
    const QString fileName = PFileName.trimmed();
    if (!QFileInfo(fileName).isFile()) {
        Int_OnErroInterno(this, kSendFilePrefix + WithName(Txt_Path_Invalid, fileName), *number);
        return;
    }
    QString encoded;
    try {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly))
            throw EZAvozizError(file.errorString());
        const QByteArray content = file.readAll();
        // An empty file is reported with its name, separately from files that cannot be opened.
        if (content.isEmpty()) {
            Int_OnErroInterno(this, kSendFilePrefix + WithName(Txt_File_Error, fileName), *number);
            return;
        }
        // The whole file is read into memory and sent as base64 behind the prefix
        // StrExtFile_Base64Type gives for the name.
        encoded = StrExtFile_Base64Type(fileName) + QString::fromLatin1(content.toBase64());
    } catch (const std::exception&) {
        Int_OnErroInterno(this, kSendFilePrefix + Txt(Txt_Error_Unspecified), *number);
        return;
    }
    PostCommand(true, [number = *number, encoded, PFileName, PMessage](TFrmConsole& console) {
        console.ReadMessages(number);
        console.SendBase64(encoded, number, PFileName, PMessage);
    });
}

void ZAvoziz::SendBase64(const QString& vBase64, const QString& vNum, const QString& vFileName,
                         const QString& vMess) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(vNum);
    if (!number || !CheckTexts({{vBase64, *number}}))
        return;
    PostCommand(true, [number = *number, vBase64, vFileName, vMess](TFrmConsole& console) {
        console.ReadMessages(number);
        console.SendBase64(vBase64, number, vFileName, vMess);
    });
}

void ZAvoziz::SendLinkPreview(const QString& PNumberPhone, const QString& PVideoLink,
                              const QString& PMessage) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PNumberPhone);
    if (!number || !CheckTexts({{PMessage, *number}, {PVideoLink, PVideoLink}}))
        return;
    PostCommand(true, [number = *number, PVideoLink, PMessage](TFrmConsole& console) {
        console.ReadMessages(number);
        console.SendLinkPreview(number, PVideoLink, PMessage);
    });
}

void ZAvoziz::SendLocation(const QString& PNumberPhone, const QString& PLat, const QString& PLng,
                           const QString& PName, const QString& PAddress) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PNumberPhone);
    if (!number)
        return;
    // Latitude and longitude are required together; the report shows both as given.
    if (Blank(PLat) || Blank(PLng)) {
        // Both coordinates are joined into one info string for the report.
        Int_OnErroInterno(this, Txt(Txt_Message_NoContent), PLat + PLng);
        return;
    }
    PostCommand(true, [number = *number, PLat, PLng, PName, PAddress](TFrmConsole& console) {
        console.ReadMessages(number);
        console.SendLocation(number, PLat, PLng, PName, PAddress);
    });
}

void ZAvoziz::SendContact(const QString& PPhoneDestiny, const QString& PPhoneContact,
                          const QString& PNameContact) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PPhoneDestiny);
    if (!number || !CheckTexts({{PPhoneContact, PPhoneContact}}))
        return;
    PostCommand(true, [number = *number, PPhoneContact, PNameContact](TFrmConsole& console) {
        console.SendContact(number, PPhoneContact, PNameContact);
    });
}

void ZAvoziz::SendButtons(const QString& phoneNumber, const QString& titleText, const QString& buttons,
                          const QString& footerText, const QString& etapa) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(phoneNumber);
    if (!number || !CheckTexts({{titleText, *number}}))
        return;
    PostCommand(true, [number = *number, titleText, buttons, footerText, etapa](TFrmConsole& console) {
        console.ReadMessages(number);
        console.SendButtons(number, titleText, buttons, footerText, QString());
        if (!etapa.isEmpty())
            console.ReadMessagesAndDelete(number);
    });
}

void ZAvoziz::SendButtonList(const QString& phoneNumber, const QString& titleText1, const QString& titleText2,
                             const QString& titleButton, const QString& options, const QString& etapa) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(phoneNumber);
    if (!number || !CheckTexts({{titleText1, *number}, {titleText2, *number}, {titleButton, *number}}))
        return;
    PostCommand(
        true, [number = *number, titleText1, titleText2, titleButton, options, etapa](TFrmConsole& console) {
            console.ReadMessages(number);
            console.SendButtonList(number, titleText1, titleText2, titleButton, options, QString());
            if (!etapa.isEmpty())
                console.ReadMessagesAndDelete(number);
        });
}

void ZAvoziz::sendPool(const QString& PGroupID, const QString& PTitle, const QString& PSurvey) {
    if (!MayPost())
        return;
    // The group id goes through the same number check as a phone number.
    const auto group = CheckedNumber(PGroupID);
    if (!group || !CheckTexts({{PTitle, PTitle}}))
        return;
    PostCommand(true, [group = *group, PTitle, PSurvey](TFrmConsole& console) {
        console.SendPool(group, PTitle, PSurvey);
    });
}

void ZAvoziz::ReadMessages(const QString& vID) {
    TFrmConsole* console = DirectConsole(true);
    if (!console)
        return;
    // With AutoDelete set, reading also deletes the chat.
    if (FConfig->AutoDelete())
        console->ReadMessagesAndDelete(vID);
    else
        console->ReadMessages(vID);
}

void ZAvoziz::deleteConversation(const QString& PNumberPhone) {
    if (TFrmConsole* console = DirectConsole(true))
        console->ReadMessagesAndDelete(PNumberPhone);
}

void ZAvoziz::CleanALLChat(const QString& PNumber) {
    TFrmConsole* console = DirectConsole(true);
    if (!console)
        return;
    if (const auto number = CheckedNumber(PNumber))
        console->CleanChat(*number);
}

void ZAvoziz::GetUnReadMessages() {
    if (MayPost())
        PostCommand(true, [](TFrmConsole& console) { console.GetUnreadMessages(); });
}

void ZAvoziz::GetAllChats() {
    if (TFrmConsole* console = DirectConsole(false))
        console->GetAllChats();
}

TChatClass* ZAvoziz::GetChat(int Pindex) const {
    const TFrmConsole* console = FrmConsole;
    const TChatList* list = console ? console->ChatList() : nullptr;
    // Out-of-range indexes or a missing list give null instead of failing.
    if (!list || Pindex < 0 || size_t(Pindex) >= list->result().size())
        return nullptr;
    return list->result()[size_t(Pindex)].get();
}

TContactClass* ZAvoziz::GetContact(int /*Pindex*/) const {
    // Always null, whatever the index.
    return nullptr;
}

void ZAvoziz::CheckDelivered() {
    if (MayPost())
        PostCommand(true, [](TFrmConsole& console) { console.CheckDelivered(); });
}

// ---- Contacts, numbers and account --------------------------------------------------------

void ZAvoziz::CheckIsValidNumber(const QString& PNumberPhone) {
    if (!MayPost())
        return;
    if (const auto number = CheckedNumber(PNumberPhone))
        PostCommand(false, [number = *number](TFrmConsole& console) { console.CheckIsValidNumber(number); });
}

void ZAvoziz::NewCheckIsValidNumber(const QString& PNumberPhone) {
    if (!MayPost())
        return;
    if (const auto number = CheckedNumber(PNumberPhone))
        PostCommand(false,
                    [number = *number](TFrmConsole& console) { console.NewCheckIsValidNumber(number); });
}

void ZAvoziz::CheckSentMessage(const QString& PNumberPhone, const QString& PMessage, qint64 PSince) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PNumberPhone);
    if (!number || !CheckTexts({{PMessage, *number}}))
        return;
    PostCommand(false, [number = *number, PMessage, PSince](TFrmConsole& console) {
        console.CheckSentMessage(number, PMessage, PSince);
    });
}

void ZAvoziz::CheckIsConnected() {
    if (TFrmConsole* console = DirectConsole(false))
        console->CheckIsConnected();
}

void ZAvoziz::GetBatteryStatus() {
    if (TFrmConsole* console = DirectConsole(false))
        console->GetBatteryLevel();
}

void ZAvoziz::GetAllContacts() {
    if (TFrmConsole* console = DirectConsole(false))
        console->GetAllContacts(false);
}

void ZAvoziz::getProfilePicThumb(const QString& AProfilePicThumbURL) {
    if (TFrmConsole* console = DirectConsole(false))
        console->GetProfilePicThumbURL(AProfilePicThumbURL);
}

void ZAvoziz::GetStatusContact(const QString& PNumber) {
    TFrmConsole* console = DirectConsole(true);
    if (!console)
        return;
    if (const auto number = CheckedNumber(PNumber))
        console->getStatus(*number);
}

void ZAvoziz::GetMe() {
    if (TFrmConsole* console = DirectConsole(true))
        console->fGetMe();
}

void ZAvoziz::SetProfileName(const QString& vName) {
    if (TFrmConsole* console = DirectConsole(true))
        console->setNewName(vName);
}

void ZAvoziz::SetStatus(const QString& vStatus) {
    if (TFrmConsole* console = DirectConsole(true))
        console->setNewStatus(vStatus);
}

void ZAvoziz::ConsoleClear() {
    if (TFrmConsole* console = DirectConsole(false))
        console->consoleClear();
}

void ZAvoziz::Logtout() {
    if (MayPost())
        PostCommand(false, [](TFrmConsole& console) { console.Logout(); });
}

// ---- Groups -------------------------------------------------------------------------------

void ZAvoziz::createGroup(const QString& PGroupName, const QString& PParticipantNumber) {
    if (!MayPost())
        return;
    const auto number = CheckedNumber(PParticipantNumber);
    if (!number || !CheckTexts({{PGroupName, *number}}))
        return;
    PostCommand(true, [PGroupName, number = *number](TFrmConsole& console) {
        console.CreateGroup(PGroupName, number);
    });
}

void ZAvoziz::GroupAddParticipant(const QString& PIDGroup, const QString& PNumber) {
    PostGroupParticipantCommand(PIDGroup, PNumber, &TFrmConsole::GroupAddParticipant);
}

void ZAvoziz::GroupRemoveParticipant(const QString& PIDGroup, const QString& PNumber) {
    PostGroupParticipantCommand(PIDGroup, PNumber, &TFrmConsole::GroupRemoveParticipant);
}

void ZAvoziz::GroupPromoteParticipant(const QString& PIDGroup, const QString& PNumber) {
    PostGroupParticipantCommand(PIDGroup, PNumber, &TFrmConsole::GroupPromoteParticipant);
}

void ZAvoziz::GroupDemoteParticipant(const QString& PIDGroup, const QString& PNumber) {
    PostGroupParticipantCommand(PIDGroup, PNumber, &TFrmConsole::GroupDemoteParticipant);
}

void ZAvoziz::GroupDelete(const QString& PIDGroup) {
    PostGroupIdCommand(PIDGroup, &TFrmConsole::GroupDelete);
}

void ZAvoziz::GroupLeave(const QString& PIDGroup) {
    PostGroupIdCommand(PIDGroup, &TFrmConsole::GroupLeave);
}

void ZAvoziz::GroupJoinViaLink(const QString& PLinkGroup) {
    PostGroupIdCommand(PLinkGroup, &TFrmConsole::GroupJoinViaLink);
}

void ZAvoziz::GroupRemoveInviteLink(const QString& PIDGroup) {
    PostGroupIdCommand(PIDGroup, &TFrmConsole::revokeGroupInviteLink);
}

void ZAvoziz::listGroupContacts(const QString& PIDGroup) {
    if (!MayPost() || !CheckTexts({{PIDGroup, PIDGroup}}))
        return;
    // Both lists are asked for in one command, contacts first and admins second.
    PostCommand(false, [PIDGroup](TFrmConsole& console) {
        console.listGroupContacts(PIDGroup);
        console.listGroupAdmins(PIDGroup);
    });
}

void ZAvoziz::GetGroupInviteLink(const QString& PIDGroup) {
    TFrmConsole* console = DirectConsole(true);
    if (console && CheckTexts({{PIDGroup, PIDGroup}}))
        console->getGroupInviteLink(PIDGroup);
}

void ZAvoziz::GetAllGroups() {
    if (TFrmConsole* console = DirectConsole(false))
        console->GetAllGroups(false);
}

// ---- Notifications ------------------------------------------------------------------------

void ZAvoziz::RaiseChatList(TTypeHeader PTypeHeader, TJsonRecord* PReturnClass) {
    // A chat-list header without a record is an error rather than a null event.
    if (!PReturnClass)
        throw EZAvozizError(Txt(Txt_Error_Unspecified) + QStringLiteral(" in Int_OnNotificationCenter"));
    auto* chats = As<TChatList>(PReturnClass);
    // Any other header passed here counts as unread-from-me.
    if (PTypeHeader == Th_GetAllChats)
        Raise(OnGetChatList, chats);
    else if (PTypeHeader == Th_GetUnreadMessages)
        Raise(OnGetUnReadMessages, chats);
    else
        Raise(OnGetUnReadMessagesFromMe, chats);
}

void ZAvoziz::RaiseBattery(const QString& PValue) {
    bool ok = false;
    const int level = PValue.toInt(&ok, 10);
    // Example, with threshold 30: "25" calls FOnLowBattery, and "80" raises OnGetBatteryLevel.
    // Text that does not parse gives -1 and so counts as low. With no FOnLowBattery set, neither
    // event is raised.
    FGetBatteryLevel = ok ? level : -1;
    if (!FOnLowBattery)
        return;
    if (FGetBatteryLevel <= FConfig->LowBatteryIs())
        FOnLowBattery(this);
    else
        Raise(OnGetBatteryLevel, this);
}

// The page reports what it cannot do; a report without a reason says nothing and is dropped.
void ZAvoziz::RaiseScriptError(const TResponseScriptError* PError) {
    if (!PError || PError->error().isEmpty())
        return;
    const QString command = PError->command();
    // The command name prefixes the error when the page gave one.
    Int_OnErroInterno(this,
                      command.isEmpty() ? PError->error() : command + QStringLiteral(": ") + PError->error(),
                      PError->id());
}

void ZAvoziz::Int_OnNotificationCenter(TTypeHeader PTypeHeader, const QString& PValue,
                                       TJsonRecord* PReturnClass) {
    // Read once here; cases that pump events read it again afterwards.
    TFrmConsole* console = FrmConsole;
    switch (PTypeHeader) {
    case Th_AlterConfig:
        if (console)
            console->SetZoom(FConfig->Zoom());
        break;
    case Th_GetCheckIsValidNumber:
        if (auto* record = As<TResponseCheckIsValidNumber>(PReturnClass); console && record)
            Raise(OnGetCheckIsValidNumber, this, record->Number(), record->Result());
        break;
    case Th_GetProfilePicThumb:
        if (auto* record = As<TResponseGetProfilePicThumb>(PReturnClass); console && record)
            Raise(OnGetProfilePicThumb, this, record->Base64());
        break;
    case Th_GetAllChats:
    case Th_GetUnreadMessages:
    case Th_getUnreadMessagesFromMe:
        RaiseChatList(PTypeHeader, PReturnClass);
        break;
    case Th_ConnectedDown:
        // The disconnect is deferred, because this notification may be running inside a browser
        // callback.
        ChangeStatus(Server_ConnectedDown);
        DisconnectLater();
        break;
    case Th_ForceDisconnect:
        Raise(OnDisconnectedBrute, this);
        DisconnectLater();
        break;
    case Th_Initialized:
        // Set directly, then reported after OnAfterInitialize has run.
        Fstatus = Inject_Initialized;
        Raise(OnAfterInitialize, this);
        ReportStatus();
        break;
    case Th_Initializing:
        if (console) {
            console->GetMyNumber();
            SleepNoFreeze(kInitializingDelayMs);
            // The console can go during the pause, so it is looked up again.
            if (TFrmConsole* still = FrmConsole)
                still->GetAllContacts(true);
            ReportStatus();
        }
        break;
    case Th_getAllGroups:
        Raise(OnGetAllGroupList, As<TRetornoAllGroups>(PReturnClass));
        break;
    case Th_getAllGroupAdmins:
        Raise(OnGetAllGroupAdmins, As<TRetornoAllGroupAdmins>(PReturnClass));
        break;
    case Th_GetAllGroupContacts:
        Raise(OnGetAllGroupContacts, As<TClassAllGroupContacts>(PReturnClass));
        break;
    case Th_GetMyNumber:
        // The page sends digits only, and they are stored in display form.
        FMyNumber = FAjustNumber->FormatOut(PValue);
        Raise(OnGetMyNumber, this);
        break;
    case Th_getIsDelivered:
        FIsDelivered = FAjustNumber->FormatOut(PValue);
        Raise(OnGetIsDelivered, this);
        break;
    case Th_GetStatusMessage:
        Raise(OnGetStatusMessage, As<TResponseStatusMessage>(PReturnClass));
        break;
    case Th_GetMe:
        Raise(OnGetMe, As<TGetMeClass>(PReturnClass));
        break;
    case Th_NewCheckIsValidNumber:
        Raise(OnNewGetNumber, As<TReturnCheckNumber>(PReturnClass));
        break;
    case Th_GetIncomingCall:
        Raise(OnGetIncomingCall, As<TReturnIncomingCall>(PReturnClass));
        break;
    case Th_SendConfirmation:
        Raise(OnSendConfirmation, As<TResponseSendConfirmation>(PReturnClass));
        break;
    case Th_SentMessageCheck:
        Raise(OnSentMessageCheck, As<TResponseSentMessageCheck>(PReturnClass));
        break;
    case Th_ScriptError:
        RaiseScriptError(As<TResponseScriptError>(PReturnClass));
        break;
    case Th_GetBatteryLevel:
        RaiseBattery(PValue);
        break;
    case Th_GetCheckIsConnected:
        if (auto* record = As<TResponseCheckIsConnected>(PReturnClass); console && record)
            Raise(OnIsConnected, this, record->Result());
        break;
    case Th_Disconnected:
        SetAuth(false);
        // After a logout the handler's QR code display is cleared.
        LimparQrCodeInterno();
        break;
    case Th_Connected:
        SetAuth(true);
        break;
    case Th_Abort:
        ChangeStatus(Server_Disconnected);
        break;
    case Th_GetQrCodeForm:
        ChangeStatus(Server_ConnectingReaderCode);
        break;
    case Th_Disconnecting:
        ChangeStatus(Server_Disconnecting);
        break;
    case Th_Connecting:
        ChangeStatus(Server_Connecting);
        break;
    case Th_ConnectingNoPhone:
        ChangeStatus(Server_ConnectingNoPhone);
        break;
    case Th_Destroy:
        // Inject_Destroy is the state that Disconnect's loop and the shutdown window wait for.
        ChangeStatus(Inject_Destroy);
        break;
    case Th_Destroying:
        ChangeStatus(Inject_Destroying);
        break;
    default:
        break;
    }
}
