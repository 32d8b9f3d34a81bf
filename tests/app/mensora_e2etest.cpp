/*
 * Runs the built mensora program as a child process against the chat-service simulator and the
 * test database loaded with the demo script, then checks what the simulator received and what each
 * notice's status became. Each test starts from the same fixture: simulator accounts for the
 * demo's numbers and the company, a TCP relay in front of MySQL, and a settings file in a
 * temporary home. StartMensora points the program at the relay instead of the server, so a test
 * can take the database away while the program runs and then bring it back.
 */
#include "provisioning/ini_file.h"
#include "tests/app/erp_database.h"
#include "tests/app/mensora_settings.h"
#include "tests/app/tcp_proxy.h"
#include "tests/common/chatsim_process.h"
#include "tests/common/wait.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <csignal>
#include <gtest/gtest.h>

// The real mensora program against the chat-service simulator and the test database, with
// the demo's data.
namespace {

const QString kCompanyChat = QStringLiteral("5511987650000@c.us");
// Every wait on a run is bounded by three minutes.
constexpr int kRunDeadlineMs = 180000;

class MensoraE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ErpDatabase::Available())
            GTEST_SKIP() << ErpDatabase::Reason().toStdString();
        buildDir = qEnvironmentVariable("MENSORA_BUILD_DIR");
        db = std::make_unique<ErpDatabase>();
        db->RunScript(QStringLiteral("demo_data.sql"));
        ASSERT_TRUE(sim.Start()) << sim.Error().toStdString();
        // The last number is the company's own chat, where the run's summary arrives.
        const QJsonArray accounts{QStringLiteral("5511912345678"), QStringLiteral("5511987654321"),
                                  QStringLiteral("5521998761234"), QStringLiteral("5511955554444"),
                                  QStringLiteral("5511987650000")};
        ASSERT_EQ(
            sim.Post(QStringLiteral("/control/accounts"), {{QStringLiteral("numbers"), accounts}}).status,
            200);
        // The relay listens in this process and forwards to the test server; its port replaces the
        // server's port in the program's arguments.
        proxy = std::make_unique<TcpProxy>(qEnvironmentVariable("MENSORA_TEST_MYSQL_HOST"),
                                           quint16(qEnvironmentVariableIntValue("MENSORA_TEST_MYSQL_PORT")));
        ASSERT_TRUE(proxy->Listen());

        ASSERT_TRUE(WriteMensoraSettings(home.path(), sim.BaseUrl(), 1));
    }

    void TearDown() override {
        if (mensora.state() != QProcess::NotRunning) {
            mensora.kill();
            mensora.waitForFinished(10000);
        }
    }

    void StartMensora() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MENSORA_HOME"), home.path() + QLatin1Char('/'));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        mensora.setProcessEnvironment(env);
        mensora.setProcessChannelMode(QProcess::ForwardedChannels);
        QStringList params = db->Parametros();
        // The arguments follow the database's parameter order, with the host first and the port
        // third, so overriding both routes every database connection through the relay.
        params[0] = QStringLiteral("127.0.0.1");
        params[2] = QString::number(proxy->Port());
        mensora.start(buildDir + QStringLiteral("/app/mensora"), params);
        ASSERT_TRUE(mensora.waitForStarted(10000));
        // The simulator is paired only after the process has started, which lets the program's
        // login go through.
        ASSERT_EQ(sim.Post(QStringLiteral("/control/pair")).status, 200);
    }

    int Pending() {
        return db->Value(QStringLiteral("select count(*) from whatsap_disparo where status = 'A'")).toInt();
    }

    // Texts the service received, by chat.
    QMultiMap<QString, QString> Received() {
        // A multimap keeps every copy, so a message sent twice to one chat shows up as two values.
        QMultiMap<QString, QString> texts;
        const QJsonArray messages = sim.Get(QStringLiteral("/control/messages")).Array();
        for (const auto& m : messages)
            texts.insert(m[QLatin1String("to")].toString(), m[QLatin1String("body")].toString());
        return texts;
    }

    QString buildDir;
    QTemporaryDir home;
    std::unique_ptr<ErpDatabase> db;
    ChatSimProcess sim;
    std::unique_ptr<TcpProxy> proxy;
    QProcess mensora;
};

QString Emoji(char32_t c) {
    // Code points such as these emoji lie beyond 16 bits and become two UTF-16 units.
    return QString::fromUcs4(&c, 1);
}

TEST_F(MensoraE2E, DemoNoticesGoOutThenTheSummaryAndSigtermEndsInOrder) {
    StartMensora();
    // The wait includes the summary because it reaches the company's chat after the notices, so a
    // pending count of 0 alone is not enough.
    ASSERT_TRUE(
        WaitUntil([&] { return Pending() == 0 && Received().contains(kCompanyChat); }, kRunDeadlineMs))
        << "pending: " << Pending();

    // Expected statuses by notice code, from 1 to 6.
    const QStringList statuses = {QStringLiteral("F"), QStringLiteral("F"), QStringLiteral("F"),
                                  QStringLiteral("C"), QStringLiteral("C"), QStringLiteral("F")};
    for (int codigo = 1; codigo <= 6; ++codigo)
        EXPECT_EQ(db->Status(codigo), statuses[codigo - 1]) << "notice " << codigo;
    EXPECT_EQ(db->IdWhatsap(105).toString(), QStringLiteral("0"));

    const QMultiMap<QString, QString> received = Received();
    const QString birthday =
        QStringLiteral(
            "Hoje é um dia especial para nós e queremos registrar o quanto te valorizamos, querido(a) "
            "*Joana D'Arc Lima*. ") +
        Emoji(0x1F64F) + QStringLiteral(" \n\n") + Emoji(0x1F382) +
        QStringLiteral("*Parabéns pelo seu aniversário!* ") + Emoji(0x1F44F) + QStringLiteral(" ") +
        Emoji(0x1F44F) + QStringLiteral("\n\n da Família Padaria Sol Nascente\n\n");
    const QMultiMap<QString, QString> expected = {
        {QStringLiteral("5511912345678@c.us"),
         QStringLiteral("*Lembrete de pagamento* \n\nOlá! Seu boleto vence amanhã.\nSe já pagou, "
                        "desconsidere esta mensagem.")},
        {QStringLiteral("5511987654321@c.us"),
         QStringLiteral("*Promoção da semana* \n\nPão de queijo com 20% de desconto até "
                        "sábado! ") +
             Emoji(0x1F9C0) + QStringLiteral("\nTraga um amigo.")},
        {QStringLiteral("5521998761234@c.us"), birthday},
        {QStringLiteral("5511955554444@c.us"),
         QStringLiteral("*Horário de festas* \n\nNos dias 24 e 31 fechamos às 14h. Boas festas!")},
        {kCompanyChat,
         QStringLiteral(
             "Lista de disparos com 4 registros. -> COBRANCA Fone: (11) 91234-5678 - Ana Beatriz Souza; "
             "PROMOCAO Fone: 11 9 8765-4321 - Carlos \"Cadu\" Mendes; ANIVERSARIO Fone: (21)99876-1234 - "
             "Joana D'Arc Lima; ENTREGA Fone: (31) 97777-0000 - Mariana Costa; AVISO Fone: 11-95555-4444 - "
             "José Ângelo Araújo;")},
    };
    // Each chat must hold exactly its one expected text, so a duplicate or altered message fails
    // here.
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(received.values(it.key()), QStringList{it.value()}) << it.key().toStdString();
    // The sizes match only if no chat outside the expected five received anything.
    EXPECT_EQ(received.size(), expected.size());

    ::kill(static_cast<pid_t>(mensora.processId()), SIGTERM);
    // Waiting processes events: the database relay lives in this test's event loop.
    ASSERT_TRUE(WaitUntil([&] { return mensora.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(mensora.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(mensora.exitCode(), 0);
    // After a clean exit, the settings file in the home must still hold these entries.
    TIniFile saved(home.filePath(QStringLiteral("ERP.INI")));
    EXPECT_TRUE(saved.ValueExists(QStringLiteral("GERAL"), QStringLiteral("NAOAPAGAMENSAGENS")));
    EXPECT_EQ(saved.ReadString(QStringLiteral("GERAL"), QStringLiteral("INTERVALODISPARO")),
              QStringLiteral("1"));
}

TEST_F(MensoraE2E, DatabaseOutageMidRunLosesNothing) {
    StartMensora();
    // With the demo's six notices, waiting for fewer than six pending makes the outage hit a run
    // that is already under way.
    ASSERT_TRUE(WaitUntil([&] { return Pending() < 6; }, kRunDeadlineMs));
    proxy->SetOnline(false);
    // The monitor meets the outage and tries to connect again at a later tick.
    ASSERT_TRUE(WaitUntil([&] { return proxy->Refused() >= 2; }, kRunDeadlineMs));
    proxy->SetOnline(true);
    // Once the relay is back, the whole batch and the summary must still complete.
    ASSERT_TRUE(
        WaitUntil([&] { return Pending() == 0 && Received().contains(kCompanyChat); }, kRunDeadlineMs))
        << "pending: " << Pending();
    const QMultiMap<QString, QString> received = Received();
    for (const QString& chat : {QStringLiteral("5511912345678@c.us"), QStringLiteral("5511987654321@c.us"),
                                QStringLiteral("5521998761234@c.us"), QStringLiteral("5511955554444@c.us")})
        EXPECT_TRUE(received.contains(chat)) << chat.toStdString();
    // Notices 4 and 5 are left out because they end as C rather than F.
    for (int codigo : {1, 2, 3, 6})
        EXPECT_EQ(db->Status(codigo), QStringLiteral("F")) << "notice " << codigo;
}

} // namespace
