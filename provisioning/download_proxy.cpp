/*
 * Decides, for each network request, whether it goes through the configured proxy. The constructor
 * reduces every bypass entry to its host or address part once. queryProxy then takes the request's
 * host and chooses by proxy type: for fixed servers it checks the bypass list and builds the
 * proxy; for system, autodetect and script modes it asks the operating system.
 */
#include "provisioning/download_proxy.h"

#include "provisioning/network_settings.h"

#include <QHostAddress>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QUrl>
#include <utility>

namespace {

Q_LOGGING_CATEGORY(lcDownloadProxy, "mensora.download.proxy")

// "http://host:8080" or "host:8080" -> "host"; addresses and subnets are kept whole.
QString EntryHost(QString entry) {
    const int scheme = entry.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        entry = entry.mid(scheme + 3);
    // A bracketed IPv6 entry such as "[::1]:8080" yields "::1". An unbracketed one has several
    // colons and is kept whole, so its colons are not taken for a port.
    if (entry.startsWith(QLatin1Char('[')))
        return entry.mid(1).section(QLatin1Char(']'), 0, 0);
    if (entry.count(QLatin1Char(':')) == 1)
        return entry.section(QLatin1Char(':'), 0, 0);
    return entry;
}

bool InSubnet(const QString& host, const QString& entry) {
    const QHostAddress address(host);
    // Only a host written as an address can match here; a name such as "localhost" is left to
    // NameMatches.
    if (address.isNull())
        return false;
    if (entry.contains(QLatin1Char('/'))) {
        const auto subnet = QHostAddress::parseSubnet(entry);
        // parseSubnet gives a negative prefix length for text it cannot read, so a malformed
        // subnet matches nothing.
        return subnet.second >= 0 && address.isInSubnet(subnet);
    }
    return QHostAddress(entry) == address;
}

bool NameMatches(const QString& host, const QString& entry) {
    if (entry == QLatin1String("<local>"))
        return !host.contains(QLatin1Char('.')) && !host.contains(QLatin1Char(':'));
    if (entry.startsWith(QLatin1Char('.')))
        return host.endsWith(entry, Qt::CaseInsensitive);
    const QRegularExpression pattern(QRegularExpression::wildcardToRegularExpression(entry),
                                     QRegularExpression::CaseInsensitiveOption);
    return pattern.match(host).hasMatch();
}

bool Loopback(const QString& host) {
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 ||
           QHostAddress(host).isLoopback();
}

} // namespace

TBrowserProxyFactory::TBrowserProxyFactory(TBrowserNetworkSettings settings)
    : m_settings(std::move(settings)) {
    for (const QString& entry : BypassEntries(m_settings.ProxyByPassList))
        m_bypass << EntryHost(entry);
}

bool TBrowserProxyFactory::Bypassed(const QString& host) const {
    // Loopback is checked before the list, so no bypass setting can send it through the proxy.
    if (Loopback(host))
        return true;
    for (const QString& entry : m_bypass)
        if (InSubnet(host, entry) || NameMatches(host, entry))
            return true;
    return false;
}

QNetworkProxy TBrowserProxyFactory::FixedProxy() const {
    const QString server = m_settings.ProxyServer.trimmed();
    const auto port = quint16(m_settings.ProxyPort);
    if (m_settings.ProxyScheme == psSOCKS5)
        return QNetworkProxy(QNetworkProxy::Socks5Proxy, server, port);
    // Only the HTTP proxy carries the configured user name and password; the SOCKS5 one is built
    // without them.
    return QNetworkProxy(QNetworkProxy::HttpProxy, server, port, m_settings.ProxyUsername,
                         m_settings.ProxyPassword);
}

QList<QNetworkProxy> TBrowserProxyFactory::queryProxy(const QNetworkProxyQuery& query) {
    // The peer name is preferred, and the URL's host is used when the query names no peer.
    const QString host = query.peerHostName().isEmpty() ? query.url().host() : query.peerHostName();
    switch (m_settings.ProxyType) {
    case ptFixedServers:
        if (Bypassed(host))
            return {QNetworkProxy(QNetworkProxy::NoProxy)};
        // Qt Network speaks no SOCKS4, and going round the proxy would surprise: no way at all,
        // so the download fails.
        if (m_settings.ProxyScheme == psSOCKS4) {
            qCWarning(lcDownloadProxy) << "a SOCKS4 proxy cannot carry the script download";
            return {};
        }
        return {FixedProxy()};
    case ptAutodetect:
    case ptSystem:
    case ptPacScript:
        // These modes are resolved from the operating system's proxy settings for this query.
        return systemProxyForQuery(query);
    // Any other type goes straight to the host, without a proxy.
    default:
        return {QNetworkProxy(QNetworkProxy::NoProxy)};
    }
}
