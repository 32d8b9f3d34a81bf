/*
 * Implements the scripted browser. Each override appends a line to Calls, and the Raise helpers
 * invoke the console's assigned callbacks, reporting whether one was assigned. Close and sentinel
 * callbacks arrive from the event loop through zero-delay timers tied to m_context, so they never
 * run inside the call that caused them and are dropped if the fake goes first.
 * ScopedFakeBrowserFactory installs a factory making fakes and puts the previous one back when
 * destroyed.
 */
#include "tests/console/fake_browser.h"

#include <QTimer>
#include <stdexcept>

bool FakeBrowser::CreateBrowser(QWidget* host) {
    Calls << QStringLiteral("CreateBrowser");
    // The exception comes before the host and Created are set, so a failed creation leaves the
    // fake uncreated.
    if (CreateThrows)
        throw std::runtime_error("browser creation failed");
    m_host = host;
    Created = CreateResult;
    return CreateResult;
}

void FakeBrowser::ExecuteJavaScript(const QString& code, const QString& scriptUrl, int startLine) {
    Calls << QStringLiteral("ExecuteJavaScript ") + code;
    // Each failing script uses up one of the counted failures; only scripts that do not throw
    // reach Scripts.
    if (ExecuteFailures > 0) {
        --ExecuteFailures;
        throw std::runtime_error("script failed");
    }
    Scripts << code;
    Q_UNUSED(scriptUrl);
    Q_UNUSED(startLine);
}

void FakeBrowser::CloseBrowser(bool forceClose) {
    Calls << QStringLiteral("CloseBrowser %1").arg(forceClose);
    // Without SimulateShutdown or a live browser, the close is only recorded.
    if (!SimulateShutdown || !HasBrowser())
        return;
    // With no OnClose handler, the close counts as cbaClose.
    const TCefCloseBrowserAction action = OnClose ? OnClose() : cbaClose;
    if (action == cbaClose || !m_host) {
        PageGone();
        return;
    }
    // Otherwise the page goes only when the host widget is destroyed; the m_context context drops
    // this connection if the fake is destroyed first.
    QObject::connect(m_host, &QObject::destroyed, &m_context, [this] { PageGone(); });
}

void FakeBrowser::PageGone() {
    // Created drops at once, so HasBrowser is false before the callbacks arrive.
    Created = false;
    QTimer::singleShot(0, &m_context, [this] {
        if (OnBeforeClose)
            OnBeforeClose();
        // The sentinel reports only if StartSentinel ran while a browser existed.
        if (m_sentinel && OnSentinelClose)
            OnSentinelClose();
        m_sentinel = false;
    });
}

void FakeBrowser::ShowDevTools(const QPoint& inspectElementAt) {
    Calls << QStringLiteral("ShowDevTools %1,%2").arg(inspectElementAt.x()).arg(inspectElementAt.y());
}

void FakeBrowser::StartSentinel() {
    Calls << QStringLiteral("StartSentinel");
    if (HasBrowser()) {
        m_sentinel = true;
        return;
    }
    // Without a browser the sentinel reports the close at once, from the event loop.
    QTimer::singleShot(0, &m_context, [this] {
        if (OnSentinelClose)
            OnSentinelClose();
    });
}

void FakeBrowser::SetNetworkSettings(const TBrowserNetworkSettings& settings) {
    Calls << QStringLiteral("SetNetworkSettings");
    m_settings = settings;
}

QStringList FakeBrowser::CallsStartingWith(const QString& prefix) const {
    QStringList matching;
    for (const QString& call : Calls)
        if (call.startsWith(prefix))
            matching << call;
    return matching;
}

bool FakeBrowser::RaiseTitleChange(const QString& title) {
    if (!OnTitleChange)
        return false;
    OnTitleChange(title);
    return true;
}

bool FakeBrowser::RaiseConsoleMessage(const QString& message) {
    if (!OnConsoleMessage)
        return false;
    OnConsoleMessage(message);
    return true;
}

bool FakeBrowser::RaiseAfterCreated() {
    if (!OnAfterCreated)
        return false;
    OnAfterCreated();
    return true;
}

ScopedFakeBrowserFactory::ScopedFakeBrowserFactory()
    : m_previous(SetBrowserFactory([this] {
        auto browser = std::make_unique<FakeBrowser>();
        m_last = browser.get();
        return browser;
    })) {}

ScopedFakeBrowserFactory::~ScopedFakeBrowserFactory() {
    SetBrowserFactory(std::move(m_previous));
}
