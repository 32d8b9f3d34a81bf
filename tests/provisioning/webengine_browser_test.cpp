/*
 * Runs TWebEngineBrowser against a page served by a loopback TCP server, checking its callbacks,
 * the custom request header, delayed close and memory figures. Before each test, the fixture wires
 * the title, console and creation callbacks into counters and lists. Open creates the browser in a
 * host widget and waits for the page's single console line, which shows the page loaded and its
 * script ran. Tests that close the browser delete the host themselves; the QPointer lets TearDown
 * cope with that.
 */
#include "provisioning/webengine_browser.h"

#include "tests/common/wait.h"

#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// A page that changes its title and writes one console line, served over loopback; the server
// remembers the custom header of the last page request.
class PageServer {
public:
    PageServer() {
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Answer(*socket); });
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/").arg(m_server.serverPort()); }
    QString Header() const { return m_header; }

private:
    // Bytes are buffered across readyRead signals until the blank line that ends the headers, so a
    // request split over several reads is answered once.
    void Answer(QTcpSocket& socket) {
        m_request += socket.readAll();
        if (!m_request.contains("\r\n\r\n"))
            return;
        // Only "GET / " is the page; any other path, such as an icon request, gets a 404 with an
        // empty body and cannot overwrite m_header.
        const bool page = m_request.startsWith("GET / ");
        for (const QByteArray& line : m_request.split('\n'))
            if (page && line.toLower().startsWith("x-loja:"))
                m_header = QString::fromUtf8(line.mid(7).trimmed());
        m_request.clear();
        const QByteArray body =
            page ? QByteArray("<html><head><title>one</title></head><body><script>"
                              "document.title = 'two'; console.log('{\"name\":\"ready\"}');"
                              "</script></body></html>")
                 : QByteArray();
        socket.write("HTTP/1.1 " + QByteArray(page ? "200 OK" : "404 Not Found") +
                     "\r\nContent-Type: text/html\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
        socket.disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_request;
    QString m_header;
};

class WebEngineBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A port of 0 in the URL means listen failed.
        ASSERT_FALSE(m_server.Url().endsWith(QStringLiteral(":0/")));
        browser.OnTitleChange = [this](const QString& title) { titles << title; };
        browser.OnConsoleMessage = [this](const QString& line) { lines << line; };
        browser.OnAfterCreated = [this] { ++created; };
        browser.SetDefaultUrl(m_server.Url());
        host = new QWidget();
        host->resize(800, 600);
    }
    // The QPointer is null once a test has deleted the host, and deleting null does nothing.
    void TearDown() override { delete host.data(); }

    void Open() {
        ASSERT_TRUE(browser.CreateBrowser(host));
        // Exactly one line means the page's own ready message; ExecuteJavaScript adds further
        // lines later.
        ASSERT_TRUE(WaitUntil([this] { return lines.size() == 1; }, 30000));
    }

    PageServer m_server;
    TWebEngineBrowser browser;
    QPointer<QWidget> host;
    QStringList titles;
    QStringList lines;
    int created = 0;
};

TEST_F(WebEngineBrowserTest, LoadsTheDefaultPageAndReportsItsCallbacks) {
    Open();
    EXPECT_TRUE(browser.Initialized());
    EXPECT_EQ(created, 1);
    EXPECT_EQ(lines, QStringList{"{\"name\":\"ready\"}"});
    // Checked with contains because other titles may be reported before the script sets "two".
    EXPECT_TRUE(titles.contains(QStringLiteral("two")));

    browser.ExecuteJavaScript(QStringLiteral("console.log('from the test')"), QStringLiteral("about:blank"),
                              0);
    EXPECT_TRUE(WaitUntil([this] { return lines.contains(QStringLiteral("from the test")); }, 5000));
}

TEST_F(WebEngineBrowserTest, CustomHeaderGoesWithRequestsOnceApplied) {
    TBrowserNetworkSettings settings = browser.NetworkSettings();
    settings.CustomHeaderName = QStringLiteral("X-Loja");
    settings.CustomHeaderValue = QStringLiteral("0042");
    browser.SetNetworkSettings(settings);
    // The header goes with requests only once UpdatePreferences applies the settings, hence before
    // Open.
    browser.UpdatePreferences();
    Open();
    EXPECT_EQ(m_server.Header(), QStringLiteral("0042"));
}

TEST_F(WebEngineBrowserTest, DelayedCloseEndsWhenTheHostGoes) {
    Open();
    int closes = 0;
    int beforeCloses = 0;
    int sentinels = 0;
    browser.OnClose = [&closes] {
        ++closes;
        // Returning cbaDelay keeps the browser alive after CloseBrowser until its host widget is
        // gone.
        return cbaDelay;
    };
    browser.OnBeforeClose = [&] {
        ++beforeCloses;
        browser.StartSentinel();
    };
    browser.OnSentinelClose = [&sentinels] { ++sentinels; };

    browser.CloseBrowser(true);
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(browser.HasBrowser()) << "waits for its host";
    // Deleting the host ends the delayed close; OnBeforeClose then starts the sentinel, and its
    // close callback marks the end.
    delete host.data();
    ASSERT_TRUE(WaitUntil([&] { return sentinels == 1; }, 5000));
    EXPECT_EQ(beforeCloses, 1);
    EXPECT_FALSE(browser.HasBrowser());
    browser.ExecuteJavaScript(QStringLiteral("1"), QString(), 0); // nothing left to run it
}

TEST_F(WebEngineBrowserTest, MemoryFiguresAreConsistent) {
    // Read without Open, so the figures do not depend on a loaded page.
    const TBrowserMemoryFigures figures = browser.MemoryFigures();
    EXPECT_GT(figures.UsedMemory, 0u);
    EXPECT_GE(figures.TotalSystemMemory, figures.AvailableSystemMemory);
    EXPECT_GT(figures.TotalSystemMemory, figures.UsedMemory);
    EXPECT_LE(figures.MemoryLoad, 100u);
}

} // namespace
