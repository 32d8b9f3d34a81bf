#include "provisioning/webengine_browser.h"

#include "provisioning/config_cef.h"
#include "provisioning/network_settings.h"

#include <QAuthenticator>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QMutex>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEngineDownloadRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <algorithm>
#include <array>
#include <unistd.h>

namespace {

// Chromium's zoom steps; one "zoom out" moves to the next smaller one.
constexpr std::array<double, 17> kZoomFactors = {0.25, 1.0 / 3.0, 0.5,  2.0 / 3.0, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                 1.25, 1.5,       1.75, 2.0,       2.5,  3.0, 4.0, 5.0};

TWindowOpenDisposition DispositionOf(QWebEngineNewWindowRequest::DestinationType destination) {
    switch (destination) {
    case QWebEngineNewWindowRequest::InNewTab:
        return TWindowOpenDisposition::NewForegroundTab;
    case QWebEngineNewWindowRequest::InNewBackgroundTab:
        return TWindowOpenDisposition::NewBackgroundTab;
    case QWebEngineNewWindowRequest::InNewDialog:
        return TWindowOpenDisposition::NewPopup;
    case QWebEngineNewWindowRequest::InNewWindow:
        break;
    }
    return TWindowOpenDisposition::NewWindow;
}

// Resident memory of one process in bytes; 0 when it is gone.
quint64 ResidentBytes(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields.at(1).toULongLong() * quint64(sysconf(_SC_PAGESIZE));
}

// This process and every process below it: the browser's helpers are its descendants.
quint64 ProcessTreeResidentBytes() {
    QMultiMap<qint64, qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // The command name may hold blanks and parentheses: fields follow the last ')'.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1)
            children.insert(fields.at(1).toLongLong(), pid);
    }
    quint64 total = 0;
    QList<qint64> pending{qint64(getpid())};
    while (!pending.isEmpty()) {
        const qint64 pid = pending.takeLast();
        total += ResidentBytes(pid);
        pending.append(children.values(pid));
    }
    return total;
}

// MemTotal and MemAvailable of /proc/meminfo, in bytes.
std::pair<quint64, quint64> SystemMemory() {
    QFile meminfo(QStringLiteral("/proc/meminfo"));
    quint64 total = 0;
    quint64 available = 0;
    if (!meminfo.open(QIODevice::ReadOnly))
        return {0, 0};
    // A /proc file reports no size: read it whole rather than testing for its end.
    const QList<QByteArray> lines = meminfo.readAll().split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 2)
            continue;
        if (fields.at(0) == "MemTotal:")
            total = fields.at(1).toULongLong() * 1024;
        else if (fields.at(0) == "MemAvailable:")
            available = fields.at(1).toULongLong() * 1024;
    }
    return {total, available};
}

QWebEngineProfile* ChatProfile() {
    if (GlobalCEFApp)
        if (QWebEngineProfile* profile = GlobalCEFApp->Profile())
            return profile;
    return QWebEngineProfile::defaultProfile();
}

TBrowserFactory& BrowserFactory() {
    static TBrowserFactory factory;
    return factory;
}

} // namespace

std::unique_ptr<TBrowser> NewBrowserComponent() {
    if (const TBrowserFactory& factory = BrowserFactory())
        return factory();
    return std::make_unique<TWebEngineBrowser>();
}

TBrowserFactory SetBrowserFactory(TBrowserFactory factory) {
    return std::exchange(BrowserFactory(), std::move(factory));
}

// Adds the one custom request header to every request of the page.
class TWebEngineBrowser::HeaderInterceptor final : public QWebEngineUrlRequestInterceptor {
public:
    void SetHeader(const QString& name, const QString& value) {
        QMutexLocker lock(&m_mutex);
        m_name = name.trimmed().toUtf8();
        m_value = value.toUtf8();
    }
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        QMutexLocker lock(&m_mutex);
        if (!m_name.isEmpty())
            info.setHttpHeader(m_name, m_value);
    }

private:
    QMutex m_mutex;
    QByteArray m_name;
    QByteArray m_value;
};

class TWebEngineBrowser::Page final : public QWebEnginePage {
public:
    Page(QWebEngineProfile* profile, TWebEngineBrowser* owner)
        : QWebEnginePage(profile, owner)
        , m_owner(owner) {}

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        if (m_owner->OnConsoleMessage)
            m_owner->OnConsoleMessage(message);
    }

private:
    TWebEngineBrowser* m_owner;
};

class TWebEngineBrowser::View final : public QWebEngineView {
public:
    View(QWidget* host, TWebEngineBrowser* owner)
        : QWebEngineView(host)
        , m_owner(owner) {}

protected:
    void contextMenuEvent(QContextMenuEvent* event) override {
        if (m_owner->OnBeforeContextMenu && m_owner->OnBeforeContextMenu())
            return;
        QWebEngineView::contextMenuEvent(event);
    }

private:
    TWebEngineBrowser* m_owner;
};

// Every page starts with the stored settings, so a new console shows and sends what is saved.
TWebEngineBrowser::TWebEngineBrowser()
    : m_settings(StoredNetworkSettings())
    , m_interceptor(std::make_unique<HeaderInterceptor>()) {
    UpdatePreferences();
}

TWebEngineBrowser::~TWebEngineBrowser() {
    // No callback may reach an owner that is going away; the page goes before its interceptor.
    disconnect();
    if (m_page)
        m_page->disconnect(this);
    if (m_view)
        m_view->disconnect(this);
    delete m_devTools;
    delete m_view;
    delete m_page;
}

bool TWebEngineBrowser::CreateBrowser(QWidget* host) {
    if (m_page)
        return true;
    if (!host)
        return false;
    QWebEngineProfile* profile = ChatProfile();
    m_page = new Page(profile, this);
    m_page->setUrlRequestInterceptor(m_interceptor.get());
    m_view = new View(host, this);
    m_view->setPage(m_page);
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(m_view);

    connect(m_page, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
        if (OnTitleChange)
            OnTitleChange(title);
    });
    connect(m_page, &QWebEnginePage::newWindowRequested, this, &TWebEngineBrowser::OnNewWindowRequested);
    connect(m_page, &QWebEnginePage::proxyAuthenticationRequired, this,
            [this](const QUrl&, QAuthenticator* authenticator, const QString&) {
                authenticator->setUser(m_settings.ProxyUsername);
                authenticator->setPassword(m_settings.ProxyPassword);
            });
    connect(profile, &QWebEngineProfile::downloadRequested, this, &TWebEngineBrowser::OnDownloadRequested);
    connect(m_view, &QObject::destroyed, this, &TWebEngineBrowser::OnViewGone);
    connect(m_page, &QObject::destroyed, this, &TWebEngineBrowser::OnPageGone);

    if (!m_defaultUrl.isEmpty())
        m_page->load(QUrl(m_defaultUrl));
    QTimer::singleShot(0, this, [this] {
        if (OnAfterCreated && m_page)
            OnAfterCreated();
    });
    return true;
}

bool TWebEngineBrowser::Initialized() const {
    return m_page && !m_closing;
}

bool TWebEngineBrowser::HasBrowser() const {
    return m_page;
}

void TWebEngineBrowser::ExecuteJavaScript(const QString& code, const QString&, int) {
    // Qt runs a script text as it is: the script address and start line only named it in logs.
    if (m_page)
        m_page->runJavaScript(code);
}

void TWebEngineBrowser::StopLoad() {
    if (m_page)
        m_page->triggerAction(QWebEnginePage::Stop);
}

void TWebEngineBrowser::ReloadIgnoreCache() {
    if (m_page)
        m_page->triggerAction(QWebEnginePage::ReloadAndBypassCache);
}

void TWebEngineBrowser::CloseBrowser(bool) {
    // Qt has no graceful close of a page: every close is a forced one.
    if (!m_page || m_closing)
        return;
    m_closing = true;
    const TCefCloseBrowserAction action = OnClose ? OnClose() : cbaClose;
    if (action == cbaClose && m_view)
        m_view->deleteLater();
    // cbaDelay: the page goes when its host widget (and with it the view) is destroyed.
}

void TWebEngineBrowser::OnViewGone() {
    if (m_page)
        m_page->deleteLater();
}

void TWebEngineBrowser::OnPageGone() {
    m_closing = false;
    delete m_devTools;
    // Run outside the page's destruction, from the event loop.
    QTimer::singleShot(0, this, [this] {
        if (OnBeforeClose)
            OnBeforeClose();
        if (m_sentinel) {
            m_sentinel = false;
            if (OnSentinelClose)
                OnSentinelClose();
        }
    });
}

void TWebEngineBrowser::StartSentinel() {
    if (m_page) {
        m_sentinel = true;
        return;
    }
    QTimer::singleShot(0, this, [this] {
        if (OnSentinelClose)
            OnSentinelClose();
    });
}

void TWebEngineBrowser::ResetZoomStep() {
    if (m_page)
        m_page->setZoomFactor(1.0);
}

void TWebEngineBrowser::DecZoomStep() {
    if (!m_page)
        return;
    const double current = m_page->zoomFactor();
    const auto below = std::find_if(kZoomFactors.rbegin(), kZoomFactors.rend(),
                                    [current](double factor) { return factor < current - 1e-3; });
    if (below != kZoomFactors.rend())
        m_page->setZoomFactor(*below);
}

void TWebEngineBrowser::ShowDevTools(const QPoint&) {
    // Qt WebEngine cannot inspect the element at a point without a context menu: the tools open
    // on the whole page.
    if (!m_page)
        return;
    if (!m_devTools) {
        m_devTools = new QWebEngineView();
        m_devTools->setAttribute(Qt::WA_DeleteOnClose);
        m_devTools->setWindowTitle(QStringLiteral("DevTools"));
        m_devTools->resize(1000, 700);
        auto* toolsPage = new QWebEnginePage(m_page->profile(), m_devTools);
        m_devTools->setPage(toolsPage);
        m_page->setDevToolsPage(toolsPage);
    }
    m_devTools->show();
    m_devTools->raise();
}

void TWebEngineBrowser::OnNewWindowRequested(QWebEngineNewWindowRequest& request) {
    // Chromium reports a middle- or control-click on a link as a background tab: that is the
    // "open from tab" case; every other new window is a popup. Qt opens nothing unless asked,
    // so a request the callback does not cancel is dropped as well.
    const QString target = request.requestedUrl().toString();
    const TWindowOpenDisposition disposition = DispositionOf(request.destination());
    if (disposition == TWindowOpenDisposition::NewBackgroundTab && request.isUserInitiated()) {
        if (OnOpenUrlFromTab)
            OnOpenUrlFromTab(target, disposition);
        return;
    }
    if (OnBeforePopup)
        OnBeforePopup(target, disposition);
}

void TWebEngineBrowser::OnDownloadRequested(QWebEngineDownloadRequest* download) {
    if (!m_page || download->page() != m_page)
        return;
    QString savePath;
    if (OnBeforeDownload && OnBeforeDownload(download->url().toString(), savePath) && !savePath.isEmpty()) {
        const QFileInfo target(savePath);
        download->setDownloadDirectory(target.absolutePath());
        download->setDownloadFileName(target.fileName());
        download->accept();
        return;
    }
    download->cancel();
}

// The proxy was decided when the runtime started (a change waits for the next start); the
// header goes with the page's next requests.
void TWebEngineBrowser::UpdatePreferences() {
    m_interceptor->SetHeader(m_settings.CustomHeaderName, m_settings.CustomHeaderValue);
}

TBrowserMemoryFigures TWebEngineBrowser::MemoryFigures() const {
    TBrowserMemoryFigures figures;
    figures.UsedMemory = ProcessTreeResidentBytes();
    const auto [total, available] = SystemMemory();
    figures.TotalSystemMemory = total;
    figures.AvailableSystemMemory = available;
    if (total > 0)
        figures.MemoryLoad = unsigned((total - std::min(available, total)) * 100 / total);
    return figures;
}
