/*
 * Tests TBrowserProxyFactory, which turns the browser's network settings into Qt Network proxy
 * answers for downloads. Bypassed decides which hosts skip the proxy, and queryProxy returns the
 * proxy list for one request. The factory is built once from settings and then queried per host.
 */
#include "provisioning/download_proxy.h"

#include "tests/common/qt_printers.h"

#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Blanks around the server name check that it is trimmed, since the expected proxy host is plain
// "proxy.corp". The port and bypass list are fixed per call.
TBrowserNetworkSettings FixedServer(TCefProxyScheme scheme, const QString& bypass = {}) {
    TBrowserNetworkSettings s;
    s.ProxyType = ptFixedServers;
    s.ProxyScheme = scheme;
    s.ProxyServer = QStringLiteral(" proxy.corp ");
    s.ProxyPort = 3128;
    s.ProxyByPassList = bypass;
    return s;
}

// Entries may be separated by ';', ',' or blanks. "*.intra.example" matches subdomains but not the
// bare domain. ".lan" matches a suffix only after a dot. The scheme and port are stripped from an
// entry. "<local>" matches dotless names such as "printer". A CIDR range and a bracketed IPv6
// address with a port also count. Loopback names and addresses go direct without being listed.
// Matching ignores letter case.
TEST(DownloadProxy, TheBypassListAndLoopbackGoDirect) {
    const TBrowserProxyFactory factory(
        FixedServer(psHTTP, QStringLiteral("*.intra.example; .lan, http://erp.example:8080 <local>;"
                                           "10.0.0.0/8 [fd00::1]:443")));
    const struct {
        const char* host;
        bool bypassed;
    } cases[] = {
        {"a.intra.example", true},  {"A.INTRA.EXAMPLE", true},
        {"intra.example", false},   {"box.lan", true},
        {"boxlan.com", false},      {"erp.example", true},
        {"erp.example.com", false}, {"printer", true},
        {"10.1.2.3", true},         {"11.1.2.3", false},
        {"fd00::1", true},          {"localhost", true},
        {"127.0.0.1", true},        {"::1", true},
        {"script.example", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(factory.Bypassed(QString::fromLatin1(c.host)), c.bypassed) << c.host;
}

// Direct settings answer NoProxy. A listed host answers NoProxy even when a proxy with credentials
// is configured. SOCKS5 maps to Socks5Proxy. SOCKS4 gets an empty list, so no connection is
// offered at all, not even a direct one.
TEST(DownloadProxy, EachProxyTypeGivesTheWayItsSettingsSay) {
    TBrowserNetworkSettings direct;
    TBrowserNetworkSettings withCredentials = FixedServer(psHTTP, QStringLiteral("erp.example"));
    withCredentials.ProxyUsername = QStringLiteral("ana");
    withCredentials.ProxyPassword = QStringLiteral("s3nh@");
    const struct {
        const char* name;
        TBrowserNetworkSettings settings;
        QString host;
        QList<QNetworkProxy> expected;
    } cases[] = {
        {"direct", direct, QStringLiteral("script.example"), {QNetworkProxy(QNetworkProxy::NoProxy)}},
        {"HTTP with credentials",
         withCredentials,
         QStringLiteral("script.example"),
         {QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("proxy.corp"), 3128, QStringLiteral("ana"),
                        QStringLiteral("s3nh@"))}},
        {"bypassed host",
         withCredentials,
         QStringLiteral("erp.example"),
         {QNetworkProxy(QNetworkProxy::NoProxy)}},
        {"SOCKS5",
         FixedServer(psSOCKS5),
         QStringLiteral("script.example"),
         {QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("proxy.corp"), 3128)}},
        {"SOCKS4, which Qt Network lacks", FixedServer(psSOCKS4), QStringLiteral("script.example"), {}},
    };
    for (const auto& c : cases) {
        TBrowserProxyFactory factory(c.settings);
        const QList<QNetworkProxy> proxies =
            factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("http://%1/js.abr").arg(c.host))));
        EXPECT_EQ(proxies, c.expected) << c.name;
    }
}

} // namespace
