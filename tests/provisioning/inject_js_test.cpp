/*
 * Tests ZAvozizJS, which loads, validates, downloads and stores the script to inject, together
 * with the TUrlIndy downloader and the TDadosApp folder search. Each test gets a temporary program
 * folder, a loopback ScriptServer named as the download address under [Servico] Script, scripted
 * dialogs that capture message boxes, and a global configuration whose clock runs m_minutesLater
 * minutes ahead. Within fifty minutes of the recorded time the local file is used. After that a
 * download is tried and checked with ValidaJs; a good download is stored with a byte order mark,
 * and on any failure the held script is kept.
 */
#include "provisioning/inject_js.h"

#include "provisioning/config_cef.h"
#include "provisioning/exe_path.h"
#include "provisioning/script_download.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"
#include "tests/common/qt_printers.h"
#include "tests/common/scripted_dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// These are the three columns ValidaJs requires in the script's first line.
const QString kHeader = QStringLiteral("Version_JS;Version_ZAvozizMin;Version_CEF4Min");

// The defaults make a valid script of exactly the minimum line count; a test changes one field per
// case.
struct ScriptSpec {
    int lines = ZAvozizJS::ZAvozizJS_JSLinhasMInimas;
    QString header = QStringLiteral("//") + kHeader;
    QString values = QStringLiteral("//2.1.0;4.0.3.4;78.3.0");
    QStringList markers = {QStringLiteral("if (!window.Store) {"), QStringLiteral("window.WAPI = {};"),
                           QStringLiteral("window.Store.Chat.find(id);")};
    QString tag = QStringLiteral("local");
};

// A script of the given length: two header lines, the markers, then filler that carries a
// tag (to tell scripts apart) and accented text (to see the encoding).
QStringList MakeScript(const ScriptSpec& spec = {}) {
    // The header and values come first and the markers right after them. Filler pads up to
    // spec.lines, and mid cuts the list down when spec.lines is smaller, so 1399 gives exactly
    // 1399 lines.
    QStringList lines{spec.header, spec.values};
    lines += spec.markers;
    while (lines.size() < spec.lines)
        lines.append(QStringLiteral("// %1 linha %2 — ação").arg(spec.tag).arg(lines.size()));
    return lines.mid(0, spec.lines);
}

// Lines are joined with '\n' plus a final newline and no byte order mark, so a stored file should
// equal the mark followed by these bytes.
QByteArray ScriptBytes(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toUtf8() + '\n';
}

void WriteFile(const QString& path, const QByteArray& data) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// A missing file reads as empty, so comparisons fail instead of throwing.
QByteArray ReadFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A loopback HTTP server serving one answer per request, in the chosen way.
class ScriptServer final {
public:
    // Serve sends the whole body. Truncate declares the full length but sends half. Silent never
    // answers, so the client has to time out. NotFound answers 404.
    enum class Mode { Serve, Truncate, Silent, NotFound };

    // Port 0 lets the system choose a free port, which Url and Port then report.
    ScriptServer() {
        m_server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] { Accept(); });
    }

    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/js.abr").arg(m_server.serverPort()); }
    int Port() const { return m_server.serverPort(); }
    void Set(Mode mode, const QByteArray& body = {}) {
        m_mode = mode;
        m_body = body;
    }
    int Requests() const { return m_requests; }
    const QStringList& RequestLines() const { return m_requestLines; }

private:
    // Bytes are collected per socket until the blank line that ends the headers; any request body
    // is ignored.
    void Accept() {
        while (QTcpSocket* socket = m_server.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                m_request[socket] += socket->readAll();
                if (m_request[socket].contains("\r\n\r\n"))
                    Answer(socket);
            });
        }
    }

    void Answer(QTcpSocket* socket) {
        ++m_requests;
        m_requestLines << QString::fromLatin1(m_request[socket].left(m_request[socket].indexOf('\r')));
        switch (m_mode) {
        // Returning before disconnectFromHost leaves the connection open with no answer.
        case Mode::Silent:
            return;
        case Mode::NotFound:
            socket->write("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            break;
        case Mode::Serve:
        case Mode::Truncate: {
            const qsizetype declared = m_body.size();
            // For a 1000-byte body, Truncate sends Content-Length 1000 but only 500 bytes, so the
            // client sees an incomplete transfer.
            const QByteArray sent = m_mode == Mode::Serve ? m_body : m_body.left(declared / 2);
            socket->write(
                "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nConnection: close\r\nContent-Length: " +
                QByteArray::number(declared) + "\r\n\r\n" + sent);
            break;
        }
        }
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    // Answers 404 until a test chooses another mode.
    Mode m_mode = Mode::NotFound;
    QByteArray m_body;
    QHash<QTcpSocket*, QByteArray> m_request;
    int m_requests = 0;
    QStringList m_requestLines;
};

// Every test gets its own program directory, temporary folder and runtime configuration
// (whose clock the test moves), with the download address pointing at the loopback server.
class InjectJs : public ::testing::Test {
protected:
    // TMPDIR points inside home, so temporary download files land there and go away with the
    // folder. The settings file names the loopback server as the script address before the first
    // runtime start reads it.
    void SetUp() override {
        ASSERT_TRUE(m_home.isValid());
        QDir(m_home.path()).mkpath(QStringLiteral("tmp"));
        qputenv("MENSORA_HOME", m_home.path().toUtf8());
        qputenv("TMPDIR", m_home.filePath(QStringLiteral("tmp")).toUtf8());
        TTranslatorInject().SetTranslator(TL_Portugues_BR);
        WriteFile(m_home.filePath(QStringLiteral("ConfZAvoziz.ini")),
                  "[Servico]\nScript=" + m_server.Url().toUtf8() + "\n");
        RestartRuntime();
    }

    void TearDown() override {
        DestroyGlobalCEFApp();
        qunsetenv("MENSORA_HOME");
        qunsetenv("TMPDIR");
    }

    // What a restart of the program does to the runtime configuration.
    void RestartRuntime() {
        // The new instance rereads the settings file. Its clock is the real time plus
        // m_minutesLater minutes, read on every call.
        DestroyGlobalCEFApp();
        CreateGlobalCEFApp([this] { return QDateTime::currentDateTime().addSecs(m_minutesLater * 60); });
        GlobalCEFApp->StartMainProcess();
        // The shift is reset only after the start and the date update, so the time recorded below
        // is the shifted one; a test's later change of the shift then ages that script.
        m_minutesLater = 0;
        GlobalCEFApp->UpdateDateIniFile();
    }

    QString PathJs() const { return GlobalCEFApp->PathJs(); }

    // A manager created while the local script is current, so no download happens yet.
    std::unique_ptr<ZAvozizJS> CreateWithLocalScript(const QStringList& local) {
        // The file must exist before the manager is built, because the constructor loads it then.
        WriteFile(PathJs(), ScriptBytes(local));
        return std::make_unique<ZAvozizJS>(nullptr);
    }

    QTemporaryDir m_home;
    ScriptServer m_server;
    ScopedScriptedDialogs m_dialogs;
    int m_minutesLater = 0;
};

// Validation cases: exactly ZAvozizJS_JSLinhasMInimas lines is accepted and one fewer is refused.
// The first line is read from its third character, must contain ';', and must name all three
// columns in any order and case. The markers are found ignoring case and need only their leading
// part, and a missing first marker fails.
TEST_F(InjectJs, ValidationRules) {
    ZAvozizJS js(nullptr);
    ScriptSpec reordered;
    reordered.header = QStringLiteral("//Extra;version_cef4min;VERSION_JS;Version_ZAvozizMin");
    reordered.values = QStringLiteral("//x;78.3.0;2.1.0;4.0.3.4");
    ScriptSpec upperMarkers;
    upperMarkers.markers = {QStringLiteral("IF (!WINDOW.STORE)"), QStringLiteral("Window.Wapi"),
                            QStringLiteral("WINDOW.store.CHAT.x")};

    const struct {
        const char* name;
        ScriptSpec spec;
        bool accepted;
    } cases[] = {
        {"1400 lines", {}, true},
        {"1399 lines", {.lines = 1399}, false},
        {"header read from its third character", {.header = kHeader}, false},
        {"line 1 without separator", {.header = QStringLiteral("//Version_JS")}, false},
        {"missing column", {.header = QStringLiteral("//Version_JS;Version_ZAvozizMin;Other")}, false},
        {"columns in any order and letter case", reordered, true},
        {"markers in any letter case", upperMarkers, true},
        {"marker missing",
         {.markers = {QStringLiteral("window.WAPI"), QStringLiteral("window.Store.Chat.")}},
         false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(js.ValidaJs(MakeScript(c.spec)), c.accepted) << c.name;
    // None of these failures concerns versions, so the error flag stays clear.
    EXPECT_FALSE(GlobalCEFApp->ErrorInt());
}

// Values are trimmed, and an empty middle field gives an empty version in its own column.
TEST_F(InjectJs, HeaderValuesAreReadIntoTheDefinition) {
    ZAvozizJS js(nullptr);
    ScriptSpec spec;
    spec.values = QStringLiteral("// 3.2.1 ;; 78.0.0");
    ASSERT_TRUE(js.ValidaJs(MakeScript(spec)));
    EXPECT_EQ(js.InjectJSDefine().Version_JS(), QStringLiteral("3.2.1"));
    EXPECT_EQ(js.InjectJSDefine().Version_ZAvozizMin(), QString());
    EXPECT_EQ(js.InjectJSDefine().Version_CEF4Min(), QStringLiteral("78.0.0"));
}

// Fifty minutes on, the script is still fresh, so no request is made. With auto update off, 51
// minutes on also makes no request, and UpdateNow still returns true.
TEST_F(InjectJs, LocalScriptIsLoadedWithoutDownloadWithinFiftyMinutes) {
    const QStringList local = MakeScript();
    auto js = CreateWithLocalScript(local);
    EXPECT_TRUE(js->Ready());
    EXPECT_EQ(js->JSScript(), local);
    EXPECT_EQ(js->JSURL(), m_server.Url());

    m_minutesLater = 50;
    EXPECT_TRUE(js->UpdateNow());
    EXPECT_EQ(m_server.Requests(), 0);

    js->SetAutoUpdate(false);
    m_minutesLater = 51;
    EXPECT_TRUE(js->UpdateNow());
    EXPECT_EQ(m_server.Requests(), 0);
}

// ValidaJs accepts an empty Version_JS, but the load refuses it, leaving the manager not ready and
// its script empty.
TEST_F(InjectJs, EmptyScriptVersionIsRejectedByTheLoad) {
    ScriptSpec spec; // an empty middle field keeps its place
    spec.header = QStringLiteral("//Version_ZAvozizMin;Version_JS;Version_CEF4Min");
    spec.values = QStringLiteral("//4.0.3.4;;78.3.0");
    const QStringList script = MakeScript(spec);
    ZAvozizJS js(nullptr);
    EXPECT_TRUE(js.ValidaJs(script));
    WriteFile(PathJs(), ScriptBytes(script));
    js.SetAutoUpdate(false);
    EXPECT_FALSE(js.UpdateNow());
    EXPECT_FALSE(js.Ready());
    EXPECT_TRUE(js.JSScript().isEmpty());
}

TEST_F(InjectJs, TooNewEngineVersionDisablesTheEngineUntilRestart) {
    ZAvozizJS js(nullptr);
    ScriptSpec newer;
    newer.values = QStringLiteral("//2.1.0;4.0.3.5;78.3.0");
    EXPECT_FALSE(js.ValidaJs(MakeScript(newer)));
    EXPECT_TRUE(GlobalCEFApp->ErrorInt());
    EXPECT_TRUE(m_dialogs->shown().isEmpty()); // no error handler wired yet: nobody is told

    EXPECT_FALSE(js.ValidaJs(MakeScript()));
    RestartRuntime();
    EXPECT_TRUE(js.ValidaJs(MakeScript()));
}

// With OnErrorInternal set, each version error shows exactly one error box titled with the
// application display name. The internal handler itself is not called.
TEST_F(InjectJs, VersionErrorsAreShownOnceTheErrorHandlerIsWired) {
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Mensora"));
    ZAvozizJS js(nullptr);
    int internalErrors = 0;
    js.OnErrorInternal = [&](QObject*, const QString&, const QString&) { ++internalErrors; };

    const struct {
        const char* values;
        TTextKey message;
    } cases[] = {
        {"//2.1.0;4.0.3.5;78.3.0", Txt_Script_EngineVersion},
        {"//2.1.0;4.0.3.4;78.4.0", Txt_Runtime_BrowserVersion},
    };
    for (const auto& c : cases) {
        RestartRuntime();
        m_dialogs->clear();
        ScriptSpec spec;
        spec.values = QString::fromUtf8(c.values);
        EXPECT_FALSE(js.ValidaJs(MakeScript(spec))) << c.values;
        EXPECT_TRUE(GlobalCEFApp->ErrorInt());
        ASSERT_EQ(m_dialogs->shown().size(), 1) << c.values;
        const auto& box = m_dialogs->shown().first();
        EXPECT_EQ(box.title, QStringLiteral("Mensora"));
        EXPECT_EQ(box.icon, TDialogService::Icon::Error);
        // Only the text before the first %s is compared, because the rest depends on the versions
        // filled in.
        EXPECT_TRUE(box.text.startsWith(Txt(c.message).section(QStringLiteral("%s"), 0, 0)))
            << box.text.toStdString();
    }
    // The required and the identified browser version fill the placeholders.
    EXPECT_TRUE(m_dialogs->shown().first().text.contains(QStringLiteral("78.4.0")));
    EXPECT_TRUE(m_dialogs->shown().first().text.contains(QStringLiteral("78.3.0")));
    EXPECT_FALSE(m_dialogs->shown().first().text.contains(QStringLiteral("%s")));
    EXPECT_EQ(internalErrors, 0);
}

// Fifty-one minutes makes the script overdue. The download replaces the script, calls OnUpdateJS
// once with the manager as sender, records the new time, and stores the bytes behind a byte order
// mark.
TEST_F(InjectJs, OverdueScriptIsDownloadedValidatedAndStoredWithByteOrderMark) {
    auto js = CreateWithLocalScript(MakeScript());
    int updates = 0;
    js->OnUpdateJS = [&](QObject* sender) {
        EXPECT_EQ(sender, js.get());
        ++updates;
    };
    ScriptSpec web;
    web.tag = QStringLiteral("web");
    m_server.Set(ScriptServer::Mode::Serve, ScriptBytes(MakeScript(web)));
    m_minutesLater = 51;

    EXPECT_TRUE(js->UpdateNow());
    EXPECT_EQ(m_server.Requests(), 1);
    EXPECT_EQ(js->JSScript(), MakeScript(web));
    EXPECT_EQ(updates, 1);
    EXPECT_FALSE(GlobalCEFApp->PathJsOverdue()); // the update time was recorded
    EXPECT_EQ(ReadFile(PathJs()), "\xEF\xBB\xBF" + ScriptBytes(MakeScript(web)));
}

// With no local file, the constructor downloads at once without waiting for the script to become
// overdue.
TEST_F(InjectJs, MissingLocalScriptIsDownloadedAtCreation) {
    m_server.Set(ScriptServer::Mode::Serve, ScriptBytes(MakeScript()));
    ZAvozizJS js(nullptr);
    EXPECT_EQ(m_server.Requests(), 1);
    EXPECT_TRUE(js.Ready());
    EXPECT_TRUE(QFile::exists(PathJs()));
}

TEST_F(InjectJs, ValidLocalScriptSurvivesEveryBadDownload) {
    ScriptSpec noMarkers;
    noMarkers.markers.clear();
    const struct {
        const char* name;
        ScriptServer::Mode mode;
        QByteArray body;
    } cases[] = {
        {"invalid script", ScriptServer::Mode::Serve, ScriptBytes(MakeScript(noMarkers))},
        {"truncated transfer", ScriptServer::Mode::Truncate, ScriptBytes(MakeScript())},
        {"not found", ScriptServer::Mode::NotFound, {}},
        {"server never answers", ScriptServer::Mode::Silent, {}},
    };
    const QStringList local = MakeScript();
    auto js = CreateWithLocalScript(local);
    // The short time-out keeps the Silent case from holding the test.
    js->SetAutoUpdateTimeOut(1);
    for (const auto& c : cases) {
        m_server.Set(c.mode, c.body);
        const int requestsBefore = m_server.Requests();
        // The shift adds up because each load records its time; 51 more minutes makes every pass
        // due again.
        m_minutesLater += 51; // each load records its time: the next one is due 51 minutes on
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_TRUE(js->UpdateNow()) << c.name;
        EXPECT_LT(elapsed.elapsed(), 10000) << c.name; // bounded by the time-out, not hanging
        EXPECT_TRUE(js->Ready()) << c.name;
        EXPECT_EQ(js->JSScript(), local) << c.name;
        // endsWith rather than equality, because the stored file starts with a byte order mark
        // after a rewrite.
        EXPECT_TRUE(ReadFile(PathJs()).endsWith(ScriptBytes(local))) << c.name;
        // Qt may repeat a request whose answer was cut off, so only "asked" is certain.
        EXPECT_GT(m_server.Requests(), requestsBefore) << c.name;
    }
}

// The local file is deleted after it was loaded, so the failed download makes the manager write
// its held script back, with the mark.
TEST_F(InjectJs, DownloadFailureWhileHoldingAScriptRewritesIt) {
    auto js = CreateWithLocalScript(MakeScript());
    QFile::remove(PathJs());
    m_server.Set(ScriptServer::Mode::NotFound);
    EXPECT_TRUE(js->UpdateNow());
    EXPECT_TRUE(ReadFile(PathJs()).startsWith("\xEF\xBB\xBF"));
}

// The operator may put a newer script on disk: a due refresh that gets nothing to download
// reads that file and never writes the older copy held in memory over it.
TEST_F(InjectJs, DueRefreshWithoutDownloadReadsTheOperatorsFileAndKeepsIt) {
    const struct {
        const char* name;
        bool address;
    } cases[] = {{"no download address", false}, {"download fails", true}};
    // Each case rewrites the settings and restarts the runtime before the manager loads the older
    // script; the operator's file is written afterwards.
    for (const auto& c : cases) {
        WriteFile(m_home.filePath(QStringLiteral("ConfZAvoziz.ini")),
                  "[Servico]\nScript=" + (c.address ? m_server.Url().toUtf8() : QByteArray()) + "\n");
        RestartRuntime();
        m_server.Set(ScriptServer::Mode::NotFound);
        auto js = CreateWithLocalScript(MakeScript());
        ScriptSpec newer;
        newer.tag = QStringLiteral("operator");
        const QByteArray operatorFile = ScriptBytes(MakeScript(newer));
        WriteFile(PathJs(), operatorFile);
        const int requestsBefore = m_server.Requests();
        m_minutesLater = 51;

        EXPECT_TRUE(js->UpdateNow()) << c.name;
        EXPECT_EQ(js->JSScript(), MakeScript(newer)) << c.name;
        EXPECT_EQ(ReadFile(PathJs()), operatorFile) << c.name;
        // A request reaches the server only in the case that has an address.
        EXPECT_EQ(m_server.Requests() > requestsBefore, c.address) << c.name;
    }
}

TEST_F(InjectJs, DesignTimeFindsTheScriptOnDiskAndRefusesChanges) {
    QDir(m_home.path()).mkpath(QStringLiteral("a/b"));
    WriteFile(m_home.filePath(QStringLiteral("a/b/JS.ABR")), ScriptBytes(MakeScript()));

    // The second argument turns on design mode: the script is found under home by a search that
    // ignores letter case ("JS.ABR" under a/b), copied to PathJs with a byte order mark, and
    // nothing is downloaded.
    ZAvozizJS js(nullptr, true);
    EXPECT_TRUE(js.Ready());
    EXPECT_EQ(m_server.Requests(), 0);
    EXPECT_EQ(ReadFile(PathJs()), "\xEF\xBB\xBF" + ScriptBytes(MakeScript()));

    // Setting text equal to the current script is allowed; different text throws the design mode
    // message.
    js.SezAvozizScript(js.JSScript()); // the same text is no change
    try {
        js.SezAvozizScript({QStringLiteral("x")});
        ADD_FAILURE() << "no error";
    } catch (const EZAvozizError& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Não é possível modificar em Modo Designer"));
    }
}

TEST_F(InjectJs, DirectorySearchIsBoundedInTime) {
    QDir(m_home.path()).mkpath(QStringLiteral("x/y"));
    WriteFile(m_home.filePath(QStringLiteral("x/y/js.abr")), "x");
    // The default search finds js.abr two folders down and returns its full path.
    EXPECT_EQ(TDadosApp(nullptr).PathFound(), m_home.filePath(QStringLiteral("x/y/js.abr")));

    // With a limit of 0 the search gives up at once. PathFound stays empty, DirRoot is home with a
    // slash, and one box reports the timeout.
    TDadosApp outOfTime(nullptr, true, 0);
    EXPECT_TRUE(outOfTime.PathFound().isEmpty());
    EXPECT_EQ(outOfTime.DirRoot(), m_home.path() + QLatin1Char('/'));
    ASSERT_EQ(m_dialogs->shown().size(), 1);
    EXPECT_TRUE(m_dialogs->shown().first().text.contains(
        QStringLiteral("js.abr -> Timeout do Search IDE atingido (0) / ")));
}

// The downloader writes the target and fills Response only for a complete answer; truncated,
// missing and silent answers leave both empty. GetUrl with an empty address returns false.
TEST_F(InjectJs, DownloaderWritesTheTargetOnlyForACompleteAnswer) {
    const QString target = m_home.filePath(QStringLiteral("download.txt"));
    const QByteArray body = ScriptBytes(MakeScript());
    const struct {
        const char* name;
        ScriptServer::Mode mode;
        bool written;
    } cases[] = {
        {"complete", ScriptServer::Mode::Serve, true},
        {"truncated", ScriptServer::Mode::Truncate, false},
        {"not found", ScriptServer::Mode::NotFound, false},
        {"never answers", ScriptServer::Mode::Silent, false},
    };
    for (const auto& c : cases) {
        QFile::remove(target);
        m_server.Set(c.mode, body);
        TUrlIndy downloader;
        downloader.SetTimeOut(1);
        EXPECT_EQ(downloader.DownLoadInternetFile(m_server.Url(), target), c.written) << c.name;
        EXPECT_EQ(ReadFile(target), c.written ? body : QByteArray()) << c.name;
        EXPECT_EQ(downloader.Response(), c.written ? body : QByteArray()) << c.name;
    }
    EXPECT_FALSE(TUrlIndy().GetUrl(QString()));
}

// The download goes the way the browser's pages go. The loopback server stands in for the
// proxy, and nobody resolves the script's host: only a request through the proxy arrives.
TEST_F(InjectJs, TheDownloadGoesThroughTheBrowsersProxy) {
    // The settings name an unresolvable script host and the loopback server as proxy, so the only
    // way a request can arrive is through the proxy.
    WriteFile(m_home.filePath(QStringLiteral("ConfZAvoziz.ini")),
              "[Servico]\nScript=http://script.invalid/js.abr\n[Config NetWork]\nProxyType=3\n"
              "ProxyServer=127.0.0.1\nProxyPort=" +
                  QByteArray::number(m_server.Port()) + "\n");
    RestartRuntime();
    m_server.Set(ScriptServer::Mode::Serve, ScriptBytes(MakeScript()));
    ZAvozizJS js(nullptr);
    EXPECT_TRUE(js.Ready());
    // The request line holds the full address, the form a client sends to a proxy.
    EXPECT_EQ(m_server.RequestLines(),
              QStringList{QStringLiteral("GET http://script.invalid/js.abr HTTP/1.1")});

    // Qt Network speaks no SOCKS4: the download fails rather than go round the proxy.
    TBrowserNetworkSettings socks4 = GlobalCEFApp->NetworkSettings();
    socks4.ProxyScheme = psSOCKS4;
    TUrlIndy downloader;
    downloader.SetTimeOut(2);
    downloader.SetNetworkSettings(socks4);
    // The count stays at 1, so the SOCKS4 attempt neither reached the proxy nor went round it.
    EXPECT_FALSE(downloader.GetUrl(QStringLiteral("http://script.invalid/js.abr")));
    EXPECT_EQ(m_server.Requests(), 1);
}

// A file written at the manager's temporary path while it lives must be gone once the manager is
// destroyed.
TEST_F(InjectJs, TemporaryDownloadFileIsRemovedWithTheManager) {
    {
        ZAvozizJS js(nullptr);
        WriteFile(ZAvozizJS::TempFilePath(), "left over");
    }
    EXPECT_FALSE(QFile::exists(ZAvozizJS::TempFilePath()));
}

} // namespace
