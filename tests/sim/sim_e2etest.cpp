/*
 * Drives the in-process chatsim server from a real Qt WebEngine view backed by a profile on disk.
 * The fixture registers two accounts through the control API and opens the simulator's page;
 * RecordingPage records every console line and every timed title change. Tests load the page, pair
 * through /control/pair, inject /js.abr and run the console's command scripts. Answers are read
 * from console lines that begin with {", and what the server did is read from /control/log and
 * /control/messages. Other control endpoints inject incoming messages, calls and a lost connection
 * for the monitor test.
 */
#include "sim/sim_server.h"

#include "console/classes.h"
#include "console/command_scripts.h"
#include "support/diversos.h"
#include "tests/common/wait.h"
#include "tests/sim/http_client.h"
#include "tests/sim/page_eval.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using chatsim::SimServer;

namespace {

// The own account's id. The GetMyNumber, fGetMe and group answers must give it back.
const QString kOwn = QStringLiteral("5511987650000@c.us");
const QString kAna = QStringLiteral("5511912345678@c.us");
const QString kBia = QStringLiteral("552133334444@c.us");

// The QR polling script of the console, character for character.
const QString kQrPollScript =
    QStringLiteral("try {let AQrCode = document.getElementsByTagName(\"canvas\")[0].toDataURL(\"image/png\");"
                   "console.log(JSON.stringify({\"name\":\"getQrCode\",\"result\":{AQrCode}}));}"
                   "catch(e){console.log(\"Carregando qrcode web\")}");

// A page that keeps every console line and every title change with its time.
class RecordingPage final : public QWebEnginePage {
public:
    // The clock starts with the page, so each title time is in milliseconds since this page was
    // made. Times are only compared within one page.
    RecordingPage(QWebEngineProfile* profile, QObject* parent)
        : QWebEnginePage(profile, parent) {
        m_clock.start();
        connect(this, &QWebEnginePage::titleChanged, this, [this](const QString& title) {
            titles.append({m_clock.elapsed(), title});
        });
    }

    QStringList lines;
    // Each title change paired with its elapsed time. The login test measures the gap between the
    // first and fourth change after pairing.
    QList<std::pair<qint64, QString>> titles;
    qint64 now() const { return m_clock.elapsed(); }

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString& message, int,
                                  const QString&) override {
        lines.append(message);
    }

private:
    QElapsedTimer m_clock;
};

// The chat page of an in-process simulator, in real Qt WebEngine with a profile kept on disk.
class SimE2e : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_storage.isValid());
        ASSERT_NE(m_server.listen(), 0);
        // These two numbers are the accounts the tests later address as kAna and kBia;
        // GetAllContacts must list exactly these two.
        ASSERT_EQ(
            HttpPost(Url(QStringLiteral("/control/accounts")),
                     QJsonObject{{QStringLiteral("numbers"), QJsonArray{QStringLiteral("5511912345678"),
                                                                        QStringLiteral("552133334444")}}})
                .status,
            200);
        // The static counter gives each fixture a new profile name, so tests in one process do not
        // share a profile. Storage and cache go under this test's temporary folder, which is what
        // lets a reload or a new page find the login again.
        static int profiles = 0;
        m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("chatsim-e2e-%1").arg(++profiles));
        m_profile->setPersistentStoragePath(m_storage.filePath(QStringLiteral("storage")));
        m_profile->setCachePath(m_storage.filePath(QStringLiteral("cache")));
        m_view = std::make_unique<QWebEngineView>();
        m_view->resize(1000, 605);
        NewPage();
        m_view->show();
    }

    // The page refers to the profile, so the page is released first, then the view, then the
    // profile.
    void TearDown() override {
        m_page.reset();
        m_view.reset();
        m_profile.reset();
        // The network service writes its state when the profile goes; let it finish before
        // the storage folder is removed.
        const QString state = m_storage.filePath(QStringLiteral("storage/Network Persistent State"));
        // The wait's result is ignored: after 3 s the teardown goes on whether the state file
        // appeared or not.
        WaitUntil([&] { return QFile::exists(state); }, 3000);
    }

    QUrl Url(const QString& path) const { return m_server.baseUrl().resolved(QUrl(path)); }

    // A new page on the same profile shares that profile's stored login. The login test relies on
    // this when it checks that a fresh page starts logged in. The new page starts with an empty
    // titles list.
    void NewPage() {
        m_page = std::make_unique<RecordingPage>(m_profile.get(), nullptr);
        m_view->setPage(m_page.get());
    }

    // The spy fails the test when loadFinished does not come within 30 s or reports a failed load.
    void Load() {
        QSignalSpy finished(m_page.get(), &QWebEnginePage::loadFinished);
        m_page->load(m_server.baseUrl());
        ASSERT_TRUE(finished.wait(30000));
        ASSERT_TRUE(finished.at(0).at(0).toBool());
    }

    QVariant Eval(const QString& script) { return EvalInPage(*m_page, script); }

    // The login code is drawn on a canvas. The canvas is gone after pairing and back after logout,
    // so its presence means the page is not logged in.
    bool HasCanvas() {
        return Eval(QStringLiteral("document.getElementsByTagName('canvas').length")).toInt() > 0;
    }

    // Pairs the phone with the page that shows the login code; returns when the page has
    // changed its title four times more.
    void PairAndWaitForLogin() {
        // Pairing is sent only once the code is on screen. The title count is taken before the
        // request, so the four changes waited for are the ones that pairing causes.
        ASSERT_TRUE(WaitUntil([&] { return HasCanvas(); }, 20000));
        const qsizetype before = m_page->titles.size();
        ASSERT_EQ(HttpPost(Url(QStringLiteral("/control/pair")), QByteArray()).status, 200);
        ASSERT_TRUE(WaitUntil([&] { return m_page->titles.size() >= before + 4; }, 20000));
    }

    // The script is fetched from the server itself. runJavaScript does not wait, so readiness is
    // polled: the expression yields false while WAPI is missing and the type of startMonitor
    // otherwise, and only 'function' counts as ready.
    void Inject() {
        const HttpReply script = HttpGet(Url(QStringLiteral("/js.abr")));
        ASSERT_EQ(script.status, 200);
        m_page->runJavaScript(QString::fromUtf8(script.body));
        ASSERT_TRUE(WaitUntil(
            [&] {
                return Eval(QStringLiteral("typeof window.WAPI === 'object' && typeof startMonitor")) ==
                       u"function"_qs;
            },
            20000));
    }

    // The next console line that is an answer (starts with {"), after the first `from` lines.
    QString NextAnswer(qsizetype from, int timeoutMs = 15000) {
        // Lines before `from` are skipped, so answers left over from earlier commands are not
        // taken. The first line that looks like an answer wins, and an empty text means none came
        // within the time.
        QString found;
        WaitUntil(
            [&] {
                for (qsizetype i = from; i < m_page->lines.size(); ++i) {
                    if (m_page->lines.at(i).startsWith(u"{\""_qs)) {
                        found = m_page->lines.at(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs);
        return found;
    }

    // Collects the lines from `from` onward that start with WAPI:, which is how the adapter
    // reports a failed call, joined by newlines. An empty result means nothing failed.
    QString Failures(qsizetype from) const {
        QStringList failures;
        for (qsizetype i = from; i < m_page->lines.size(); ++i)
            if (m_page->lines.at(i).startsWith(u"WAPI:"_qs))
                failures.append(m_page->lines.at(i));
        return failures.join(u'\n');
    }

    // The server's operations in the order it performed them. Rows without an answer read the last
    // entry.
    QJsonArray Log() { return HttpGet(Url(QStringLiteral("/control/log"))).array(); }
    QJsonObject LastSent() {
        const QJsonArray sent = HttpGet(Url(QStringLiteral("/control/messages"))).array();
        // An empty object when nothing has been sent yet, so Text() on it gives empty strings
        // instead of failing.
        return sent.isEmpty() ? QJsonObject() : sent.last().toObject();
    }

    QTemporaryDir m_storage;
    SimServer m_server{SimServer::Options{}};
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
    std::unique_ptr<RecordingPage> m_page;
};

// A missing key or a non-string value yields an empty string.
QString Text(const QJsonObject& object, const char* key) {
    return object.value(QLatin1String(key)).toString();
}

// The payload with its one result member taken off, as the console unwraps it.
QString Unwrapped(const QString& payload) {
    // Drops the first 10 characters, the length of {"result":, and the closing brace;
    // {"result":{"id":1}} becomes {"id":1}.
    return payload.mid(10).chopped(1);
}

} // namespace

TEST_F(SimE2e, LoginCodeTitlesAndALoginThatSurvivesReloadUntilLogout) {
    Load();
    ASSERT_TRUE(WaitUntil([&] { return HasCanvas(); }, 20000));

    // The console's QR poll reads the canvas as a usable PNG code.
    const qsizetype from = m_page->lines.size();
    // The console's own poll text runs unchanged. A canvas that cannot be exported logs the catch
    // branch's loading text instead of an answer, and NextAnswer then finds nothing.
    m_page->runJavaScript(kQrPollScript);
    const QString qrLine = NextAnswer(from);
    ASSERT_TRUE(
        qrLine.startsWith(u"{\"name\":\"getQrCode\",\"result\":{\"AQrCode\":\"data:image/png;base64,"_qs))
        << qrLine.left(80).toStdString();
    // The image data is the text between base64, and the next quote. The check requires more than
    // 3000 characters of it.
    const QString base64 = qrLine.section(u"base64,"_qs, 1).section(u'"', 0, 0);
    EXPECT_GT(base64.size(), 3000);
    ClearLastQrcodeCtr();
    // The same line is decoded the way the console would: as a QR record flagged as data, as an
    // image at least 200 pixels wide, and by name as the QR form's header.
    const TQrCodeClass qr(qrLine);
    EXPECT_TRUE(qr.Tags().testFlag(TQR_Data));
    ASSERT_NE(qr.Result(), nullptr);
    EXPECT_TRUE(qr.Result()->AQrCodeQuestion());
    EXPECT_GE(qr.Result()->AQrCodeImage().width(), 200);
    EXPECT_EQ(StrToTypeHeader(TResponseConsoleMessage(qrLine).Name()), Th_GetQrCodeForm);

    // Before pairing the page changes its title at most three times.
    EXPECT_LE(m_page->titles.size(), 3);
    const qsizetype beforePairing = m_page->titles.size();
    PairAndWaitForLogin();
    const auto& titles = m_page->titles;
    // The first and fourth title changes after pairing must be less than a second apart, so the
    // login titles arrive in one burst.
    EXPECT_LT(titles.at(beforePairing + 3).first - titles.at(beforePairing).first, 1000);
    EXPECT_TRUE(WaitUntil([&] { return !HasCanvas(); }, 10000));

    // A reload of the same profile starts logged in: no code, at once four title changes.
    const qsizetype beforeReload = m_page->titles.size();
    Load();
    // The count starts from beforeReload because titles keeps growing across loads of the same
    // page object.
    ASSERT_TRUE(WaitUntil([&] { return m_page->titles.size() >= beforeReload + 4; }, 20000));
    EXPECT_FALSE(HasCanvas());
    // So does a new page of the same profile.
    NewPage();
    Load();
    // The new page's titles list starts empty, so four changes are counted from zero.
    ASSERT_TRUE(WaitUntil([&] { return m_page->titles.size() >= 4; }, 20000));
    EXPECT_FALSE(HasCanvas());
    // The server agrees that the phone is still paired after the reload and the new page.
    EXPECT_TRUE(
        HttpGet(Url(QStringLiteral("/control/state"))).object().value(QLatin1String("paired")).toBool());

    // Logout's command script ends the login: the page shows a code again and the service
    // records the logout.
    Inject();
    // Logout's script calls into the adapter, so the adapter is injected first. Its text then runs
    // exactly as the console would send it.
    m_page->runJavaScript(CommandScripts::Logout().text);
    ASSERT_TRUE(WaitUntil([&] { return HasCanvas(); }, 20000));
    EXPECT_FALSE(
        HttpGet(Url(QStringLiteral("/control/state"))).object().value(QLatin1String("paired")).toBool());
    const QJsonArray log = Log();
    ASSERT_FALSE(log.isEmpty());
    // The logout must be the last operation the server logged.
    EXPECT_EQ(Text(log.last().toObject(), "name"), QStringLiteral("logout"));
}

TEST_F(SimE2e, EveryCommandAnswersUnderItsHeaderWithADecodableRecord) {
    Load();
    PairAndWaitForLogin();
    Inject();
    // One incoming message from Ana gives GetAllChats and GetUnreadMessages something to report
    // later in the rows, and it is the only unread one.
    ASSERT_EQ(HttpPost(Url(QStringLiteral("/control/incoming")),
                       QJsonObject{{QStringLiteral("from"), QStringLiteral("5511912345678")},
                                   {QStringLiteral("body"), QStringLiteral("Olá, tudo bem?")}})
                  .status,
              200);

    // What the ERP writes: quotes, accents, emoji, its backslash-n line breaks and a CRLF.
    const QString erpText =
        QStringLiteral("Olá \"Ana\", sua nota está pronta ✓ 😀\\nSegunda linha\r\nTerceira");
    // Both the literal backslash-n and the CRLF must arrive as a single line feed in the message
    // the service records.
    const QString sentText = QStringLiteral("Olá \"Ana\", sua nota está pronta ✓ 😀\nSegunda linha\nTerceira");
    // A 4x4 red PNG built in memory. The SendBase64 row compares its byte count with the size the
    // service recorded.
    const QByteArray png = [] {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }();
    // groupId is set by the CreateGroup row and read by the later group rows, and inviteLink is
    // set by getGroupInviteLink for GroupJoinViaLink. Because the rows share this state, they must
    // run in list order.
    QString groupId;
    QString inviteLink;

    // An answer row checks the decoded record; a row without answer checks what the
    // service recorded (and, for sends, the message it sent).
    struct Row {
        const char* label;
        std::function<TCommandScript()> build;
        TTypeHeader header; // Th_None: no answer expected
        std::function<void(const QString& payload)> checkAnswer;
        // For a row without an answer: the operation name the server must log last. checkOperation
        // then gets that entry's args and the last sent message.
        const char* operation;
        std::function<void(const QJsonArray& args, const QJsonObject& sent)> checkOperation;
    };
    // Builds a check that the last sent message went to Ana with the given type and body.
    const auto expectSent = [](const char* type, const QString& body) {
        return [type, body](const QJsonArray&, const QJsonObject& sent) {
            EXPECT_EQ(Text(sent, "to"), kAna);
            EXPECT_EQ(Text(sent, "type"), QLatin1String(type));
            EXPECT_EQ(Text(sent, "body"), body);
        };
    };
    // Builds a check of the logged arguments alone, such as {kAna} for sendSeen.
    const auto expectArgs = [](QJsonArray expected) {
        return [expected](const QJsonArray& args, const QJsonObject&) { EXPECT_EQ(args, expected); };
    };
    // AnswerRow leaves both operation fields null, and OperationRow sets the header to Th_None.
    // The loop below picks its branch from that header.
    const auto AnswerRow = [](const char* label, std::function<TCommandScript()> build, TTypeHeader header,
                              std::function<void(const QString&)> check) {
        return Row{label, std::move(build), header, std::move(check), nullptr, nullptr};
    };
    const auto OperationRow = [](const char* label, std::function<TCommandScript()> build,
                                 const char* operation,
                                 std::function<void(const QJsonArray&, const QJsonObject&)> check) {
        return Row{label, std::move(build), Th_None, nullptr, operation, std::move(check)};
    };
    // The rows run in order on one logged-in page, so their effects carry over. The sends come
    // before CheckDelivered and GetAllChats, setNewName and setNewStatus come before fGetMe, and
    // every group row follows CreateGroup.
    const QList<Row> rows{
        AnswerRow(
            "GetMyNumber", [] { return CommandScripts::GetMyNumber(); }, Th_GetMyNumber,
            [](const QString& p) {
                // The own number is answered without the @c.us suffix.
                EXPECT_EQ(TResponseMyNumber(p).Result(), QStringLiteral("5511987650000"));
            }),
        AnswerRow(
            "GetBatteryLevel", [] { return CommandScripts::GetBatteryLevel(); }, Th_GetBatteryLevel,
            [](const QString& p) { EXPECT_EQ(TResponseBattery(p).Result(), QStringLiteral("87")); }),
        AnswerRow(
            "CheckIsConnected", [] { return CommandScripts::CheckIsConnected(); }, Th_GetCheckIsConnected,
            [](const QString& p) { EXPECT_TRUE(TResponseCheckIsConnected(p).Result()); }),
        AnswerRow(
            "ISLoggedin", [] { return CommandScripts::ISLoggedin(); }, Th_OnChangeConnect,
            [](const QString& p) { EXPECT_TRUE(TOnChangeConnect(p).Result()); }),
        AnswerRow(
            "CheckIsValidNumber", [] { return CommandScripts::CheckIsValidNumber(kAna); },
            Th_GetCheckIsValidNumber,
            [](const QString& p) {
                const TResponseCheckIsValidNumber record(p);
                EXPECT_TRUE(record.Result());
                EXPECT_EQ(record.Number(), kAna);
            }),
        AnswerRow(
            "NewCheckIsValidNumber (ninth digit)",
            [] { return CommandScripts::NewCheckIsValidNumber(QStringLiteral("551112345678@c.us")); },
            Th_NewCheckIsValidNumber,
            [](const QString& p) {
                const TReturnCheckNumber record(Unwrapped(p));
                EXPECT_EQ(record.id(), kAna);
                EXPECT_TRUE(record.valid());
            }),
        AnswerRow(
            "NewCheckIsValidNumber (no account)",
            [] { return CommandScripts::NewCheckIsValidNumber(QStringLiteral("5511900000000@c.us")); },
            Th_NewCheckIsValidNumber,
            [](const QString& p) {
                // A number with no account still decodes to a non-empty record that carries the
                // asked id, with valid set to false.
                const TReturnCheckNumber record(Unwrapped(p));
                EXPECT_FALSE(record.JsonString().isEmpty());
                EXPECT_EQ(record.id(), QStringLiteral("5511900000000@c.us"));
                EXPECT_FALSE(record.valid());
            }),
        AnswerRow(
            "GetAllContacts", [] { return CommandScripts::GetAllContacts(); }, Th_GetAllContacts,
            [](const QString& p) {
                // Both registered accounts come back. The first must be Ana, marked as a contact
                // and carrying a profile thumbnail URL.
                const TRetornoAllContacts record(p);
                ASSERT_EQ(record.result().size(), 2u);
                EXPECT_EQ(record.result().at(0)->Id(), kAna);
                EXPECT_TRUE(record.result().at(0)->IsWAContact());
                ASSERT_NE(record.result().at(0)->ProfilePicThumbObj(), nullptr);
                EXPECT_FALSE(record.result().at(0)->ProfilePicThumbObj()->Eurl().isEmpty());
            }),
        OperationRow(
            "Send", [&] { return CommandScripts::Send(kAna, erpText); }, "sendMessageToID",
            expectSent("chat", sentText)),
        OperationRow(
            "SendBase64",
            [&] {
                // The recorded filename must be the Windows path's last part, nota.png. The
                // recorded size must equal the PNG's byte count.
                return CommandScripts::SendBase64(
                    QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64()), kAna,
                    QStringLiteral("C:\\fotos\\nota.png"), QStringLiteral("Sua nota ✓"));
            },
            "sendImage",
            [&](const QJsonArray&, const QJsonObject& sent) {
                EXPECT_EQ(Text(sent, "type"), QStringLiteral("image"));
                EXPECT_EQ(Text(sent, "caption"), QStringLiteral("Sua nota ✓"));
                EXPECT_EQ(Text(sent, "filename"), QStringLiteral("nota.png"));
                EXPECT_EQ(Text(sent, "mimetype"), QStringLiteral("image/png"));
                EXPECT_EQ(sent.value(QLatin1String("size")).toInt(), png.size());
            }),
        OperationRow(
            "SendButtons",
            [] {
                // The buttons are passed as JSON array text and must be recorded as the array Sim,
                // Não, alongside the usual to, type and body.
                return CommandScripts::SendButtons(kAna, QStringLiteral("Confirma a entrega?"),
                                                   QStringLiteral("[\"Sim\", \"Não\"]"),
                                                   QStringLiteral("Loja"));
            },
            "sendButtons",
            [&](const QJsonArray& args, const QJsonObject& sent) {
                expectSent("buttons", QStringLiteral("Confirma a entrega?"))(args, sent);
                EXPECT_EQ(sent.value(QLatin1String("buttons")).toArray(), (QJsonArray{u"Sim"_qs, u"Não"_qs}));
            }),
        OperationRow(
            "SendButtonList",
            [] {
                // The sections are passed as script text. The service must record a message of
                // type list with the title Menu as its body.
                return CommandScripts::SendButtonList(
                    kAna, QStringLiteral("Menu"), QStringLiteral("Escolha um item"), QStringLiteral("Abrir"),
                    QStringLiteral("[{title: \"Itens\", rows: [{title: \"A\"}]}]"));
            },
            "sendOptions", expectSent("list", QStringLiteral("Menu"))),
        OperationRow(
            "SendContact", [] { return CommandScripts::SendContact(kAna, kBia); }, "sendContact",
            expectSent("vcard", kBia)),
        OperationRow(
            "SendLinkPreview",
            [] {
                // The caption is recorded as the body, and the URL goes in a separate link field.
                return CommandScripts::SendLinkPreview(kAna, QStringLiteral("https://exemplo.com.br/nota"),
                                                       QStringLiteral("Veja"));
            },
            "sendLinkWithAutoPreview",
            [&](const QJsonArray& args, const QJsonObject& sent) {
                expectSent("link", QStringLiteral("Veja"))(args, sent);
                EXPECT_EQ(Text(sent, "link"), QStringLiteral("https://exemplo.com.br/nota"));
            }),
        OperationRow(
            "SendLocation",
            [] {
                // The coordinates are passed as text, yet lat must be recorded as the number
                // -23.5505. The quoted name and the accented address must come through unchanged.
                return CommandScripts::SendLocation(
                    kAna, QStringLiteral("-23.5505"), QStringLiteral("-46.6333"),
                    QStringLiteral("Loja \"Centro\""), QStringLiteral("Rua Á, 1"));
            },
            "sendLocation",
            [&](const QJsonArray& args, const QJsonObject& sent) {
                expectSent("location", QStringLiteral("Loja \"Centro\""))(args, sent);
                EXPECT_DOUBLE_EQ(sent.value(QLatin1String("lat")).toDouble(), -23.5505);
                EXPECT_EQ(Text(sent, "address"), QStringLiteral("Rua Á, 1"));
            }),
        AnswerRow(
            "CheckDelivered", [] { return CommandScripts::CheckDelivered(); }, Th_getIsDelivered,
            [&](const QString& p) {
                // The delivered list must include the id of the last message sent, which is the
                // location from the row before.
                EXPECT_TRUE(TResponseIsDelivered(p).Result().contains(Text(LastSent(), "id")));
            }),
        AnswerRow(
            "GetAllChats", [] { return CommandScripts::GetAllChats(); }, Th_GetAllChats,
            [](const QString& p) {
                // Ana's chat comes first. Its oldest message is the incoming one posted before the
                // rows, and its newest is the location sent two rows earlier.
                const TChatList record(p);
                ASSERT_FALSE(record.result().empty());
                const TChatClass& chat = *record.result().at(0);
                EXPECT_EQ(chat.Id(), kAna);
                EXPECT_EQ(chat.Kind(), QStringLiteral("chat"));
                ASSERT_FALSE(chat.Messages().empty());
                EXPECT_EQ(chat.Messages().at(0)->Body(), QStringLiteral("Olá, tudo bem?"));
                EXPECT_EQ(chat.Messages().back()->Body(),
                          QStringLiteral("Loja \"Centro\"")); // the last one sent
            }),
        AnswerRow(
            "GetUnreadMessages", [] { return CommandScripts::GetUnreadMessages(); }, Th_GetUnreadMessages,
            [](const QString& p) {
                // Only the incoming message is unread. The record must name Ana both as its from
                // and as its sender.
                const TChatList record(p);
                ASSERT_EQ(record.result().size(), 1u);
                ASSERT_EQ(record.result().at(0)->Messages().size(), 1u);
                const TMessagesClass& message = *record.result().at(0)->Messages().at(0);
                EXPECT_EQ(message.Body(), QStringLiteral("Olá, tudo bem?"));
                EXPECT_EQ(message.From(), kAna);
                ASSERT_NE(message.Sender(), nullptr);
                EXPECT_EQ(message.Sender()->Id(), kAna);
            }),
        OperationRow(
            "ReadMessages", [] { return CommandScripts::ReadMessages(kAna); }, "sendSeen",
            expectArgs({kAna})),
        AnswerRow(
            "GetProfilePicThumbURL",
            [&] {
                // The avatar URL points at the test server. The answer's base64 must decode to an
                // 80x80 image.
                return CommandScripts::GetProfilePicThumbURL(
                    Url(QStringLiteral("/avatar/") + kAna).toString());
            },
            Th_GetProfilePicThumb,
            [](const QString& p) {
                const QImage picture = QImage::fromData(
                    QByteArray::fromBase64(TResponseGetProfilePicThumb(p).Base64().toLatin1()));
                EXPECT_EQ(picture.size(), QSize(80, 80));
            }),
        AnswerRow(
            "getStatus", [] { return CommandScripts::getStatus(kAna); }, Th_GetStatusMessage,
            [](const QString& p) {
                // getStatus answers wrapped in one result member, just like NewCheckIsValidNumber,
                // so it is unwrapped first.
                const TResponseStatusMessage record(Unwrapped(p));
                EXPECT_EQ(record.id(), kAna);
                EXPECT_EQ(record.Status(), QStringLiteral("Disponível"));
            }),
        OperationRow(
            "setNewName", [] { return CommandScripts::setNewName(QStringLiteral("Loja Nova")); }, "setMyName",
            expectArgs({u"Loja Nova"_qs})),
        OperationRow(
            "setNewStatus", [] { return CommandScripts::setNewStatus(QStringLiteral("Aberto até 18h")); },
            "setMyStatus", expectArgs({u"Aberto até 18h"_qs})),
        AnswerRow(
            "fGetMe", [] { return CommandScripts::fGetMe(); }, Th_GetMe,
            [](const QString& p) {
                // Reads back the name and status set by the two rows before it, and the battery
                // level 87 that GetBatteryLevel also gave.
                const TGetMeClass record(Unwrapped(p));
                EXPECT_EQ(record.me(), kOwn);
                EXPECT_EQ(record.pushname(), QStringLiteral("Loja Nova"));
                EXPECT_EQ(record.battery(), 87);
                ASSERT_NE(record.status(), nullptr);
                EXPECT_EQ(record.status()->Status(), QStringLiteral("Aberto até 18h"));
                ASSERT_NE(record.phone(), nullptr);
                EXPECT_FALSE(record.phone()->wa_version().isEmpty());
            }),
        AnswerRow(
            "CreateGroup", [] { return CommandScripts::CreateGroup(QStringLiteral("Clientes VIP"), kAna); },
            Th_getAllGroups,
            [&](const QString& p) {
                // The new group's id is kept for every later group row. A group id ends in @g.us
                // rather than @c.us.
                const TRetornoAllGroups record(p);
                ASSERT_EQ(record.Numbers().size(), 1);
                groupId = record.Numbers().at(0);
                EXPECT_TRUE(groupId.endsWith(u"@g.us"_qs));
            }),
        OperationRow(
            "SendPool",
            [&] {
                return CommandScripts::SendPool(groupId, QStringLiteral("Qual horário?"),
                                                u"[\"Manhã\", \"Tarde\"]"_qs);
            },
            "sendPool",
            [&](const QJsonArray&, const QJsonObject& sent) {
                EXPECT_EQ(Text(sent, "to"), groupId);
                EXPECT_EQ(Text(sent, "body"), QStringLiteral("Qual horário?"));
            }),
        AnswerRow(
            "GroupAddParticipant", [&] { return CommandScripts::GroupAddParticipant(groupId, kBia); },
            Th_GetAllGroupContacts,
            [](const QString& p) {
                // Members come as comma-joined ids: the own account first, then Ana, added when
                // the group was created, and now Bia.
                EXPECT_EQ(TClassAllGroupContacts(p).result(), QStringList({kOwn, kAna, kBia}).join(u','));
            }),
        AnswerRow(
            "GroupPromoteParticipant", [&] { return CommandScripts::GroupPromoteParticipant(groupId, kBia); },
            Th_getAllGroupAdmins,
            [](const QString& p) {
                // Promoting Bia makes her the second admin after the own account. The demote row
                // then expects the own account alone.
                EXPECT_EQ(TRetornoAllGroupAdmins(p).Numbers(), QStringList({kOwn, kBia}));
            }),
        AnswerRow(
            "GroupDemoteParticipant", [&] { return CommandScripts::GroupDemoteParticipant(groupId, kBia); },
            Th_getAllGroupAdmins,
            [](const QString& p) { EXPECT_EQ(TRetornoAllGroupAdmins(p).Numbers(), QStringList({kOwn})); }),
        AnswerRow(
            "GroupRemoveParticipant", [&] { return CommandScripts::GroupRemoveParticipant(groupId, kBia); },
            Th_GetAllGroupContacts,
            [](const QString& p) {
                // Removing Bia leaves the own account and Ana. The two list rows after this one
                // read the same state back.
                EXPECT_EQ(TClassAllGroupContacts(p).result(), QStringList({kOwn, kAna}).join(u','));
            }),
        AnswerRow(
            "listGroupAdmins", [&] { return CommandScripts::listGroupAdmins(groupId); }, Th_getAllGroupAdmins,
            [](const QString& p) { EXPECT_EQ(TRetornoAllGroupAdmins(p).Numbers(), QStringList({kOwn})); }),
        AnswerRow(
            "listGroupContacts", [&] { return CommandScripts::listGroupContacts(groupId); },
            Th_GetAllGroupContacts,
            [](const QString& p) {
                EXPECT_EQ(TClassAllGroupContacts(p).result(), QStringList({kOwn, kAna}).join(u','));
            }),
        OperationRow(
            "revokeGroupInviteLink", [&] { return CommandScripts::revokeGroupInviteLink(groupId); },
            "revokeGroupInviteLink",
            [&](const QJsonArray& args, const QJsonObject&) { EXPECT_EQ(args, QJsonArray{groupId}); }),
        AnswerRow(
            "getGroupInviteLink", [&] { return CommandScripts::getGroupInviteLink(groupId); },
            Th_GetGroupInviteLink,
            [&](const QString& p) {
                // The link is read raw from the envelope's result member and must point at the
                // server's /invite/ path. It is kept for GroupJoinViaLink after the group is left.
                inviteLink = Text(QJsonDocument::fromJson(p.toUtf8()).object(), "result");
                EXPECT_TRUE(inviteLink.startsWith(Url(QStringLiteral("/invite/")).toString()))
                    << inviteLink.toStdString();
            }),
        OperationRow(
            "GroupLeave", [&] { return CommandScripts::GroupLeave(groupId); }, "leaveGroup",
            [&](const QJsonArray& args, const QJsonObject&) { EXPECT_EQ(args, QJsonArray{groupId}); }),
        AnswerRow(
            "GroupJoinViaLink", [&] { return CommandScripts::GroupJoinViaLink(inviteLink); }, Th_getAllGroups,
            [&](const QString& p) { EXPECT_EQ(TRetornoAllGroups(p).Numbers(), QStringList{groupId}); }),
        AnswerRow(
            "GroupDelete", [&] { return CommandScripts::GroupDelete(groupId); }, Th_getAllGroups,
            [](const QString& p) { EXPECT_EQ(p, QStringLiteral("{\"result\":[]}")); }),
        OperationRow(
            "CleanChat", [] { return CommandScripts::CleanChat(kAna); }, "clearChat", expectArgs({kAna})),
        OperationRow(
            "DeleteMessages", [] { return CommandScripts::DeleteMessages(kAna); }, "deleteConversation",
            expectArgs({kAna})),
    };

    // Each row runs its script on the same page, then waits either for an answer line or for a new
    // entry in the server's log.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const TCommandScript script = row.build();
        // A reply header listed in the command table for this command must match the row's header.
        // Commands listed with Th_None are not compared.
        if (row.header != Th_None && CommandRow(script.command).reply != Th_None) {
            EXPECT_EQ(CommandRow(script.command).reply, row.header);
        }
        // Both marks are taken before the script runs, so the answer or log entry found afterwards
        // belongs to this row and not to an earlier one.
        const qsizetype from = m_page->lines.size();
        const qsizetype logSize = Log().size();
        m_page->runJavaScript(script.text);
        if (row.header != Th_None) {
            const QString line = NextAnswer(from);
            ASSERT_FALSE(line.isEmpty()) << "no answer; " << Failures(from).toStdString();
            // The envelope's name and its own type header must both map to the row's header before
            // the payload check runs.
            const TResponseConsoleMessage envelope(line);
            EXPECT_EQ(StrToTypeHeader(envelope.Name()), row.header) << line.toStdString();
            EXPECT_EQ(envelope.TypeHeader(), row.header);
            row.checkAnswer(envelope.Result());
        } else {
            // A row without an answer is done once the log grows. Its last entry must be the
            // expected operation, checked with its arguments and the last sent message.
            ASSERT_TRUE(WaitUntil([&] { return Log().size() > logSize; }, 15000))
                << Failures(from).toStdString();
            const QJsonObject operation = Log().last().toObject();
            EXPECT_EQ(Text(operation, "name"), QLatin1String(row.operation));
            row.checkOperation(operation.value(QLatin1String("args")).toArray(), LastSent());
        }
        // Any WAPI: line logged during this row fails it, even when the answer or operation itself
        // looked right.
        EXPECT_TRUE(Failures(from).isEmpty()) << Failures(from).toStdString();
    }
}

TEST_F(SimE2e, MonitorReportsUnreadMessagesCallsAndTheLostConnection) {
    Load();
    PairAndWaitForLogin();
    Inject();
    qsizetype from = m_page->lines.size();
    // Starting the monitor answers at once with an empty unread list, as escaped JSON text inside
    // the envelope's result.
    m_page->runJavaScript(QStringLiteral("startMonitor(intervalSeconds=1)"));
    EXPECT_EQ(NextAnswer(from),
              QStringLiteral("{\"name\":\"getUnreadMessages\",\"result\":\"{\\\"result\\\":[]}\"}"));

    // Skips envelopes whose text is the empty list, so the one-second monitor's idle ticks are
    // ignored. It returns the payload of the first matching line after `from`, or empty text when
    // none comes within 15 s.
    const auto nextOf = [&](TTypeHeader header) {
        QString found;
        WaitUntil(
            [&] {
                for (qsizetype i = from; i < m_page->lines.size(); ++i)
                    if (StrToTypeHeader(TResponseConsoleMessage(m_page->lines.at(i)).Name()) == header &&
                        !m_page->lines.at(i).contains(u"{\\\"result\\\":[]}"_qs)) {
                        found = TResponseConsoleMessage(m_page->lines.at(i)).Result();
                        return true;
                    }
                return false;
            },
            15000);
        return found;
    };

    // `from` is moved forward before each event, so nextOf does not pick up the answer to the
    // previous one.
    from = m_page->lines.size();
    ASSERT_EQ(HttpPost(Url(QStringLiteral("/control/incoming")),
                       QJsonObject{{QStringLiteral("from"), QStringLiteral("5521933334444")},
                                   {QStringLiteral("type"), QStringLiteral("location")},
                                   {QStringLiteral("body"), QStringLiteral("Estou aqui")},
                                   {QStringLiteral("lat"), -22.9},
                                   {QStringLiteral("lng"), -43.2}})
                  .status,
              200);
    // The incoming location must be reported as one chat with one message of type location
    // carrying its latitude.
    const TChatList unread(nextOf(Th_GetUnreadMessages));
    ASSERT_EQ(unread.result().size(), 1u);
    ASSERT_EQ(unread.result().at(0)->Messages().size(), 1u);
    EXPECT_EQ(unread.result().at(0)->Messages().at(0)->Type(), QStringLiteral("location"));
    EXPECT_DOUBLE_EQ(unread.result().at(0)->Messages().at(0)->Lat(), -22.9);

    // A message sent from the phone itself comes as the own unread list, sender included.
    from = m_page->lines.size();
    ASSERT_EQ(HttpPost(Url(QStringLiteral("/control/own-message")),
                       QJsonObject{{QStringLiteral("to"), QStringLiteral("5521933334444")},
                                   {QStringLiteral("body"), QStringLiteral("Enviada do celular")}})
                  .status,
              200);
    // It arrives under its own header, in the recipient's chat, and both the message and its
    // sender are marked as own.
    const TChatList own(nextOf(Th_getUnreadMessagesFromMe));
    ASSERT_EQ(own.result().size(), 1u);
    EXPECT_EQ(own.result().at(0)->Id(), QStringLiteral("5521933334444@c.us"));
    ASSERT_EQ(own.result().at(0)->Messages().size(), 1u);
    const TMessagesClass* ownMessage = own.result().at(0)->Messages().at(0).get();
    EXPECT_EQ(ownMessage->Body(), QStringLiteral("Enviada do celular"));
    EXPECT_TRUE(ownMessage->FromMe());
    ASSERT_NE(ownMessage->Sender(), nullptr);
    EXPECT_TRUE(ownMessage->Sender()->FromMe());

    from = m_page->lines.size();
    ASSERT_EQ(HttpPost(Url(QStringLiteral("/control/call")),
                       QJsonObject{{QStringLiteral("from"), QStringLiteral("5511912345678")}})
                  .status,
              200);
    // A call from Ana's number is reported with Ana's full id as the contact.
    EXPECT_EQ(TReturnIncomingCall(nextOf(Th_GetIncomingCall)).Contact(), kAna);

    from = m_page->lines.size();
    ASSERT_EQ(HttpPost(Url(QStringLiteral("/control/connection")),
                       QJsonObject{{QStringLiteral("connected"), false}})
                  .status,
              200);
    // Cutting the connection through the control API must produce a change notice whose result is
    // false.
    const QString change = nextOf(Th_OnChangeConnect);
    ASSERT_FALSE(change.isEmpty());
    EXPECT_FALSE(TOnChangeConnect(change).Result());
    // The monitor is stopped so it runs no more ticks while the fixture tears the page down.
    m_page->runJavaScript(QStringLiteral("stopMonitor();"));
}
