/*
 * Drives the main form's dispatch cycle against a test ERP database and a fake monitor engine, one
 * timer tick at a time. Each test seeds a company, customers and notices, creates the form, stops
 * its dispatch timer and calls the tick handler itself. It then waits until the cycle starts the
 * timer again, which is the sign that control is back. Results are read from notice statuses ("A"
 * pending, "F" sent, "C" cancelled), from the customer's stored identifier and the texts the fake
 * was asked to send, and from the operator log, the desktop notices requested and the send
 * journal's open entries.
 */
#include "app/desktop_notice.h"
#include "app/dispatch_journal.h"
#include "app/principal_mensora.h"
#include "provisioning/ini_file.h"
#include "tests/app/erp_database.h"
#include "tests/app/fake_monitor_engine.h"
#include "tests/common/qt_printers.h"

#include <QDateTime>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// This separates title and body in composed texts. The backslashes are literal, so a message holds
// a space, then backslash-n twice, and no newline characters.
const QString SEP = QStringLiteral(" \\n\\n");

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Every test in this fixture is skipped when no database is available, with the reason
        // shown.
        if (!ErpDatabase::Available())
            GTEST_SKIP() << ErpDatabase::Reason().toStdString();
        db = std::make_unique<ErpDatabase>();
        // Company 1's number is where the summaries go unless a parameter selects another company.
        db->AddCompany(1, QStringLiteral("Padaria Sol"), QStringLiteral("11987650000"));
        // This is set before any form exists. The log path and the journal file the tests use are
        // both in this folder.
        qputenv("MENSORA_HOME", home.path().toUtf8() + '/');
        TIniFile ini(home.filePath(QStringLiteral("ERP.INI")));
        // The ini is written with UTILIZAWHATSAP set to true and INTERVALODISPARO set to "0", and
        // it reaches disk with UpdateFile before any form is created.
        ini.WriteBool(QStringLiteral("GERAL"), QStringLiteral("UTILIZAWHATSAP"), true);
        ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("INTERVALODISPARO"), QStringLiteral("0"));
        ini.UpdateFile();
    }

    void CreateForm(const QStringList& params) {
        // The form takes ownership of the engine. The raw pointer is kept so tests can drive and
        // inspect the fake, and it is valid only while form lives.
        engine = new FakeMonitorEngine;
        // By default every check is answered at once, true unless the number is listed in invalid.
        engine->autoAnswer = [this](const QString& number) { return !invalid.contains(number); };
        form = std::make_unique<TForm_Mensora>(std::unique_ptr<TMonitorEngine>(engine));
        form->SetParametros(params);
        form->DispatchTimer()->stop(); // the test drives the ticks
        // The spy records each notice the form asks to show. Tests compare argument 0 with the
        // title, argument 1 with the summary and argument 2 with the body.
        notices = std::make_unique<QSignalSpy>(form->Notices(), &TDesktopNotice::Requested);
    }

    // One tick of the dispatch timer, run until the cycle hands control back to the timer.
    void Tick() {
        // The form is created on first use from the database's own parameters. Tests that need
        // other parameters or settings call CreateForm before ticking.
        if (!form)
            CreateForm(db->Parametros());
        form->timerdisparoTimer();
        // The cycle counts as finished only once it starts the timer again. It fails if that takes
        // more than 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 10000));
        // Stopping the timer again keeps the real timer from starting a cycle between the test's
        // ticks.
        form->DispatchTimer()->stop();
    }

    QString LogPath() const { return home.filePath(QStringLiteral("mensora.log")); }
    QStringList LogLines() const {
        QFile file(LogPath());
        // A missing log gives an empty list rather than a failure.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Empty lines are dropped, so a filter counts only real log lines.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    QStringList SentTexts() const {
        QStringList texts;
        // Only the texts are kept here, in send order. Numbers are read from engine->sent directly
        // where they matter.
        for (const auto& s : engine->sent)
            texts << s.text;
        return texts;
    }

    QTemporaryDir home;
    std::unique_ptr<ErpDatabase> db;
    // This is owned by form, and is null until CreateForm runs.
    FakeMonitorEngine* engine = nullptr;
    std::unique_ptr<TForm_Mensora> form;
    std::unique_ptr<QSignalSpy> notices;
    // These are service identifiers that the default auto-answer reports as not on the service.
    QStringList invalid;
};

TEST_F(DispatchTest, BatchWithAnInvalidNumberThenSummary) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    db->AddCustomer(2, QStringLiteral("Bruno"), QStringLiteral("(11) 91234-0002"));
    db->AddCustomer(3, QStringLiteral("Clara"), QStringLiteral("(11) 91234-0003"));
    const int n1 = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("T1"), QStringLiteral("corpo 1"));
    const int n2 = db->AddNotice(2, QStringLiteral("AVISO"), QStringLiteral("T2"), QStringLiteral("corpo 2"));
    const int n3 = db->AddNotice(3, QStringLiteral("AVISO"), QStringLiteral("T3"), QStringLiteral("corpo 3"));
    // The second customer's identifier is built from the phone: "(11) 91234-0002" keeps the digits
    // 11912340002, then gets 55 in front and "@c.us" after.
    invalid << QStringLiteral("5511912340002@c.us");

    Tick();
    // All three are checked in notice order, including the one that turns out not to be on the
    // service.
    EXPECT_EQ(engine->checks,
              (QStringList{QStringLiteral("5511912340001@c.us"), QStringLiteral("5511912340002@c.us"),
                           QStringLiteral("5511912340003@c.us")}));
    EXPECT_EQ(db->Status(n1), QStringLiteral("F"));
    // The rejected number cancels its notice, and its customer's identifier becomes "0" while the
    // others get the checked identifier.
    EXPECT_EQ(db->Status(n2), QStringLiteral("C"));
    EXPECT_EQ(db->Status(n3), QStringLiteral("F"));
    EXPECT_EQ(db->IdWhatsap(1).toString(), QStringLiteral("5511912340001@c.us"));
    EXPECT_EQ(db->IdWhatsap(2).toString(), QStringLiteral("0"));
    // Each sent text is the title, the separator and the body. Nothing is sent for the cancelled
    // notice.
    EXPECT_EQ(SentTexts(), (QStringList{QStringLiteral("T1") + SEP + QStringLiteral("corpo 1"),
                                        QStringLiteral("T3") + SEP + QStringLiteral("corpo 3")}));

    Tick(); // nothing pending: the summary goes to the company's number
    ASSERT_EQ(engine->sent.size(), 3u);
    // The summary goes to the company's number as stored, without the country code or suffix that
    // customers' identifiers carry.
    EXPECT_EQ(engine->sent.back().number, QStringLiteral("11987650000"));
    // The header counts 2 records, the sent ones, while the list names all three notices, each
    // with type, phone and customer name.
    EXPECT_EQ(engine->sent.back().text,
              QStringLiteral("Lista de disparos com 2 registros. \r\r-> AVISO Fone: (11) 91234-0001 - Ana; "
                             "AVISO Fone: (11) 91234-0002 - Bruno; AVISO Fone: (11) 91234-0003 - Clara;"));
    // After the summary the chat of the last notice's number is deleted.
    EXPECT_EQ(engine->deleted.last(), QStringLiteral("5511912340003@c.us"));
    ASSERT_EQ(notices->size(), 1);
    EXPECT_EQ(notices->at(0).at(0).toString(), QStringLiteral("VALDORIS CHATBOT COMUNICADOS"));
    EXPECT_EQ(notices->at(0).at(1).toString(), QStringLiteral("<< CHATBOT COMUNICADOS >>"));
    // The one cancelled notice is counted, and the operator told where to read why.
    EXPECT_EQ(notices->at(0).at(2).toString(),
              QStringLiteral(
                  "Os avisos e comunicados foram disparados Com sucesso! 1 aviso foi cancelado; o motivo "
                  "está em ") +
                  LogPath());

    // The deletions are counted before a further tick with nothing pending, to show that neither
    // the summary nor the deletion is repeated.
    const auto deletions = engine->deleted.size();
    Tick(); // a summary is sent once, and the last chat deleted once
    EXPECT_EQ(engine->sent.size(), 3u);
    EXPECT_EQ(engine->deleted.size(), deletions);
}

TEST_F(DispatchTest, PendingWindowStatusAndOrder) {
    for (int c = 1; c <= 6; ++c)
        db->AddCustomer(c, QStringLiteral("C%1").arg(c), QStringLiteral("(11) 90000-000%1").arg(c));
    // The fifth argument is the notice's age in days, so -1 is tomorrow. The sixth gives a status
    // other than pending.
    db->AddNotice(5, QStringLiteral("AVISO"), QStringLiteral("hoje"), QStringLiteral("x"), 0);
    db->AddNotice(2, QStringLiteral("AVISO"), QStringLiteral("dois dias"), QStringLiteral("x"), 2);
    db->AddNotice(3, QStringLiteral("AVISO"), QStringLiteral("tres dias"), QStringLiteral("x"), 3);
    db->AddNotice(4, QStringLiteral("AVISO"), QStringLiteral("amanha"), QStringLiteral("x"), -1);
    db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("enviado"), QStringLiteral("x"), 0,
                  QStringLiteral("F"));
    db->AddNotice(6, QStringLiteral("AVISO"), QStringLiteral("cancelado"), QStringLiteral("x"), 0,
                  QStringLiteral("C"));

    Tick();
    // Only pending notices from two days back up to today are checked, oldest first: two days back
    // (customer 2) comes before today (customer 5). Three days back, tomorrow, sent and cancelled
    // are all left out.
    EXPECT_EQ(engine->checks,
              (QStringList{QStringLiteral("5511900000002@c.us"), QStringLiteral("5511900000005@c.us")}));
}

TEST_F(DispatchTest, AtMostThirtyPerBatch) {
    for (int c = 1; c <= 35; ++c) {
        // The phones are "1190000" followed by the code padded to four digits, for example
        // 11900000007 for customer 7.
        db->AddCustomer(c, QStringLiteral("C%1").arg(c),
                        QStringLiteral("1190000%1").arg(c, 4, 10, QLatin1Char('0')));
        db->AddNotice(c, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    }
    Tick();
    // Of 35 pending notices the first tick takes 30, and the second takes the remaining 5.
    EXPECT_EQ(engine->checks.size(), 30);
    Tick();
    EXPECT_EQ(engine->checks.size(), 35);
}

TEST_F(DispatchTest, PurgeKeepsTheLastTwentyDays) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("123"));
    const int old = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"), 21);
    const int recent =
        db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"), 19);
    Tick();
    // The notice 21 days old is deleted, so its status reads null, while the one 19 days old stays
    // pending.
    EXPECT_TRUE(db->Status(old).isNull());
    EXPECT_EQ(db->Status(recent), QStringLiteral("A"));
}

TEST_F(DispatchTest, ShortPhoneCancelsAndLeavesTheRestForTheNextTick) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("9123-4567"));
    db->AddCustomer(2, QStringLiteral("Bruno"), QStringLiteral("(11) 91234-0002"));
    const int shortOne = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    const int next = db->AddNotice(2, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    const int orphan = db->AddNotice(99, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));

    // The first tick ends with the short phone: "9123-4567" is cancelled without a check, and the
    // next notice stays pending.
    Tick();
    EXPECT_EQ(db->Status(shortOne), QStringLiteral("C"));
    EXPECT_EQ(db->Status(next), QStringLiteral("A"));
    EXPECT_TRUE(engine->checks.isEmpty());

    Tick();
    // The second tick sends customer 2's notice.
    EXPECT_EQ(db->Status(next), QStringLiteral("F"));
    Tick(); // a notice without a customer has no phone
    // The notice for customer 99, who does not exist, is cancelled on the third tick.
    EXPECT_EQ(db->Status(orphan), QStringLiteral("C"));
}

TEST_F(DispatchTest, ComposedTexts) {
    db->AddTemplate(QStringLiteral("COBRANCA"), QStringLiteral("*Lembrete*"),
                    QStringLiteral("Seu boleto vence."));
    db->AddTemplate(QStringLiteral("D'AGUA"), QStringLiteral("Conta"), QStringLiteral("de água"));
    struct Case {
        QString tipo, titulo, texto, expected;
    };
    // This text is built from the fourth customer's name and company 1's name. The emoji are
    // written as code points so the comparison uses the exact characters.
    const QString birthday =
        QStringLiteral(
            "Hoje é um dia especial para nós e queremos registrar o quanto te valorizamos, querido(a) *") +
        QStringLiteral("Cliente 4") + QStringLiteral("*. ") + QString::fromUcs4(U"\U0001F64F") + SEP +
        QString::fromUcs4(U"\U0001F382") + QStringLiteral("*Parabéns pelo seu aniversário!* ") +
        QString::fromUcs4(U"\U0001F44F") + QStringLiteral(" ") + QString::fromUcs4(U"\U0001F44F") +
        QStringLiteral("\\n\\n") + QStringLiteral(" da Família ") + QStringLiteral("Padaria Sol") +
        QStringLiteral("\\n\\n");
    // An empty body takes title and body from the template for the notice's type, and the type
    // with a quote is matched as a value. With no template, both are left empty. The type
    // ANIVERSARIO, matched case-sensitively, always gets the fixed birthday text with the
    // customer's and company's names. Any other notice uses its own title and body.
    const std::vector<Case> cases = {
        {QStringLiteral("COBRANCA"), QStringLiteral("ignorado"), QString(),
         QStringLiteral("*Lembrete*") + SEP + QStringLiteral("Seu boleto vence.")},
        {QStringLiteral("D'AGUA"), QString(), QString(),
         QStringLiteral("Conta") + SEP + QStringLiteral("de água")},
        {QStringLiteral("SEM MODELO"), QStringLiteral("t"), QString(), SEP},
        {QStringLiteral("ANIVERSARIO"), QStringLiteral("t"), QStringLiteral("ignorado"), birthday},
        {QStringLiteral("aniversario"), QStringLiteral("t"), QStringLiteral("texto"),
         QStringLiteral("t") + SEP + QStringLiteral("texto")},
    };
    // Customer i+1 gets case i's notice, so the sends come out in case order and can be compared
    // by index.
    for (size_t i = 0; i < cases.size(); ++i) {
        const int c = static_cast<int>(i) + 1;
        db->AddCustomer(c, QStringLiteral("Cliente %1").arg(c), QStringLiteral("(11) 91234-000%1").arg(c));
        db->AddNotice(c, cases[i].tipo, cases[i].titulo, cases[i].texto);
    }
    Tick();
    ASSERT_EQ(engine->sent.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(engine->sent[i].text, cases[i].expected)
            << "case " << i << " tipo " << cases[i].tipo.toStdString();
}

TEST_F(DispatchTest, HostileValuesStayData) {
    // Quotes, backslashes and SQL text in the customer's name, the notice's type and its body must
    // be stored and sent exactly as they are.
    const QString name = QStringLiteral("Robert'); DROP TABLE cliente; -- \"x\\");
    db->AddCustomer(1, name, QStringLiteral("(11) 91234-0001"));
    db->AddCustomer(2, QStringLiteral("Outro"), QStringLiteral("(11) 91234-0002"));
    const QString text = QStringLiteral("aspas \" e ' e \\ barra; update cliente set id_whatsap='x'");
    const int n1 = db->AddNotice(1, QStringLiteral("X' OR '1'='1"), QStringLiteral("t"), text);
    CreateForm(db->Parametros());
    // With the answers given by hand, the identifier the fake returns can be changed before the
    // answer arrives.
    engine->autoAnswer = nullptr;
    form->timerdisparoTimer();
    ASSERT_EQ(engine->checks.size(), 1);
    // The service answers with an identifier that would close the SQL string.
    const QString hostileId = QStringLiteral("5511912340001@c.us\" where 1=1 or codigo = \"2");
    // The answer names whatever identifier is awaited, so replacing it makes the service return
    // the quoted text.
    engine->checks[0] = hostileId;
    engine->AnswerCheck(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 10000));

    EXPECT_EQ(db->Status(n1), QStringLiteral("F"));
    // Only customer 1's row takes the identifier, customer 2's stays null, and customer 1's name
    // reads back unchanged.
    EXPECT_EQ(db->IdWhatsap(1).toString(), hostileId);
    EXPECT_TRUE(db->IdWhatsap(2).isNull());
    EXPECT_EQ(db->Value(QStringLiteral("select razao from cliente where codigo = 1")).toString(), name);
    ASSERT_EQ(engine->sent.size(), 1u);
    // The type has no template and the body is not empty, so the text is title, separator and body
    // unchanged.
    EXPECT_EQ(engine->sent[0].text, QStringLiteral("t") + SEP + text);
}

// "0" means the number proved unusable: only an error that names the number whose check or send
// is awaited may write it, never one about something else or one after the outcome.
TEST_F(DispatchTest, AnEngineErrorMarksTheCustomerOnlyWhenItNamesTheNumberInHand) {
    enum Phase { DuringCheck, DuringSend, AfterSend };
    const QString before = QStringLiteral("antes");
    const QString confirmed = QStringLiteral("5511912340001@c.us");
    // Each case resets the identifier, queues a notice and stops at its phase, then raises an
    // invalid-number error with info. The identifier afterwards shows whether it was marked "0".
    // The number without its ninth digit ("551112340001" for "5511912340001") counts as the number
    // in hand. So do the bare digits the send uses.
    const struct {
        const char* name;
        Phase phase;
        QString info;
        QString idAfter;
    } cases[] = {
        {"the number checked", DuringCheck, confirmed, QStringLiteral("0")},
        {"the number checked, without its ninth digit", DuringCheck, QStringLiteral("551112340001@c.us"),
         QStringLiteral("0")},
        {"another number", DuringCheck, QStringLiteral("5511912340002@c.us"), before},
        {"no number", DuringCheck, QString(), before},
        {"something else than a number", DuringCheck, QStringLiteral("x"), before},
        {"the number sent to, as the engine formats it", DuringSend, QStringLiteral("5511912340001"),
         QStringLiteral("0")},
        {"the number, after the service took the message", AfterSend, confirmed, confirmed},
    };
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    CreateForm(db->Parametros());
    engine->autoAnswer = nullptr;
    // Checks and sends are answered by hand, so each case can raise its error at the chosen
    // moment.
    engine->autoConfirm = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts from the same identifier, so a change can only come from that case's
        // error.
        db->Exec(QStringLiteral("update cliente set id_whatsap = ? where codigo = 1"), {before});
        db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QString::fromLatin1(c.name));
        const auto checks = engine->checks.size();
        const auto sends = engine->sent.size();
        form->timerdisparoTimer();
        ASSERT_TRUE(QTest::qWaitFor([&] { return engine->checks.size() > checks; }, 10000));
        // For the later phases the check is answered so the send starts. AfterSend also confirms
        // that send, which closes the outcome before the error arrives.
        if (c.phase != DuringCheck) {
            engine->AnswerCheck(true);
            ASSERT_TRUE(QTest::qWaitFor([&] { return engine->sent.size() > sends; }, 10000));
        }
        if (c.phase == AfterSend)
            engine->ConfirmSend(true);
        engine->OnErroAndWarning(QStringLiteral("Número inválido"), c.info);
        EXPECT_EQ(db->IdWhatsap(1).toString(), c.idAfter);
        // End the notice so the next case starts on its own.
        if (c.phase == DuringCheck)
            engine->AnswerCheck(false);
        else if (c.phase == DuringSend)
            engine->ConfirmSend(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 10000));
        form->DispatchTimer()->stop();
    }
}

TEST_F(DispatchTest, UnansweredCheckLeavesTheNoticePendingAndGoesOn) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    db->AddCustomer(2, QStringLiteral("Bruno"), QStringLiteral("(11) 91234-0002"));
    const int silent = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    const int next = db->AddNotice(2, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    CreateForm(db->Parametros());
    // A 50 ms check timeout lets the first check expire unanswered, so the batch moves on to the
    // second notice.
    form->SetCheckAnswerTimeout(50);
    engine->autoAnswer = nullptr;
    form->timerdisparoTimer();
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->checks.size() == 2; }, 5000));
    // The timeout is raised again so the second check waits for its real answer.
    form->SetCheckAnswerTimeout(60000);
    engine->AnswerCheck(false); // the late answer to the first check must not count for the second
    engine->AnswerCheck(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 5000));
    // The first notice stays pending with no identifier written. The second is sent under the
    // identifier its own answer gave.
    EXPECT_EQ(db->Status(silent), QStringLiteral("A"));
    EXPECT_TRUE(db->IdWhatsap(1).isNull());
    EXPECT_EQ(db->Status(next), QStringLiteral("F"));
    EXPECT_EQ(db->IdWhatsap(2).toString(), QStringLiteral("5511912340002@c.us"));
}

// A check that never got its answer (phone logged out, console gone) must not make the
// answer to a later check of the same notice look stale.
TEST_F(DispatchTest, UnansweredCheckDoesNotStallLaterTicks) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    CreateForm(db->Parametros());
    form->SetCheckAnswerTimeout(50);
    engine->autoAnswer = nullptr;
    // On the first tick the check times out, and the notice stays pending.
    Tick();
    EXPECT_EQ(db->Status(n), QStringLiteral("A"));

    // On the second tick the answer comes at once. The same notice is checked again and sent.
    engine->autoAnswer = [](const QString&) { return true; };
    Tick();
    EXPECT_EQ(engine->checks.size(), 2);
    EXPECT_EQ(db->Status(n), QStringLiteral("F"));
    ASSERT_EQ(engine->sent.size(), 1u);

    Tick(); // the summary lists the retried notice once
    ASSERT_EQ(engine->sent.size(), 2u);
    // The notice that was retried across two ticks appears once in the summary, counted as 1
    // record.
    EXPECT_EQ(engine->sent.back().text,
              QStringLiteral("Lista de disparos com 1 registros. \r\r-> AVISO Fone: (11) 91234-0001 - Ana;"));
    ASSERT_EQ(notices->size(), 1);
    // No notice was cancelled, so the body has no cancellation count or log path.
    EXPECT_EQ(notices->at(0).at(2).toString(),
              QStringLiteral("Os avisos e comunicados foram disparados Com sucesso!"));
}

// Without its column a notice would go out as a bare title or separator.
TEST_F(DispatchTest, MissingColumnIsADatabaseError) {
    // Dropping texto or titulo from the notices table is reported as a database error. Dropping
    // mensagem from the template table is reported as an error starting dispatches. The template
    // case has an empty body, so that table is read.
    const struct {
        QString table, column, texto, prefix;
    } cases[] = {
        {QStringLiteral("whatsap_disparo"), QStringLiteral("texto"), QStringLiteral("x"),
         QStringLiteral("Falha na conexão: Erro ao conectar com banco de dados. Erro:")},
        {QStringLiteral("whatsap_disparo"), QStringLiteral("titulo"), QStringLiteral("x"),
         QStringLiteral("Falha na conexão: Erro ao conectar com banco de dados. Erro:")},
        {QStringLiteral("whatsap_mensagem"), QStringLiteral("mensagem"), QString(),
         QStringLiteral("Falha na conexão: Erro ao iniciar disparos. Erro:")},
    };
    for (const auto& c : cases) {
        // Each case uses a fresh database. The previous form is destroyed first so that Tick
        // creates a new one from the new database's parameters.
        form.reset();
        db = std::make_unique<ErpDatabase>();
        db->AddCompany(1, QStringLiteral("Padaria Sol"), QStringLiteral("11987650000"));
        db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
        const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), c.texto);
        db->Exec(QStringLiteral("alter table %1 drop column %2").arg(c.table, c.column));
        Tick();
        // Nothing is sent, the notice stays pending, and one notice names the missing column after
        // the expected prefix.
        EXPECT_EQ(db->Status(n), QStringLiteral("A")) << c.column.toStdString();
        EXPECT_TRUE(engine->sent.empty()) << c.column.toStdString();
        ASSERT_EQ(notices->size(), 1) << c.column.toStdString();
        const QString body = notices->at(0).at(2).toString();
        EXPECT_TRUE(body.startsWith(c.prefix) && body.contains(c.column)) << body.toStdString();
    }
}

// The service names a Brazilian mobile the way its account was registered, with or without
// the ninth digit: that is still the answer for the number checked.
TEST_F(DispatchTest, AnswerWithoutTheNinthDigitBelongsToTheCheck) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    CreateForm(db->Parametros());
    engine->autoAnswer = nullptr;
    form->timerdisparoTimer();
    ASSERT_EQ(engine->checks.size(), 1);
    // The answer names the number without its ninth digit. It must still match the check, and the
    // send goes to the identifier the answer gave.
    engine->checks[0] = QStringLiteral("551112340001@c.us");
    engine->AnswerCheck(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 10000));
    EXPECT_EQ(db->Status(n), QStringLiteral("F"));
    ASSERT_EQ(engine->sent.size(), 1u);
    EXPECT_EQ(engine->sent[0].number, QStringLiteral("551112340001@c.us"));
}

TEST_F(DispatchTest, UnreachableDatabaseIsRetriedAtTheNextTick) {
    QStringList params = db->Parametros();
    params[2] = QStringLiteral("1"); // nothing listens there
    CreateForm(params);
    // Every failed tick still starts the timer again, so the database is tried again at the next
    // tick.
    for (int tick = 0; tick < 3; ++tick) {
        form->timerdisparoTimer();
        EXPECT_TRUE(form->DispatchTimer()->isActive());
    }
    // The same failure at every tick is shown once.
    ASSERT_EQ(notices->size(), 1);
    EXPECT_TRUE(notices->at(0).at(2).toString().startsWith(QStringLiteral("Falha na conexão: ")));
    EXPECT_EQ(notices->at(0).at(0).toString(), QStringLiteral("VALDORIS CHATBOT FALHA NA CONEXÃO"));
    // The repeated failure writes one log line as well as one notice.
    EXPECT_EQ(LogLines().filter(QStringLiteral("erro: Falha na conexão: ")).size(), 1);

    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    // The form is pointed back at the reachable database, and the timer is stopped again so the
    // test drives the tick.
    form->SetParametros(db->Parametros());
    form->DispatchTimer()->stop();
    Tick();
    EXPECT_EQ(db->Status(n), QStringLiteral("F"));
    ASSERT_EQ(notices->size(), 2);
    // The first successful tick after the failure adds one notice saying it was solved.
    EXPECT_EQ(notices->at(1).at(0).toString(), QStringLiteral("VALDORIS CHATBOT FALHA RESOLVIDA"));
    Tick();
    EXPECT_EQ(notices->size(), 3); // the summary, no second "solved"
}

// Every outcome leaves a line saying why; the summary's notice counts the cancellations.
TEST_F(DispatchTest, OutcomesGoToTheOperatorLog) {
    const struct {
        QString name, fone, logged;
    } cases[] = {
        {QStringLiteral("Curto"), QStringLiteral("9123-4567"), QStringLiteral("C - telefone curto")},
        {QStringLiteral("Ausente"), QStringLiteral("(11) 91234-0002"),
         QStringLiteral("C - número não está no serviço")},
        {QStringLiteral("Recusado"), QStringLiteral("(11) 91234-0003"),
         QStringLiteral("C - envio recusado: send refused")},
        {QStringLiteral("Enviado"), QStringLiteral("(11) 91234-0004"),
         QStringLiteral("F - enviado para 5511912340004@c.us")},
    };
    std::vector<int> codigos;
    for (int c = 1; c <= 4; ++c) {
        db->AddCustomer(c, cases[c - 1].name, cases[c - 1].fone);
        codigos.push_back(
            db->AddNotice(c, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x")));
    }
    CreateForm(db->Parametros());
    // The engine throws when sending to customer 3's number, and reports customer 2's number as
    // not on the service.
    engine->autoAnswer = [this](const QString& number) {
        engine->throwOnSend = number == QStringLiteral("5511912340003@c.us");
        return number != QStringLiteral("5511912340002@c.us");
    };
    Tick(); // the short phone ends the tick
    Tick();
    Tick(); // summary
    const QStringList lines = LogLines();
    for (size_t i = 0; i < codigos.size(); ++i) {
        // Each notice gets exactly one line of the form "aviso <code> (cliente <n>, fone
        // '<phone>'): <status> - <reason>".
        const QString expected =
            QStringLiteral("aviso %1 (cliente %2, fone '%3'): %4")
                .arg(QString::number(codigos[i]), QString::number(i + 1), cases[i].fone, cases[i].logged);
        EXPECT_EQ(lines.filter(expected).size(), 1) << expected.toStdString() << "\n"
                                                    << lines.join(QLatin1Char('\n')).toStdString();
    }
    ASSERT_FALSE(notices->isEmpty());
    // Three of the four notices were cancelled, so the summary's notice uses the plural wording
    // with the log's path.
    EXPECT_TRUE(notices->last().at(2).toString().endsWith(
        QStringLiteral(" 3 avisos foram cancelados; os motivos estão em ") + LogPath()));
}

TEST_F(DispatchTest, CompanyParameterSelectsTheSummaryNumber) {
    db->AddCompany(2, QStringLiteral("Filial"), QStringLiteral("21999990000"));
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    // Parameter index 5 selects the company. "2" picks company 2's number, while a non-number or
    // an empty value falls back to company 1's.
    const struct {
        QString empresa, fax;
    } cases[] = {{QStringLiteral("2"), QStringLiteral("21999990000")},
                 {QStringLiteral("abc"), QStringLiteral("11987650000")},
                 {QString(), QStringLiteral("11987650000")}};
    for (const auto& c : cases) {
        db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
        QStringList params = db->Parametros();
        params[5] = c.empresa;
        CreateForm(params);
        // The first tick sends the notice, and the second sends the summary whose recipient is
        // checked.
        Tick();
        Tick();
        ASSERT_FALSE(engine->sent.empty());
        EXPECT_EQ(engine->sent.back().number, c.fax)
            << "company parameter '" << c.empresa.toStdString() << "'";
        // The form is destroyed so the next case builds one with its own parameters.
        form.reset();
    }
}

// ---- "F" means the service took the message --------------------------------------------------

TEST_F(DispatchTest, TheServicesAnswerToASendDecidesTheStatus) {
    struct Case {
        const char* label;
        std::function<void(FakeMonitorEngine&)> answer; // nothing: the answer never comes
        QString status;
        int openEntries; // sends that may have gone out and are looked for before a resend
    };
    // A send that is taken marks "F", and a refusal with reason "blocked" cancels. A "timeout"
    // refusal, or no answer within 100 ms, leaves the notice pending with one open journal entry,
    // to be looked for before any resend.
    const QList<Case> cases{
        {"taken", [](FakeMonitorEngine& e) { e.ConfirmSend(true); }, QStringLiteral("F"), 0},
        {"refused", [](FakeMonitorEngine& e) { e.ConfirmSend(false, QStringLiteral("blocked")); },
         QStringLiteral("C"), 0},
        {"no answer from the service",
         [](FakeMonitorEngine& e) { e.ConfirmSend(false, QStringLiteral("timeout")); }, QStringLiteral("A"),
         1},
        {"no answer at all", nullptr, QStringLiteral("A"), 1},
    };
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    db->AddCustomer(2, QStringLiteral("Bruno"), QStringLiteral("(11) 91234-0002"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        db->Exec(QStringLiteral("delete from whatsap_disparo"));
        // Deleting the journal file in the home folder starts each case without open entries from
        // the one before.
        QFile::remove(home.filePath(QStringLiteral("envios.sqlite")));
        const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
        const int next = db->AddNotice(2, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("y"));
        CreateForm(db->Parametros());
        form->SetSendAnswerTimeout(100);
        engine->autoConfirm = false;
        form->timerdisparoTimer();
        ASSERT_EQ(engine->sent.size(), 1u);
        EXPECT_EQ(db->Status(n), QStringLiteral("A")); // posted is not sent
        EXPECT_EQ(form->Journal()->OpenCount(), 1);
        if (c.answer)
            c.answer(*engine);
        // The batch goes on with the next notice in every case.
        ASSERT_TRUE(QTest::qWaitFor([this] { return engine->sent.size() == 2; }, 5000));
        // This confirms the second notice's send, which ends the batch.
        engine->ConfirmSend(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 5000));
        EXPECT_EQ(db->Status(n), c.status);
        EXPECT_EQ(db->Status(next), QStringLiteral("F"));
        EXPECT_EQ(form->Journal()->OpenCount(), c.openEntries);
        form.reset();
    }
}

// A send that may have gone out (Mensora killed, or the service never answered) is looked for
// in the chat before the notice is sent again.
TEST_F(DispatchTest, AMaybeSentNoticeIsLookedForBeforeItIsSentAgain) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    for (const bool found : {true, false}) {
        SCOPED_TRACE(found ? "found in the chat" : "not in the chat");
        db->Exec(QStringLiteral("delete from whatsap_disparo"));
        const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
        CreateForm(db->Parametros());
        engine->autoConfirm = false;
        // This time is taken before the first send. The later look in the chat must start at or
        // before it, and no more than 120 s earlier.
        const qint64 before = QDateTime::currentSecsSinceEpoch();
        form->timerdisparoTimer();
        ASSERT_EQ(engine->sent.size(), 1u);
        form.reset(); // gone before the confirmation, as by a kill

        CreateForm(db->Parametros());
        engine->autoConfirm = false;
        // The new form finds the open journal entry and asks the engine whether the message is in
        // the chat, giving the number, the composed text and the start time, instead of sending.
        form->timerdisparoTimer();
        ASSERT_EQ(engine->sentChecks.size(), 1u);
        EXPECT_TRUE(engine->sent.empty());
        EXPECT_EQ(engine->sentChecks[0].number, QStringLiteral("5511912340001@c.us"));
        EXPECT_EQ(engine->sentChecks[0].text, QStringLiteral("t") + SEP + QStringLiteral("x"));
        EXPECT_LE(engine->sentChecks[0].since, before);
        EXPECT_GE(engine->sentChecks[0].since, before - 120);
        // Any message found counts as sent. If none is found, the notice is sent for real and must
        // be confirmed.
        engine->AnswerSentCheck(found ? QStringList{QStringLiteral("antes")} : QStringList{});
        if (!found) {
            ASSERT_EQ(engine->sent.size(), 1u);
            engine->ConfirmSend(true);
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 5000));
        EXPECT_EQ(engine->sent.size(), found ? 0u : 1u);
        EXPECT_EQ(db->Status(n), QStringLiteral("F"));
        // Either way the notice ends as sent and the journal entry is closed.
        EXPECT_EQ(form->Journal()->OpenCount(), 0);
        form.reset();
    }
}

// Two notices with the same text to the same number: after a kill while the second one's send
// was unconfirmed, the first one's message in the chat is not taken for the second's.
TEST_F(DispatchTest, AMessageOfAnotherNoticeWithTheSameTextIsNotThisNoticesMessage) {
    const struct {
        const char* label;
        QStringList inTheChat; // the first notice's message is "m0"
        bool sentAgain;
        QString messageId; // what the journal keeps for the second notice
    } cases[] = {
        {"only the first notice's message", {QStringLiteral("m0")}, true, QStringLiteral("n0")},
        {"both messages", {QStringLiteral("m0"), QStringLiteral("m1")}, false, QStringLiteral("m1")},
    };
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        db->Exec(QStringLiteral("delete from whatsap_disparo"));
        QFile::remove(home.filePath(QStringLiteral("envios.sqlite")));
        const int first = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
        const int second =
            db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
        CreateForm(db->Parametros());
        engine->autoConfirm = false;
        form->timerdisparoTimer();
        ASSERT_EQ(engine->sent.size(), 1u);
        // The first send is confirmed. The second is posted but never confirmed before the form is
        // destroyed.
        engine->ConfirmSend(true);
        ASSERT_TRUE(QTest::qWaitFor([this] { return engine->sent.size() == 2; }, 5000));
        form.reset(); // killed before the second send was confirmed
        ASSERT_EQ(db->Status(first), QStringLiteral("F"));

        CreateForm(db->Parametros());
        engine->autoConfirm = false;
        engine->messageIdPrefix = QStringLiteral("n"); // a resend's message is a new one
        form->timerdisparoTimer();
        ASSERT_EQ(engine->sentChecks.size(), 1u);
        engine->AnswerSentCheck(c.inTheChat);
        if (c.sentAgain) {
            ASSERT_EQ(engine->sent.size(), 1u);
            engine->ConfirmSend(true);
        }
        ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 5000));
        EXPECT_EQ(engine->sent.size(), c.sentAgain ? 1u : 0u);
        EXPECT_EQ(db->Status(second), QStringLiteral("F"));
        // Each notice holds its own message.
        EXPECT_EQ(form->Journal()->Unclaimed({QStringLiteral("m0"), c.messageId}), std::nullopt);
        form.reset();
    }
}

// An exit during a batch: a confirmation that arrives while the engine closes is written, one
// that does not leaves the notice pending (and looked for at the next start); no further
// notice starts.
TEST_F(DispatchTest, AnExitDuringASendWritesOnlyWhatTheServiceConfirmed) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    db->AddCustomer(2, QStringLiteral("Bruno"), QStringLiteral("(11) 91234-0002"));
    for (const bool confirmedWhileClosing : {true, false}) {
        SCOPED_TRACE(confirmedWhileClosing ? "confirmed while closing" : "never confirmed");
        db->Exec(QStringLiteral("delete from whatsap_disparo"));
        QFile::remove(home.filePath(QStringLiteral("envios.sqlite")));
        const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
        const int next = db->AddNotice(2, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("y"));
        CreateForm(db->Parametros());
        engine->autoConfirm = false;
        if (confirmedWhileClosing)
            engine->duringShutDown = [this] { engine->ConfirmSend(true); };
        form->timerdisparoTimer();
        ASSERT_EQ(engine->sent.size(), 1u);
        // Finalizar(false) closes the engine while the first send still awaits its answer.
        ASSERT_TRUE(form->Finalizar(false));
        // Events are processed so that any next notice the cycle tried to start would show up in
        // the checks.
        QCoreApplication::processEvents(); // a next notice would start here
        EXPECT_EQ(db->Status(n), confirmedWhileClosing ? QStringLiteral("F") : QStringLiteral("A"));
        EXPECT_EQ(form->Journal()->OpenCount(), confirmedWhileClosing ? 0 : 1);
        // Only one check was made, so the second notice never started.
        EXPECT_EQ(engine->checks.size(), 1);
        EXPECT_EQ(db->Status(next), QStringLiteral("A"));
        form.reset();
    }
}

// The chat of a message that may have gone out unconfirmed is where the next try looks for it:
// deleting it after a later notice to the same number would make that look miss, and resend.
TEST_F(DispatchTest, AChatHoldingAMaybeSentMessageIsKept) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"));
    db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("y"));
    CreateForm(db->Parametros());
    // With a 100 ms send timeout the first message is left unconfirmed, with an open journal
    // entry.
    form->SetSendAnswerTimeout(100);
    engine->autoConfirm = false;
    form->timerdisparoTimer();
    // The first send is never confirmed; the batch goes on with the second, which is.
    ASSERT_TRUE(QTest::qWaitFor([this] { return engine->sent.size() == 2; }, 5000));
    engine->ConfirmSend(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 5000));
    form->DispatchTimer()->stop();

    // The next tick looks for the first notice's message in its chat. No chat was deleted in the
    // first tick, even though a later notice to the same number was confirmed.
    form->timerdisparoTimer();
    ASSERT_EQ(engine->sentChecks.size(), 1u);
    EXPECT_TRUE(engine->deleted.isEmpty()) << engine->deleted.join(u' ').toStdString();
}

// A damaged journal lost its open entries: every notice queued before it was replaced is
// looked for in its chat (from the start of its day) before it is sent.
TEST_F(DispatchTest, AfterADamagedJournalAPendingNoticeIsLookedForFirst) {
    db->AddCustomer(1, QStringLiteral("Ana"), QStringLiteral("(11) 91234-0001"));
    // The notice is queued one day back, so the look in the chat starts at the beginning of
    // yesterday.
    const int n = db->AddNotice(1, QStringLiteral("AVISO"), QStringLiteral("t"), QStringLiteral("x"), 1);
    {
        QFile garbage(home.filePath(QStringLiteral("envios.sqlite")));
        ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
        // The journal file is overwritten with plain text, so it can no longer be opened as the
        // journal and the form starts with a new one.
        garbage.write(QByteArray("no journal here\n").repeated(64));
    }
    CreateForm(db->Parametros());
    engine->autoConfirm = false;
    form->timerdisparoTimer();
    ASSERT_EQ(engine->sentChecks.size(), 1u);
    EXPECT_TRUE(engine->sent.empty());
    // The look must start at the beginning of the notice's day, and no more than 120 s before it.
    const qint64 yesterday = QDate::currentDate().addDays(-1).startOfDay().toSecsSinceEpoch();
    EXPECT_LE(engine->sentChecks[0].since, yesterday);
    EXPECT_GE(engine->sentChecks[0].since, yesterday - 120);
    // Nothing is found in the chat, so the notice is sent and, once confirmed, marked "F".
    engine->AnswerSentCheck({});
    ASSERT_EQ(engine->sent.size(), 1u);
    engine->ConfirmSend(true);
    ASSERT_TRUE(QTest::qWaitFor([this] { return form->DispatchTimer()->isActive(); }, 5000));
    EXPECT_EQ(db->Status(n), QStringLiteral("F"));
}

} // namespace
