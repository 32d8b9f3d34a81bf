#pragma once

#include "provisioning/browser.h"

#include <QList>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QString>

// The program's own downloads (the injected script) go the way the browser's pages go: through
// the fixed proxy the settings name, past the same bypass list, or as the system says for
// "System", "Autodetect" and a configuration script, which Qt Network cannot run itself.
// Loopback addresses are never proxied, as in the browser.
class TBrowserProxyFactory final : public QNetworkProxyFactory {
public:
    explicit TBrowserProxyFactory(TBrowserNetworkSettings settings);

    QList<QNetworkProxy> queryProxy(const QNetworkProxyQuery& query) override;

    // Whether the settings' bypass list (or loopback) sends host past the proxy. Entries: a host
    // name with * wildcards, a name starting with a dot for its subdomains, an address or a
    // subnet ("10.0.0.0/8"), and "<local>" for names without a dot; a scheme or port given with
    // an entry is not compared.
    bool Bypassed(const QString& host) const;

private:
    QNetworkProxy FixedProxy() const;

    TBrowserNetworkSettings m_settings;
    QStringList m_bypass;
};
