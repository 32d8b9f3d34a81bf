#include "app/principal_mensora.h"
#include "provisioning/ini_file.h"
#include "tests/app/erp_database.h"
#include "tests/app/fake_monitor_engine.h"
#include "tests/common/wait.h"

#include <QDateTime>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Two monitors (each with its own data folder) on one ERP database and company: one
// dispatches, the other waits, and takes over when the first is gone.
namespace {

const QString SEP = QStringLiteral(" \\n\\n");
constexpr int kDeadlineMs = 20000;

struct Monitor {
    QTemporaryDir home;
    FakeMonitorEngine* engine = nullptr;
    std::unique_ptr<TForm_Mensora> form;

    QString Status() const { return form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(); }
    QString Log() const {
        QFile file(home.filePath(QStringLiteral("mensora.log")));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

class TwoMonitorsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!ErpDatabase::Available())
            GTEST_SKIP() << ErpDatabase::Reason().toStdString();
        db = std::make_unique<ErpDatabase>();
        db->AddCompany(1, QStringLiteral("Padaria Sol"), QString());
        for (int c = 1; c <= 3; ++c) {
            db->AddCustomer(c, QStringLiteral("C%1").arg(c), QStringLiteral("(11) 91234-000%1").arg(c));
            notices << db->AddNotice(c, QStringLiteral("AVISO"), QStringLiteral("T%1").arg(c),
                                     QStringLiteral("x"));
        }
    }

    // A monitor whose dispatch timer runs on its own, logged in, with number checks answered
    // "valid" at once.
    std::unique_ptr<Monitor> Start() {
        auto m = std::make_unique<Monitor>();
        qputenv("MENSORA_HOME", m->home.path().toUtf8() + '/');
        TIniFile ini(m->home.filePath(QStringLiteral("ERP.INI")));
        ini.WriteBool(QStringLiteral("GERAL"), QStringLiteral("UTILIZAWHATSAP"), true);
        ini.WriteString(QStringLiteral("GERAL"), QStringLiteral("INTERVALODISPARO"), QStringLiteral("0"));
        ini.UpdateFile();
        m->engine = new FakeMonitorEngine;
        m->engine->autoAnswer = [](const QString&) { return true; };
        m->form = std::make_unique<TForm_Mensora>(std::unique_ptr<TMonitorEngine>(m->engine));
        m->form->SetParametros(db->Parametros());
        m->form->Lock()->SetRetryInterval(100);
        m->form->Inject1Connected();
        return m;
    }

    std::unique_ptr<ErpDatabase> db;
    QList<int> notices;
};

TEST_F(TwoMonitorsTest, StandbyWaitsThenTakesOverAndLooksForWhatTheHolderMayHaveSent) {
    auto first = Start();
    first->engine->autoConfirm = false; // its first send is in flight when it goes
    ASSERT_TRUE(WaitUntil([&] { return first->engine->sent.size() == 1; }, kDeadlineMs));
    auto second = Start();
    ASSERT_TRUE(
        WaitUntil([&] { return second->form->Lock()->Current() == ErpLock::State::Standby; }, kDeadlineMs));
    // A few of its ticks go by without a notice touched.
    ASSERT_TRUE(WaitUntil([&] { return second->Log().contains(QStringLiteral("em espera")); }, kDeadlineMs));
    EXPECT_EQ(second->Status(), QStringLiteral("EM ESPERA"));
    EXPECT_TRUE(second->engine->checks.isEmpty());
    EXPECT_EQ(first->Status(), QStringLiteral("ONLINE"));

    // The service took the first notice, but its sender died before writing "F".
    const qint64 gone = QDateTime::currentSecsSinceEpoch();
    first.reset();
    ASSERT_TRUE(WaitUntil([&] { return second->engine->sentChecks.size() == 1; }, kDeadlineMs));
    EXPECT_EQ(second->Status(), QStringLiteral("ONLINE"));
    EXPECT_TRUE(second->engine->sent.empty()) << "nothing goes out before the chat was looked at";
    EXPECT_EQ(second->engine->sentChecks[0].text, QStringLiteral("T1") + SEP + QStringLiteral("x"));
    EXPECT_LE(second->engine->sentChecks[0].since, gone - 60);
    EXPECT_GE(second->engine->sentChecks[0].since, gone - 600);
    second->engine->AnswerSentCheck({QStringLiteral("antes")});
    for (size_t n = 2; n <= 3; ++n) {
        ASSERT_TRUE(WaitUntil([&] { return second->engine->sentChecks.size() == n; }, kDeadlineMs));
        second->engine->AnswerSentCheck({});
    }
    ASSERT_TRUE(WaitUntil([&] { return db->Status(notices[2]) == QStringLiteral("F"); }, kDeadlineMs));

    QStringList sent;
    for (const auto& s : second->engine->sent)
        sent << s.text;
    EXPECT_EQ(sent, (QStringList{QStringLiteral("T2") + SEP + QStringLiteral("x"),
                                 QStringLiteral("T3") + SEP + QStringLiteral("x")}));
    for (int n : notices)
        EXPECT_EQ(db->Status(n), QStringLiteral("F"));
    EXPECT_TRUE(second->Log().contains(QStringLiteral("ativo: esta instância assumiu")));
}

// The holder's connection to the server ended between the number check and the send: the
// lock may be someone else's by now, so nothing is sent and the notice stays pending.
TEST_F(TwoMonitorsTest, HolderThatLostItsLockSendsNothingMore) {
    auto holder = Start();
    holder->engine->autoAnswer = nullptr; // the test answers the number check
    ASSERT_TRUE(WaitUntil([&] { return holder->engine->checks.size() == 1; }, kDeadlineMs));
    const QVariant connection =
        db->Value(QStringLiteral("select is_used_lock(?)"), {holder->form->Lock()->Name()});
    ASSERT_FALSE(connection.isNull());
    db->Exec(QStringLiteral("kill connection %1").arg(connection.toLongLong()));

    holder->engine->AnswerCheck(true);
    EXPECT_TRUE(holder->engine->sent.empty());
    EXPECT_EQ(db->Status(notices[0]), QStringLiteral("A"));
    EXPECT_TRUE(holder->Log().contains(QStringLiteral("trava de disparo perdida")));
}

} // namespace
