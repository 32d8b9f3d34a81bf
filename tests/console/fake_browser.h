#pragma once

#include "provisioning/browser.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

// A scriptable browser component: records every call (one line each, "ExecuteJavaScript" lines
// carry the script) and lets a test raise every callback. With SimulateShutdown it closes like
// the real one: OnClose, then, once the host widget is gone (or at once for cbaClose),
// OnBeforeClose and the sentinel from the event loop.
class FakeBrowser final : public TBrowser {
public:
    // Behaviour a test may change.
    bool CreateResult = true;
    bool CreateThrows = false;
    bool InitializedResult = true;
    bool BrowserExists = true; // HasBrowser() once created
    int ExecuteFailures = 0;   // the next n scripts throw
    bool SimulateShutdown = false;
    TBrowserMemoryFigures Figures;

    // What happened.
    QStringList Calls;
    QStringList Scripts;
    bool Created = false;

    bool CreateBrowser(QWidget* host) override;
    bool Initialized() const override { return InitializedResult; }
    bool HasBrowser() const override { return Created && BrowserExists; }
    QString DefaultUrl() const override { return m_defaultUrl; }
    void SetDefaultUrl(const QString& url) override { m_defaultUrl = url; }
    void ExecuteJavaScript(const QString& code, const QString& scriptUrl, int startLine) override;
    void StopLoad() override { Calls << QStringLiteral("StopLoad"); }
    void ReloadIgnoreCache() override { Calls << QStringLiteral("ReloadIgnoreCache"); }
    void CloseBrowser(bool forceClose) override;
    void ResetZoomStep() override { Calls << QStringLiteral("ResetZoomStep"); }
    void DecZoomStep() override { Calls << QStringLiteral("DecZoomStep"); }
    void ShowDevTools(const QPoint& inspectElementAt) override;
    void StartSentinel() override;
    TBrowserNetworkSettings NetworkSettings() const override { return m_settings; }
    void SetNetworkSettings(const TBrowserNetworkSettings& settings) override;
    void UpdatePreferences() override { Calls << QStringLiteral("UpdatePreferences"); }
    TBrowserMemoryFigures MemoryFigures() const override { return Figures; }

    // The recorded calls with this prefix.
    QStringList CallsStartingWith(const QString& prefix) const;
    // Raises a callback when it is assigned; false when it is not.
    bool RaiseTitleChange(const QString& title = QStringLiteral("title"));
    bool RaiseConsoleMessage(const QString& message);
    bool RaiseAfterCreated();

private:
    void PageGone();

    QString m_defaultUrl;
    TBrowserNetworkSettings m_settings;
    QPointer<QWidget> m_host;
    bool m_sentinel = false;
    QObject m_context; // cancels pending deliveries when the fake goes
};

// Installs FakeBrowser as the browser factory for its lifetime; Last() is the latest one made.
class ScopedFakeBrowserFactory final {
public:
    ScopedFakeBrowserFactory();
    ~ScopedFakeBrowserFactory();
    ScopedFakeBrowserFactory(const ScopedFakeBrowserFactory&) = delete;
    ScopedFakeBrowserFactory& operator=(const ScopedFakeBrowserFactory&) = delete;

    FakeBrowser* Last() const { return m_last; }

private:
    FakeBrowser* m_last = nullptr;
    TBrowserFactory m_previous;
};
