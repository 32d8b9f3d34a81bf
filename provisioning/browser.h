#pragma once

#include <QPoint>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

class QWidget;

// How a navigation asks to be shown, in Chromium's numbering (3 to 6 open a new tab or window).
enum class TWindowOpenDisposition {
    Unknown = 0,
    CurrentTab = 1,
    SingletonTab = 2,
    NewForegroundTab = 3,
    NewBackgroundTab = 4,
    NewPopup = 5,
    NewWindow = 6,
    SaveToDisk = 7,
    OffTheRecord = 8,
    IgnoreAction = 9,
};

// The answer of the close callback: close at once, or wait until the host widget is destroyed.
enum TCefCloseBrowserAction { cbaClose, cbaDelay };

// Any stored number is representable, so an unknown one can be refused.
enum TCefProxyScheme : int { psHTTP, psSOCKS4, psSOCKS5 };
// The values of TBrowserNetworkSettings::ProxyType.
enum TProxyType : int { ptDirect, ptAutodetect, ptSystem, ptFixedServers, ptPacScript };

// The browser's network preferences. ProxyType: 0 direct, 1 autodetect, 2 system settings,
// 3 fixed servers, 4 proxy auto-configuration script.
struct TBrowserNetworkSettings {
    int ProxyType = 0;
    TCefProxyScheme ProxyScheme = psHTTP;
    QString ProxyServer;
    int ProxyPort = 80;
    QString ProxyUsername;
    QString ProxyPassword;
    QString ProxyScriptURL;
    QString ProxyByPassList;
    QString CustomHeaderName;
    QString CustomHeaderValue;
    int MaxConnectionsPerProxy = 32;

    bool operator==(const TBrowserNetworkSettings&) const = default;
};

// Memory figures of the status-bar hint.
struct TBrowserMemoryFigures {
    quint64 UsedMemory = 0;            // bytes: this process with the browser's helper processes
    quint64 TotalSystemMemory = 0;     // bytes
    quint64 AvailableSystemMemory = 0; // bytes
    unsigned MemoryLoad = 0;           // percent of system memory in use
};

// The embedded browser component that the console hosts: one page in a host widget. All
// callbacks run on the main thread; each may be assigned or cleared at any time, and an
// unassigned callback means the default answer (nothing cancelled, menu kept, download refused,
// close at once).
class TBrowser {
public:
    virtual ~TBrowser() = default;

    // Creates the page inside host and starts loading DefaultUrl(). False when it cannot be
    // created. OnAfterCreated follows from the event loop.
    virtual bool CreateBrowser(QWidget* host) = 0;
    // The page exists and can take scripts.
    virtual bool Initialized() const = 0;
    // A page exists (false before creation and after it has been closed).
    virtual bool HasBrowser() const = 0;

    virtual QString DefaultUrl() const = 0;
    virtual void SetDefaultUrl(const QString& url) = 0;

    // Runs code in the page's main frame. Without a page nothing happens.
    virtual void ExecuteJavaScript(const QString& code, const QString& scriptUrl, int startLine) = 0;
    virtual void StopLoad() = 0;
    virtual void ReloadIgnoreCache() = 0;
    // Starts closing the page: OnClose, then OnBeforeClose once the page is gone.
    virtual void CloseBrowser(bool forceClose) = 0;
    virtual void ResetZoomStep() = 0;
    virtual void DecZoomStep() = 0;
    // Opens the developer tools in their own window.
    virtual void ShowDevTools(const QPoint& inspectElementAt) = 0;
    // Reports through OnSentinelClose once the page's own shutdown has finished.
    virtual void StartSentinel() = 0;

    virtual TBrowserNetworkSettings NetworkSettings() const = 0;
    virtual void SetNetworkSettings(const TBrowserNetworkSettings& settings) = 0;
    // Applies the network settings to the running page.
    virtual void UpdatePreferences() = 0;

    virtual TBrowserMemoryFigures MemoryFigures() const = 0;

    std::function<void()> OnAfterCreated;
    std::function<void(const QString& title)> OnTitleChange;
    // One line the page wrote to its JavaScript console.
    std::function<void(const QString& message)> OnConsoleMessage;
    // Return true to cancel the popup inside the browser.
    std::function<bool(const QString& targetUrl, TWindowOpenDisposition disposition)> OnBeforePopup;
    // Return true to cancel the navigation.
    std::function<bool(const QString& targetUrl, TWindowOpenDisposition disposition)> OnOpenUrlFromTab;
    // Return true to empty the context menu.
    std::function<bool()> OnBeforeContextMenu;
    // Return true and set savePath to let a download start.
    std::function<bool(const QString& url, QString& savePath)> OnBeforeDownload;
    std::function<TCefCloseBrowserAction()> OnClose;
    std::function<void()> OnBeforeClose;
    std::function<void()> OnSentinelClose;
};

// Makes the browser component that consoles use: the Qt WebEngine one unless a test installed
// another factory.
using TBrowserFactory = std::function<std::unique_ptr<TBrowser>()>;
std::unique_ptr<TBrowser> NewBrowserComponent();
// Replaces the factory (tests); an empty one restores the default. Returns the previous one.
TBrowserFactory SetBrowserFactory(TBrowserFactory factory);
