/*
 * Hosts the embedded browser of the chat page in a window and drives its whole life. Connect
 * creates the browser and waits up to 15 s for it. The connect timer injects the owner's script
 * once the owner reports Server_Connected, and the monitoring timer then polls login and battery
 * every 10 s. Each command method builds its script with CommandScripts and hands it to
 * RunCommand, which calls back into ExecuteJS. Closing runs as a chain: RequestCloseInject
 * disconnects and waits for Th_Destroying, which BrowserDestroyMsg reports after deleting the
 * browser's host widget, and only then may the window close.
 */
#include "console/console.h"
#include "ui_console.h"

#include "console/frm_qrcode.h"
#include "console/qrcode.h"
#include "console/window_fit.h"
#include "provisioning/config_cef.h"
#include "provisioning/network_settings.h"
#include "support/diversos.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTimer>
#include <QUrl>

#include <utility>

Q_LOGGING_CATEGORY(lcConsole, "mensora.console")

QPointer<TFrmConsole> FrmConsole;

namespace {

constexpr int kConnectIntervalMs = 1000;
// Also the basis of FCountBatteryMax: 60 / (10000 / 1000) * 3 = 18 monitoring ticks between
// battery checks.
constexpr int kMonitoringIntervalMs = 10000;
// Connect polls Initialized every 10 ms until this much time has passed since CreateBrowser was
// called.
constexpr qint64 kBrowserCreateTimeoutMs = 15000;
// RequestCloseInject waits this long for the browser's shutdown chain; the engine's own
// fallback cannot run while this wait is on the stack, so the console ends the chain itself.
constexpr qint64 kCloseInjectTimeoutMs = 5000;
// Passed as the script address to every script the console runs itself.
constexpr auto kScriptUrl = "about:blank";
constexpr auto kVersionText = "V. 4.0.3.4";
// A close request that came inside a browser callback is tried again this much later.
constexpr int kCallbackRetryMs = 10;
// The console's design size; a smaller screen gets a smaller window.
constexpr QSize kConsoleSize(1000, 605);

// On (re)starts the interval, off stops.
void SetEnabled(QTimer* timer, bool enabled) {
    if (enabled)
        timer->start();
    else
        timer->stop();
}

// With no global browser application at all this is false, so Connect and ExecuteJS go on and fail
// in their own way.
bool RuntimeError() {
    return GlobalCEFApp && GlobalCEFApp->ErrorInt();
}

// True for every disposition from NewForegroundTab to NewWindow, which relies on the enum's order;
// the result is what both popup handlers hand back to the browser.
bool OpensNewTabOrWindow(TWindowOpenDisposition disposition) {
    return disposition >= TWindowOpenDisposition::NewForegroundTab &&
           disposition <= TWindowOpenDisposition::NewWindow;
}

// A page may ask for any address; only web and mail addresses are handed to the desktop, never
// files or other programs' schemes.
bool MayOpenOutside(const QUrl& url) {
    // The scheme is compared lowercased, so "HTTPS:" passes as well; an invalid URL is refused
    // whatever its scheme.
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"mailto");
}

QString MemoryLine(TTextKey label, quint64 bytes) {
    // Whole mebibytes by integer division: 5,500,000 bytes gives "5 Mb".
    return Txt(label) + QString::number(bytes / 1048576) + QStringLiteral(" Mb");
}

} // namespace

// Wraps a browser callback so FBrowserCallbackDepth counts how deeply the console is inside
// browser callbacks; the scope guard lowers it again also when the callback throws, and the
// callback's result is passed back unchanged.
template <class TCallback> auto TFrmConsole::Guarded(TCallback callback) {
    return [this, callback = std::move(callback)](auto&&... args) {
        ++FBrowserCallbackDepth;
        const auto leave = qScopeGuard([this] { --FBrowserCallbackDepth; });
        return callback(std::forward<decltype(args)>(args)...);
    };
}

// With no browser given, NewBrowserComponent supplies one; setupUi must run before FormCreate,
// which uses the UI's widgets.
TFrmConsole::TFrmConsole(std::unique_ptr<TBrowser> browser)
    : QWidget(nullptr)
    , ui(std::make_unique<Ui::FrmConsole>())
    , Chromium1(browser ? std::move(browser) : NewBrowserComponent()) {
    ui->setupUi(this);
    FormCreate();
}

// Tells the QR form it may close, stops both timers so neither fires into a half-destroyed window,
// and reports Th_Destroy; an exception from that handler is logged rather than let out of the
// destructor.
TFrmConsole::~TFrmConsole() {
    // FormDestroy. No event processing here: the window is half gone.
    if (FrmQRCode)
        FrmQRCode->PodeFechar = true;
    FTimerMonitoring->stop();
    FTimerConnect->stop();
    FHeaderAtual = Th_Destroy;
    if (FOnNotificationCenter) {
        try {
            FOnNotificationCenter(Th_Destroy, QString(), nullptr);
        } catch (const std::exception& error) {
            qCWarning(lcConsole) << "Th_Destroy handler failed:" << error.what();
        }
    }
    // The browser goes before its host widget.
    Chromium1.reset();
}

void TFrmConsole::FormCreate() {
    // Starting at 1 means a first SetZoom(0) or SetZoom(-2) is not skipped as unchanged.
    Fzoom = 1;
    ui->CEFWindowParent1->setVisible(true);
    FCanClose = false;
    FCountBattery = 0;

    // The QR form is a child of the console; its close and timer callbacks are routed through
    // FQrCodeLogin, which holds references to this console, the form and FFormType.
    FrmQRCode = new TFrmQRCode(this);
    FQrCodeLogin = std::make_unique<TQrCodeLogin>(*this, *FrmQRCode, FFormType);
    FrmQRCode->CLoseForm = [this] { Int_FrmQRCodeClose(); };
    FrmQRCode->SetTimerTick([this] { OnTimerGetQrCode(); });
    FrmQRCode->hide();

    // Without the global browser application the host is not registered and no default page is
    // set; SetOwner refuses any owner in that case.
    if (GlobalCEFApp) {
        GlobalCEFApp->SetChromium(ui->CEFWindowParent1);
        Chromium1->SetDefaultUrl(GlobalCEFApp->Pagina());
    }
    Chromium1->OnAfterCreated = [this] { Chromium1AfterCreated(); };
    Chromium1->OnClose = [this] { return Chromium1Close(); };
    Chromium1->OnBeforeClose = [this] { Chromium1BeforeClose(); };
    Chromium1->OnSentinelClose = [this] { CEFSentinel1Close(); };
    Chromium1->OnBeforePopup = Guarded([this](const QString& url, TWindowOpenDisposition disposition) {
        return Chromium1BeforePopup(url, disposition);
    });
    // Context menu and download hooks are fixed answers; ResetEvents clears the download hook when
    // closing starts.
    Chromium1->OnBeforeContextMenu = [] { return true; };
    Chromium1->OnBeforeDownload = [](const QString&, QString&) { return false; };

    // Each timer stops itself at the start of its tick and decides at the end whether to run
    // again, so a slow tick never overlaps the next.
    FTimerMonitoring = new QTimer(this);
    FTimerMonitoring->setObjectName(QStringLiteral("FTimerMonitoring"));
    FTimerMonitoring->setInterval(kMonitoringIntervalMs);
    connect(FTimerMonitoring, &QTimer::timeout, this, &TFrmConsole::OnTimerMonitoring);
    FTimerConnect = new QTimer(this);
    FTimerConnect->setObjectName(QStringLiteral("FTimerConnect"));
    FTimerConnect->setInterval(kConnectIntervalMs);
    connect(FTimerConnect, &QTimer::timeout, this, &TFrmConsole::OnTimerConnect);
    // 18 here: BatteryDue becomes true on the 19th tick, about every 190 seconds.
    FCountBatteryMax = (60 / (kMonitoringIntervalMs / 1000)) * 3;

    // The filter gives the memory tooltip when the mouse enters any of these but the caption,
    // opens dev tools on a caption click and clears the page console on a logo click.
    for (QLabel* label : {ui->Lbl_Caption, ui->lbl_Versao, ui->Img_LogoInject, ui->Img_Brasil})
        label->installEventFilter(this);
}

// Setting the same owner again does nothing; FOwner is assigned before the check, and a null owner
// is accepted without one.
void TFrmConsole::SetOwner(TConsoleOwner* Value) {
    if (Value == FOwner)
        return;
    FOwner = Value;
    if (Value && (!GlobalCEFApp || !Value->InjectScriptReady()))
        throw EZAvozizError(Txt(Txt_Console_RuntimeMissing));
}

bool& TFrmConsole::RequestFlag(TRequestFlag flag) {
    // Any flag other than GettingChats, None included, maps to FgettingContact.
    return flag == TRequestFlag::GettingChats ? FgettingChats : FgettingContact;
}

// ---- Notifications and callbacks ----------------------------------------------------------

// No event processing here: this runs inside the page's callbacks, and whatever an event
// would do there (closing the browser, first of all) must wait until they have returned.
void TFrmConsole::SendNotificationCenterDirect(TTypeHeader PValor, TJsonRecord* PSender) {
    // Recorded even when no handler is set; RequestCloseInject waits for this to reach
    // Th_Destroying.
    FHeaderAtual = PValor;
    if (FOnNotificationCenter)
        FOnNotificationCenter(PValor, QString(), PSender);
}

void TFrmConsole::ReportError(const QString& where, const std::exception& error) {
    LogAdd(where + QStringLiteral(": ") + QString::fromStdString(error.what()), QStringLiteral("ERROR"));
}

void TFrmConsole::AttachBrowserCallbacks() {
    // Attached only once Connect has a browser, each through Guarded; ResetEvents clears them
    // again when closing starts.
    Chromium1->OnConsoleMessage =
        Guarded([this](const QString& message) { Chromium1ConsoleMessage(message); });
    Chromium1->OnOpenUrlFromTab = Guarded([this](const QString& url, TWindowOpenDisposition disposition) {
        return Chromium1OpenUrlFromTab(url, disposition);
    });
    Chromium1->OnTitleChange = Guarded([this](const QString&) { Chromium1TitleChange(); });
}

// OnBeforePopup and the lifecycle callbacks stay set, so the close chain still reaches
// Chromium1Close, Chromium1BeforeClose and the sentinel.
void TFrmConsole::ResetEvents() {
    Chromium1->OnBeforeDownload = nullptr;
    Chromium1->OnConsoleMessage = nullptr;
    Chromium1->OnOpenUrlFromTab = nullptr;
    Chromium1->OnTitleChange = nullptr;
}

void TFrmConsole::StopTimers() {
    FTimerConnect->stop();
    FTimerMonitoring->stop();
}

// Forwards to the free function of the same name with the owner, which may be null, and this
// console.
void TFrmConsole::Chromium1ConsoleMessage(const QString& message) {
    ::Chromium1ConsoleMessage(message, FOwner, *this);
}

void TFrmConsole::Notify(TTypeHeader PValor, TJsonRecord* PSender) {
    SendNotificationCenterDirect(PValor, PSender);
}

// Unlike Notify this leaves FHeaderAtual as it is, so a reply carrying a value does not disturb
// the close chain's wait.
void TFrmConsole::CallBack(TTypeHeader PTypeHeader, const QString& PValue, TJsonRecord* PReturnClass) {
    if (FOnNotificationCenter)
        FOnNotificationCenter(PTypeHeader, PValue, PReturnClass);
}

void TFrmConsole::Chromium1AfterCreated() {
    // The connect timer starts only once the browser exists.
    FTimerConnect->start();
}

// The page counts as logged in at its 4th title change; before that an Ft_Http page is zoomed
// out so the whole QR code fits the window.
void TFrmConsole::Chromium1TitleChange() {
    ++LPaginaId;
    // Counts 4 to 9 qualify, but Form_Normal sets the count to 20, so in practice only the 4th
    // change reports Th_Connected until Form_Start resets the count to 0.
    if (LPaginaId > 3 && LPaginaId < 10) {
        Form_Normal();
        if (FOnNotificationCenter)
            SendNotificationCenterDirect(Th_Connected);
    }
    // Only changes 1 to 3 of an Ft_Http console; after the first, SetZoom skips the repeats since
    // Fzoom is already -2.
    if (LPaginaId <= 3 && FFormType == Ft_Http)
        SetZoom(-2);
}

// Whatever the disposition, an allowed address goes to the desktop's handler and any other is only
// logged; the return value depends on the disposition alone.
bool TFrmConsole::Chromium1BeforePopup(const QString& targetUrl, TWindowOpenDisposition disposition) {
    const QUrl url(targetUrl);
    if (MayOpenOutside(url))
        QDesktopServices::openUrl(url);
    else
        LogAdd(QStringLiteral("link not opened: ") + targetUrl, QStringLiteral("CONSOLE IGNORADO"));
    return OpensNewTabOrWindow(disposition);
}

bool TFrmConsole::Chromium1OpenUrlFromTab(const QString&, TWindowOpenDisposition disposition) {
    // The address is not looked at; only the disposition decides.
    return OpensNewTabOrWindow(disposition);
}

// ---- Window -------------------------------------------------------------------------------

void TFrmConsole::Form_Start() {
    // A zero count lets the title changes run the login sequence again.
    LPaginaId = 0;
    ui->Pnl_Geral->setEnabled(true);
    FitToScreen(*this, kConsoleSize, true);
}

void TFrmConsole::Form_Normal() {
    if (FOwner)
        SetZoom(FOwner->Zoom());
    ui->Pnl_Geral->setEnabled(true);
    FitToScreen(*this, kConsoleSize, false);
    // 20 lies past the 4-to-9 range, so later title changes neither re-report Th_Connected nor
    // zoom out.
    LPaginaId = 20;
}

void TFrmConsole::showEvent(QShowEvent* event) {
    ui->Lbl_Caption->setText(Txt(Txt_Console_Caption));
    ui->lbl_Versao->setText(QString::fromLatin1(kVersionText));
    QWidget::showEvent(event);
}

void TFrmConsole::closeEvent(QCloseEvent* event) {
    // Until RequestCloseInject sets FCanClose, closing only hides the window; once allowed, the
    // window deletes itself on close, which runs the destructor.
    if (FCanClose) {
        setAttribute(Qt::WA_DeleteOnClose);
        event->accept();
        return;
    }
    event->ignore();
    hide();
}

void TFrmConsole::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Minimizing is turned into hiding: the minimized bit is cleared and hide is queued.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        // After the state change has finished: showMinimized() shows the window again last.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
    }
}

bool TFrmConsole::event(QEvent* event) {
    const QEvent::Type type = event->type();
    if ((type == FrmConsole_Browser_Direto || type == FrmConsole_Browser_Destroy) && InBrowserCallback()) {
        // Reached from an event loop run inside one of the browser's callbacks: destroying the
        // browser under it would crash the page, so the request waits until it has returned.
        QTimer::singleShot(kCallbackRetryMs, this,
                           [this, type] { QCoreApplication::postEvent(this, new QEvent(type)); });
        return true;
    }
    // Browser_Direto starts the whole close chain; Browser_Destroy, posted by Chromium1Close,
    // tears down the host widget.
    if (type == FrmConsole_Browser_Direto) {
        RequestCloseInject();
        return true;
    }
    if (type == FrmConsole_Browser_Destroy) {
        BrowserDestroyMsg();
        return true;
    }
    return QWidget::event(event);
}

bool TFrmConsole::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter && watched != ui->Lbl_Caption) {
        ui->lbl_Versao->setToolTip(MemoryHint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        if (watched == ui->Lbl_Caption)
            Chromium1->ShowDevTools(QPoint(width(), height()));
        else if (watched == ui->Img_LogoInject)
            ExecuteJSDir(QStringLiteral("console.clear();"));
    }
    // No event is consumed here: the base class decides, so the labels still get their own
    // handling.
    return QWidget::eventFilter(watched, event);
}

QString TFrmConsole::MemoryHint() const {
    const TBrowserMemoryFigures figures = Chromium1->MemoryFigures();
    // Four lines joined by carriage returns, for the version label's tooltip.
    return QStringList{MemoryLine(Txt_Memory_Used, figures.UsedMemory),
                       MemoryLine(Txt_Memory_Total, figures.TotalSystemMemory),
                       MemoryLine(Txt_Memory_Available, figures.AvailableSystemMemory),
                       Txt(Txt_Memory_Load) + QString::number(figures.MemoryLoad) + QStringLiteral(" %")}
        .join(QChar(13));
}

// ---- Browser lifecycle --------------------------------------------------------------------

void TFrmConsole::Connect() {
    // Does nothing when the runtime reports an error or a browser is already up.
    if (RuntimeError() || FConectado)
        return;
    Form_Start();
    SendNotificationCenterDirect(Th_Connecting);

    // CreateBrowser may already report success; otherwise Initialized is polled every 10 ms, with
    // SleepNoFreeze between polls, until it is true or 15 s have passed.
    QElapsedTimer started;
    started.start();
    try {
        FConectado = Chromium1->CreateBrowser(ui->CEFWindowParent1);
        while (!FConectado) {
            FConectado = Chromium1->Initialized();
            if (FConectado)
                break;
            SleepNoFreeze(10);
            if (started.elapsed() >= kBrowserCreateTimeoutMs)
                break;
        }
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("Connect"), error);
        FConectado = false;
    }
    // Monitoring runs only with a browser; on failure listeners get Th_Disconnected before the
    // exception reaches the caller.
    SetEnabled(FTimerMonitoring, FConectado);
    if (!FConectado) {
        SendNotificationCenterDirect(Th_Disconnected);
        throw EZAvozizError(Txt(Txt_Console_BrowserCreateError));
    }
    // Reached only on success, so a failed Connect leaves the page callbacks unset.
    AttachBrowserCallbacks();
}

void TFrmConsole::DisConnect() {
    if (!FConectado)
        return;
    // StopMonitor is guarded on its own so a failure there still lets the QR timer, loading and
    // browser be shut down; FConectado is cleared whatever happened.
    try {
        FrmQRCode->StopTimer();
        StopTimers();
        try {
            StopMonitor();
        } catch (const std::exception& error) {
            ReportError(QStringLiteral("DisConnect"), error);
        }
        ClearLastQrcodeCtr();
        Chromium1->StopLoad();
        Chromium1->CloseBrowser(true);
        SleepNoFreeze(200);
        LPaginaId = 0;
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("DisConnect"), error);
    }
    FConectado = false;
}

void TFrmConsole::StopWebBrowser() {
    // Stops monitoring, timers and loading but keeps the browser and FConectado, then reports
    // Th_Abort.
    LPaginaId = 0;
    try {
        StopMonitor();
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("StopWebBrowser"), error);
    }
    StopTimers();
    Chromium1->StopLoad();
    SendNotificationCenterDirect(Th_Abort);
    LPaginaId = 0;
}

void TFrmConsole::ReloaderWeb() {
    // Only with a browser; the reload bypasses the cache.
    if (!FConectado)
        return;
    Chromium1->StopLoad();
    Chromium1->ReloadIgnoreCache();
}

void TFrmConsole::RequestCloseInject() {
    // Cleared first so any close request stays a hide until the chain has ended.
    FCanClose = false;
    SendNotificationCenterDirect(Th_Disconnecting);
    ResetEvents();
    hide();
    DisConnect();

    // Without a browser nothing will report its shutdown: end the chain at once.
    QElapsedTimer waiting;
    waiting.start();
    // Waits in 20 ms steps for BrowserDestroyMsg, run through Chromium1Close's posted event, to
    // report Th_Destroying; once the browser is gone or 5 s have passed it runs BrowserDestroyMsg
    // itself, logging only the timeout case.
    while (FHeaderAtual != Th_Destroying) {
        if (!Chromium1->HasBrowser() || waiting.elapsed() >= kCloseInjectTimeoutMs) {
            if (Chromium1->HasBrowser())
                LogAdd(
                    QStringLiteral("RequestCloseInject: the browser did not report its shutdown within %1 ms")
                        .arg(kCloseInjectTimeoutMs),
                    QStringLiteral("ERROR"));
            BrowserDestroyMsg();
            break;
        }
        SleepNoFreeze(20);
    }
    SleepNoFreeze(200);
    // Only now may closeEvent accept, so close() deletes the window.
    FCanClose = true;
    close();
}

TCefCloseBrowserAction TFrmConsole::Chromium1Close() {
    // Answers cbaDelay and posts Browser_Destroy, so the host widget is destroyed from the event
    // loop rather than inside this callback.
    QCoreApplication::postEvent(this, new QEvent(FrmConsole_Browser_Destroy));
    return cbaDelay;
}

void TFrmConsole::BrowserDestroyMsg() {
    // Deletes the host and nulls the pointer, so a second run deletes a null pointer, which does
    // nothing; the later Th_Destroying is what ends RequestCloseInject's wait.
    delete ui->CEFWindowParent1;
    ui->CEFWindowParent1 = nullptr;
    SleepNoFreeze(10);
    SendNotificationCenterDirect(Th_Disconnected);
    SleepNoFreeze(150);
    SendNotificationCenterDirect(Th_Destroying);
    SleepNoFreeze(10);
}

void TFrmConsole::Chromium1BeforeClose() {
    // The sentinel reports through OnSentinelClose, which FormCreate routes to CEFSentinel1Close.
    Chromium1->StartSentinel();
}

void TFrmConsole::CEFSentinel1Close() {
    // Queued so the window closes after the sentinel's callback has returned; closeEvent still
    // only hides it unless FCanClose is set.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// ---- Scripts ------------------------------------------------------------------------------

void TFrmConsole::ExecuteJS(const QString& PScript, bool PDirect, const QString& Purl, int pStartline) {
    // A runtime error or a missing browser ends the call silently; only a missing connection is
    // reported, by throwing.
    if (RuntimeError())
        return;
    if (!FConectado)
        throw EZAvozizError(Txt(Txt_Console_NotConnected));
    if (!Chromium1->HasBrowser())
        return;
    if (PDirect) {
        Chromium1->ExecuteJavaScript(PScript, Purl, pStartline);
        return;
    }
    // Runs from the event loop in whatever console is current by then, or nowhere.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [PScript, Purl, pStartline] {
            // Looked up again when the call runs, so a console destroyed meanwhile is skipped
            // through the QPointer.
            if (TFrmConsole* console = FrmConsole; console && console->Chromium1->HasBrowser())
                console->Chromium1->ExecuteJavaScript(PScript, Purl, pStartline);
        },
        Qt::QueuedConnection);
}

void TFrmConsole::ExecuteJSDir(const QString& PScript, const QString& Purl, int pStartline) {
    // No runtime, connection or browser check here, unlike ExecuteJS: the script goes straight to
    // the browser.
    Chromium1->ExecuteJavaScript(PScript, Purl, pStartline);
}

void TFrmConsole::StartMonitor(int Seconds) {
    QString script = QStringLiteral("startMonitor(intervalSeconds=<#TEMPO#>)");
    // The seconds are filled into the template before the script runs direct.
    FrmConsole_JS_AlterVar(script, QStringLiteral("#TEMPO#"), QString::number(Seconds));
    ExecuteJSDir(script, QString::fromLatin1(kScriptUrl), 0);
}

void TFrmConsole::StopMonitor() {
    // Runs direct through ExecuteJS, so it throws when not connected; DisConnect and
    // StopWebBrowser catch that.
    ExecuteJS(QStringLiteral("stopMonitor();"), true);
}

void TFrmConsole::SetZoom(int Pvalue) {
    // Zoom is relative to the reset level: -2 resets and steps down twice, while zero or a
    // positive value only resets. An unchanged value does nothing.
    if (Pvalue == Fzoom)
        return;
    Fzoom = Pvalue;
    Chromium1->ResetZoomStep();
    for (int step = 0; step < -Pvalue; ++step)
        Chromium1->DecZoomStep();
}

void TFrmConsole::ReleaseConnection() {
    // Used when a list read is skipped: clears the contact flag, lets pending events run, then
    // reports Th_Initialized.
    FgettingContact = false;
    QCoreApplication::processEvents();
    SendNotificationCenterDirect(Th_Initialized);
}

// ---- Timers -------------------------------------------------------------------------------

// Polls once a second until the page is logged in, injects the script once and stays off; a
// failed injection is retried a second later.
void TFrmConsole::OnTimerConnect() {
    FTimerConnect->stop();
    // Stays true on every path but full success, an exception from the injection or
    // DoAfterInjectJS included.
    bool rearm = true;
    try {
        if (FOwner && FOwner->Status() == Server_Connected) {
            ExecuteJSDir(FOwner->InjectScriptText(), QString::fromLatin1(kScriptUrl), 0);
            SleepNoFreeze(40);
            FOwner->DoAfterInjectJS();
            StartMonitor(FOwner->SecondsMonitor());
            SleepNoFreeze(40);
            rearm = false;
            SendNotificationCenterDirect(Th_Initializing);
        }
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("OnTimerConnect"), error);
    }
    SetEnabled(FTimerConnect, rearm);
}

bool TFrmConsole::BatteryDue() {
    // Counts ticks only while connected; with FCountBatteryMax 18 this is true on every 19th
    // counted tick, then the count starts over.
    if (!FConectado || ++FCountBattery <= FCountBatteryMax)
        return false;
    FCountBattery = 0;
    return true;
}

void TFrmConsole::OnTimerMonitoring() {
    // During shutdown the tick does nothing and the timer is left running.
    if (QCoreApplication::closingDown())
        return;
    FTimerMonitoring->stop();
    try {
        // Only once the owner reports Inject_Initialized; ISLoggedin runs each tick, the battery
        // query only when FMonitorLowBattry is set and a check is due.
        if (FOwner && FOwner->Status() == Inject_Initialized) {
            if (FMonitorLowBattry && BatteryDue())
                GetBatteryLevel();
            ISLoggedin();
        }
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("OnTimerMonitoring"), error);
    }
    // Rearmed only while connected, so a DisConnect during the tick ends the polling.
    SetEnabled(FTimerMonitoring, FConectado);
}

// ---- Network settings ---------------------------------------------------------------------

bool TFrmConsole::ConfigureNetWork() {
    // A cancelled dialog counts as success with nothing changed; edited settings reach the browser
    // before they are stored, so a failed store leaves them in effect but returns false.
    const std::optional<TBrowserNetworkSettings> edited = AskNetworkSettings(Chromium1->NetworkSettings());
    if (!edited)
        return true;
    Chromium1->SetNetworkSettings(*edited);
    try {
        Chromium1->UpdatePreferences();
        if (!StoreNetworkSettings(*edited))
            throw EZAvozizError(QStringLiteral("settings file not written"));
        // Reloads only when a browser is up.
        ReloaderWeb();
    } catch (const std::exception& error) {
        ReportError(QStringLiteral("ConfigureNetWork"), error);
        return false;
    }
    return true;
}

// ---- Command scripts ----------------------------------------------------------------------

void TFrmConsole::Run(const TCommandScript& script) {
    // Each wrapper below builds its script with CommandScripts and runs it here; RunCommand calls
    // back into this console's Conectado, RequestFlag and ExecuteJS.
    RunCommand(*this, script);
}

void TFrmConsole::Send(const QString& vNum, const QString& vText) {
    Run(CommandScripts::Send(vNum, vText));
}

void TFrmConsole::SendBase64(const QString& vBase64, const QString& vNum, const QString& vFileName,
                             const QString& vText) {
    Run(CommandScripts::SendBase64(vBase64, vNum, vFileName, vText));
}

void TFrmConsole::SendButtons(const QString& phoneNumber, const QString& titleText, const QString& buttons,
                              const QString& footerText, const QString&) {
    Run(CommandScripts::SendButtons(phoneNumber, titleText, buttons, footerText));
}

void TFrmConsole::SendButtonList(const QString& phoneNumber, const QString& titleText1,
                                 const QString& titleText2, const QString& titleButton,
                                 const QString& options, const QString&) {
    Run(CommandScripts::SendButtonList(phoneNumber, titleText1, titleText2, titleButton, options));
}

void TFrmConsole::SendContact(const QString& vNumDest, const QString& vNum, const QString&) {
    Run(CommandScripts::SendContact(vNumDest, vNum));
}

void TFrmConsole::SendLinkPreview(const QString& vNum, const QString& vLinkPreview, const QString& vText) {
    Run(CommandScripts::SendLinkPreview(vNum, vLinkPreview, vText));
}

void TFrmConsole::SendLocation(const QString& vNum, const QString& vLat, const QString& vLng,
                               const QString& vName, const QString& vAddress) {
    Run(CommandScripts::SendLocation(vNum, vLat, vLng, vName, vAddress));
}

void TFrmConsole::SendPool(const QString& vGroupID, const QString& vTitle, const QString& vSurvey) {
    Run(CommandScripts::SendPool(vGroupID, vTitle, vSurvey));
}

void TFrmConsole::GetAllContacts(bool PIgnorarLeitura1) {
    // True skips the page query and only releases the connection through ReleaseConnection.
    if (PIgnorarLeitura1)
        ReleaseConnection();
    else
        Run(CommandScripts::GetAllContacts());
}

void TFrmConsole::GetAllGroups(bool PIgnorarLeitura1) {
    // Same choice as GetAllContacts: true skips the query and releases the connection.
    if (PIgnorarLeitura1)
        ReleaseConnection();
    else
        Run(CommandScripts::GetAllGroups());
}

void TFrmConsole::GetAllChats() {
    Run(CommandScripts::GetAllChats());
}
void TFrmConsole::GetUnreadMessages() {
    Run(CommandScripts::GetUnreadMessages());
}
void TFrmConsole::GetBatteryLevel() {
    Run(CommandScripts::GetBatteryLevel());
}
void TFrmConsole::GetMyNumber() {
    Run(CommandScripts::GetMyNumber());
}

void TFrmConsole::GetProfilePicThumbURL(const QString& AProfilePicThumbURL) {
    Run(CommandScripts::GetProfilePicThumbURL(AProfilePicThumbURL));
}

void TFrmConsole::ReadMessages(const QString& vID) {
    Run(CommandScripts::ReadMessages(vID));
}
void TFrmConsole::DeleteMessages(const QString& vID) {
    Run(CommandScripts::DeleteMessages(vID));
}
void TFrmConsole::ReadMessagesAndDelete(const QString& vID) {
    ::ReadMessagesAndDelete(*this, vID);
}
void TFrmConsole::CheckIsValidNumber(const QString& vNumber) {
    Run(CommandScripts::CheckIsValidNumber(vNumber));
}

void TFrmConsole::NewCheckIsValidNumber(const QString& vNumber) {
    Run(CommandScripts::NewCheckIsValidNumber(vNumber));
}

void TFrmConsole::CheckSentMessage(const QString& vNum, const QString& vText, qint64 vSince) {
    Run(CommandScripts::CheckSentMessage(vNum, vText, vSince));
}

void TFrmConsole::CheckDelivered() {
    Run(CommandScripts::CheckDelivered());
}
void TFrmConsole::CheckIsConnected() {
    Run(CommandScripts::CheckIsConnected());
}
void TFrmConsole::ISLoggedin() {
    Run(CommandScripts::ISLoggedin());
}

void TFrmConsole::GroupAddParticipant(const QString& vIDGroup, const QString& vNumber) {
    Run(CommandScripts::GroupAddParticipant(vIDGroup, vNumber));
}

void TFrmConsole::GroupRemoveParticipant(const QString& vIDGroup, const QString& vNumber) {
    Run(CommandScripts::GroupRemoveParticipant(vIDGroup, vNumber));
}

void TFrmConsole::GroupPromoteParticipant(const QString& vIDGroup, const QString& vNumber) {
    Run(CommandScripts::GroupPromoteParticipant(vIDGroup, vNumber));
}

void TFrmConsole::GroupDemoteParticipant(const QString& vIDGroup, const QString& vNumber) {
    Run(CommandScripts::GroupDemoteParticipant(vIDGroup, vNumber));
}

void TFrmConsole::GroupLeave(const QString& vIDGroup) {
    Run(CommandScripts::GroupLeave(vIDGroup));
}
void TFrmConsole::GroupDelete(const QString& vIDGroup) {
    Run(CommandScripts::GroupDelete(vIDGroup));
}
void TFrmConsole::GroupJoinViaLink(const QString& vLinkGroup) {
    Run(CommandScripts::GroupJoinViaLink(vLinkGroup));
}

void TFrmConsole::CreateGroup(const QString& vGroupName, const QString& PParticipantNumber) {
    Run(CommandScripts::CreateGroup(vGroupName, PParticipantNumber));
}

void TFrmConsole::listGroupAdmins(const QString& vIDGroup) {
    Run(CommandScripts::listGroupAdmins(vIDGroup));
}
void TFrmConsole::listGroupContacts(const QString& vIDGroup) {
    Run(CommandScripts::listGroupContacts(vIDGroup));
}
void TFrmConsole::getGroupInviteLink(const QString& vIDGroup) {
    Run(CommandScripts::getGroupInviteLink(vIDGroup));
}

void TFrmConsole::revokeGroupInviteLink(const QString& vIDGroup) {
    Run(CommandScripts::revokeGroupInviteLink(vIDGroup));
}

void TFrmConsole::setNewName(const QString& newName) {
    Run(CommandScripts::setNewName(newName));
}
void TFrmConsole::setNewStatus(const QString& newStatus) {
    Run(CommandScripts::setNewStatus(newStatus));
}
void TFrmConsole::getStatus(const QString& vTelefone) {
    Run(CommandScripts::getStatus(vTelefone));
}
void TFrmConsole::CleanChat(const QString& vTelefone) {
    Run(CommandScripts::CleanChat(vTelefone));
}
void TFrmConsole::fGetMe() {
    Run(CommandScripts::fGetMe());
}
void TFrmConsole::Logout() {
    Run(CommandScripts::Logout());
}
void TFrmConsole::consoleClear() {
    Run(CommandScripts::consoleClear());
}

void TFrmConsole::ProcessPhoneBook(const QString& PCommand) {
    ::ProcessPhoneBook(PCommand, [this](TRetornoAllContacts& contacts) {
        // The record exists only during this callback, so DoGetAllContactList gets a pointer it
        // must not keep; with no owner the reply is decoded and dropped.
        if (FOwner)
            FOwner->DoGetAllContactList(&contacts);
    });
}

// ---- QR-code login --------------------------------------------------------------------------

void TFrmConsole::StartQrCode(TFormQrCodeType PQrCodeType, bool PViewForm) {
    // QR-code login lives in FQrCodeLogin, created in FormCreate; these methods only forward to
    // it.
    FQrCodeLogin->StartQrCode(PQrCodeType, PViewForm);
}

void TFrmConsole::StopQrCode(TFormQrCodeType PQrCodeType) {
    FQrCodeLogin->StopQrCode(PQrCodeType);
}
void TFrmConsole::ProcessQrCode(TClassPadrao* pClass) {
    FQrCodeLogin->ProcessQrCode(pClass);
}
void TFrmConsole::OnTimerGetQrCode() {
    FQrCodeLogin->OnTimerGetQrCode();
}
void TFrmConsole::Int_FrmQRCodeClose() {
    FQrCodeLogin->Int_FrmQRCodeClose();
}

void TFrmConsole::HideQrCodeForm() {
    // Only hides the form; its timer and login state stay with FQrCodeLogin.
    FrmQRCode->hide();
}
