/*
 * Declares the Qt WebEngine implementation of the TBrowser interface. It is also a QObject so that
 * engine signals can reach its private handlers for new-window requests, downloads and the loss of
 * the view or page. The view, page and developer-tools window are held through QPointer, and the
 * header interceptor is owned outright. The default URL and network settings are plain values kept
 * here, next to two flags for closing and the sentinel.
 */
#pragma once

#include "provisioning/browser.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QWebEngineNewWindowRequest;
class QWebEngineDownloadRequest;
class QWebEngineView;

// The browser component on Qt WebEngine: a view inside the host widget, showing one page of the
// program's persistent profile.
class TWebEngineBrowser final : public QObject, public TBrowser {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TWebEngineBrowser)

public:
    TWebEngineBrowser();
    // Declared here and defaulted out of line because std::unique_ptr needs HeaderInterceptor to
    // be a complete type wherever the destructor is compiled.
    ~TWebEngineBrowser() override;

    bool CreateBrowser(QWidget* host) override;
    bool Initialized() const override;
    bool HasBrowser() const override;
    QString DefaultUrl() const override { return m_defaultUrl; }
    // The inline setters here and at SetNetworkSettings only store the value; nothing in this
    // header pushes it into a view or page.
    void SetDefaultUrl(const QString& url) override { m_defaultUrl = url; }
    void ExecuteJavaScript(const QString& code, const QString& scriptUrl, int startLine) override;
    void StopLoad() override;
    void ReloadIgnoreCache() override;
    void CloseBrowser(bool forceClose) override;
    void ResetZoomStep() override;
    void DecZoomStep() override;
    void ShowDevTools(const QPoint& inspectElementAt) override;
    void StartSentinel() override;
    TBrowserNetworkSettings NetworkSettings() const override { return m_settings; }
    void SetNetworkSettings(const TBrowserNetworkSettings& settings) override { m_settings = settings; }
    void UpdatePreferences() override;
    TBrowserMemoryFigures MemoryFigures() const override;

private:
    class Page;
    class View;
    class HeaderInterceptor;

    void OnNewWindowRequested(QWebEngineNewWindowRequest& request);
    void OnDownloadRequested(QWebEngineDownloadRequest* download);
    void OnViewGone();
    void OnPageGone();

    QString m_defaultUrl;
    TBrowserNetworkSettings m_settings;
    std::unique_ptr<HeaderInterceptor> m_interceptor;
    // QPointer turns null by itself when the pointed-to QObject is destroyed, so these can be
    // tested before use instead of dangling.
    QPointer<View> m_view;
    QPointer<Page> m_page;
    QPointer<QWebEngineView> m_devTools;
    bool m_closing = false;
    bool m_sentinel = false;
};
