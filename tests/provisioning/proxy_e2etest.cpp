#include "provisioning/config_cef.h"
#include "provisioning/ini_file.h"
#include "provisioning/network_settings.h"
#include "provisioning/webengine_browser.h"
#include "tests/common/qt_printers.h"
#include "tests/common/wait.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// An HTTP proxy on loopback that answers every request with a page and remembers the request
// lines. The page asks for an address of the bypass list and says how that went.
class RecordingProxy {
public:
    RecordingProxy() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(*socket); });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    int Port() const { return m_server.serverPort(); }
    const QStringList& Requests() const { return m_requests; }

private:
    void Answer(QTcpSocket& socket) {
        const QByteArray request = socket.readAll();
        m_requests << QString::fromLatin1(request.left(request.indexOf('\r')));
        const QByteArray body = "<html><body><script>"
                                "fetch('http://direct.invalid/', {mode: 'no-cors'})"
                                ".then(() => console.log('through the proxy'), () => console.log('direct'));"
                                "</script></body></html>";
        socket.write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket.disconnectFromHost();
    }

    QTcpServer m_server;
    QStringList m_requests;
};

// The stored proxy and bypass list are in force in the page after a start: the chat page goes
// through the proxy, a bypassed address does not.
TEST(ProxyE2E, StoredProxyAndBypassListAreInForceAfterAStart) {
    QTemporaryDir home;
    qputenv("MENSORA_HOME", QFile::encodeName(home.path()));
    RecordingProxy proxy;
    ASSERT_NE(proxy.Port(), 0);
    TBrowserNetworkSettings settings;
    settings.ProxyType = 3;
    settings.ProxyServer = u"127.0.0.1"_s;
    settings.ProxyPort = proxy.Port();
    settings.ProxyByPassList = u"direct.invalid"_s;
    {
        TIniFile ini(home.filePath(u"ConfZAvoziz.ini"_s));
        WriteNetworkSettings(ini, settings);
        ASSERT_TRUE(ini.UpdateFile());
    }
    ASSERT_TRUE(CreateGlobalCEFApp()->StartMainProcess());

    // The page's answer; Chromium writes notices of its own to the console as well.
    const QStringList answers{u"direct"_s, u"through the proxy"_s};
    QStringList lines;
    {
        TWebEngineBrowser browser;
        browser.OnConsoleMessage = [&lines, &answers](const QString& line) {
            if (answers.contains(line))
                lines << line;
        };
        browser.SetDefaultUrl(u"http://mensora.invalid/"_s);
        QWidget host;
        host.resize(400, 300);
        ASSERT_TRUE(browser.CreateBrowser(&host));
        EXPECT_TRUE(WaitUntil([&lines] { return !lines.isEmpty(); }, 60000));
    }
    EXPECT_EQ(lines, QStringList{u"direct"_s});
    // The page (and its icon) through the proxy, the bypassed address never.
    EXPECT_TRUE(proxy.Requests().contains(u"GET http://mensora.invalid/ HTTP/1.1"_s))
        << proxy.Requests().join(u' ').toStdString();
    EXPECT_TRUE(proxy.Requests().filter(u"direct.invalid"_s).isEmpty())
        << proxy.Requests().join(u' ').toStdString();
    DestroyGlobalCEFApp();
    qunsetenv("MENSORA_HOME");
}

} // namespace
