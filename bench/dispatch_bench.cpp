// The whole dispatch path: notices queued in MariaDB, read by the monitor, checked and sent
// by the engine through the chat page in Qt WebEngine, received by the simulator. Runs with
// INTERVALODISPARO=0 and the engine's AutoDelay 0, so nothing but the path's own work sets
// the pace. An iteration is one batch: the tick that sends it and the idle
// tick that sends the summary to the company's number, until the simulator has every message.
//
// Run (needs the throwaway MariaDB and a session bus, as the tests do):
//   source scripts/services.sh && services_start
//   <build folder>/bench/dispatch_bench
//   services_stop
//
// Counters: notices/s end to end; check_ms, the mean time from the number check's request to
// its answer reaching the monitor (engine, page, simulator, console line, decoding);
// monitor_ms, the mean time the monitor spends on an answer (send request, database updates);
// update_ms, one such database update alone.

#include "app/principal_mensora.h"
#include "app/zavoziz_monitor_engine.h"
#include "console/classes.h"
#include "console/records_fields.h"
#include "engine/config.h"
#include "engine/zavoziz.h"
#include "provisioning/config_cef.h"
#include "provisioning/ini_file.h"
#include "support/diversos.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBatch = 30; // the monitor's batch limit
constexpr int kLoginMs = 90000;
constexpr int kBatchMs = 120000;
const QString kCompanyNumber = u"5511987650000"_s;

QString Env(const char* name) {
    return qEnvironmentVariable(name);
}

QString CustomerPhone(int cliente) {
    return u"1199%1"_s.arg(cliente, 7, 10, QChar(u'0'));
}

[[noreturn]] void Fail(const QString& what) {
    throw std::runtime_error(what.toStdString());
}

// Runs the event loop until done() holds or the deadline passes.
bool SpinUntil(const std::function<bool()>& done, int deadlineMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > deadlineMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(2, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

// The simulator program of this build on a free loopback port. Started before the
// application object: the runtime's settings take its address.
class SimProcess {
public:
    SimProcess() {
        m_process.setProgram(QStringLiteral(CHATSIM_PROGRAM));
        m_process.setArguments({u"--port"_s, u"0"_s});
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start();
        static const QRegularExpression listening(u"listening on (\\S+)"_s);
        QByteArray output;
        while (!listening.match(QString::fromUtf8(output)).hasMatch()) {
            if (!m_process.waitForReadyRead(15000))
                Fail(u"the simulator did not start: "_s + m_process.errorString());
            output += m_process.readAllStandardOutput();
        }
        m_base = QUrl(listening.match(QString::fromUtf8(output)).captured(1));
    }
    ~SimProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
    }
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    QUrl Base() const { return m_base; }

private:
    QProcess m_process;
    QUrl m_base;
};

// The simulator's control API; calls wait with the event loop running.
class SimControl {
public:
    explicit SimControl(QUrl base)
        : m_base(std::move(base)) {}

    void Post(const QString& path, const QJsonObject& body = {}) {
        QNetworkRequest request(m_base.resolved(QUrl(path)));
        request.setHeader(QNetworkRequest::ContentTypeHeader, u"application/json"_s);
        if (Call(m_network.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact))).isNull())
            Fail(u"simulator: no answer to "_s + path);
    }
    int MessagesSent() {
        return Call(m_network.get(QNetworkRequest(m_base.resolved(QUrl(u"/control/messages"_s)))))
            .array()
            .size();
    }

private:
    QJsonDocument Call(QNetworkReply* pending) {
        std::unique_ptr<QNetworkReply> reply(pending);
        QEventLoop loop;
        QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        return reply->isFinished() ? QJsonDocument::fromJson(reply->readAll()) : QJsonDocument();
    }

    QUrl m_base;
    QNetworkAccessManager m_network;
};

// A database of its own on the test server, with the ERP schema, the company and the
// customers; dropped at the end.
class BenchDatabase {
public:
    BenchDatabase()
        : m_name(u"mensora_bench_%1"_s.arg(QRandomGenerator::global()->generate())) {
        m_db = QSqlDatabase::addDatabase(u"QMYSQL"_s, u"bench"_s);
        m_db.setHostName(Env("MENSORA_TEST_MYSQL_HOST"));
        m_db.setPort(Env("MENSORA_TEST_MYSQL_PORT").toInt());
        m_db.setUserName(Env("MENSORA_TEST_MYSQL_USER"));
        m_db.setPassword(Env("MENSORA_TEST_MYSQL_PASSWORD"));
        if (!m_db.open())
            Fail(u"MariaDB: "_s + m_db.lastError().text());
        Exec(u"CREATE DATABASE %1 CHARACTER SET utf8mb4"_s.arg(m_name));
        Exec(u"USE %1"_s.arg(m_name));
        QFile schema(QStringLiteral(MENSORA_SOURCE_DIR "/sql/erp_schema.sql"));
        if (!schema.open(QIODevice::ReadOnly))
            Fail(u"sql/erp_schema.sql not found"_s);
        // The schema keeps ";" out of its texts and comments, so it ends statements.
        for (const QString& statement : QString::fromUtf8(schema.readAll()).split(u';'))
            if (statement.contains(u"CREATE"_s))
                Exec(statement);
        Exec(u"insert into parametros (empresa, fantasia, fax) values (1, 'Bench', ?)"_s,
             {kCompanyNumber.mid(2)});
        for (int cliente = 1; cliente <= kBatch; ++cliente)
            Exec(u"insert into cliente (codigo, razao, fone2) values (?, ?, ?)"_s,
                 {cliente, u"Cliente %1"_s.arg(cliente), CustomerPhone(cliente)});
    }
    ~BenchDatabase() {
        QSqlQuery(m_db).exec(u"DROP DATABASE IF EXISTS %1"_s.arg(m_name));
        m_db.close();
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"bench"_s);
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    QStringList Parametros() const {
        return {Env("MENSORA_TEST_MYSQL_HOST"),     m_name,
                Env("MENSORA_TEST_MYSQL_PORT"),     Env("MENSORA_TEST_MYSQL_USER"),
                Env("MENSORA_TEST_MYSQL_PASSWORD"), u"1"_s};
    }

    // One multi-row insert, so the monitor never sees half a batch.
    void QueueNotices(int count) {
        QStringList rows;
        QVariantList values;
        for (int cliente = 1; cliente <= count; ++cliente) {
            rows << u"(current_date, 'A', ?, 'ENTREGA', '*Entrega*', ?)"_s;
            values << cliente << u"Seu pedido %1 saiu para entrega.\\nAté logo!"_s.arg(++m_queued);
        }
        Exec(u"insert into whatsap_disparo (data, status, cliente, tipo, titulo, texto) values "_s +
                 rows.join(u','),
             values);
    }
    int Count(const QString& status) {
        QSqlQuery q(m_db);
        q.prepare(u"select count(*) from whatsap_disparo where status = ?"_s);
        q.addBindValue(status);
        if (!q.exec() || !q.next())
            Fail(q.lastError().text());
        return q.value(0).toInt();
    }
    int Queued() const { return m_queued; }

    // Mean time of one update like the two the monitor makes for each notice sent (each one
    // its own transaction).
    double UpdateMs() {
        constexpr int kRounds = 20;
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < kRounds; ++i)
            Exec(u"update cliente set id_whatsap = ? where codigo = 1"_s, {u"bench%1"_s.arg(i)});
        return clock.nsecsElapsed() / 1e6 / kRounds;
    }

private:
    void Exec(const QString& sql, const QVariantList& values = {}) {
        QSqlQuery q(m_db);
        if (!q.prepare(sql))
            Fail(sql + u": "_s + q.lastError().text());
        for (int i = 0; i < values.size(); ++i)
            q.bindValue(i, values.at(i));
        if (!q.exec())
            Fail(sql + u": "_s + q.lastError().text());
    }

    QString m_name;
    QSqlDatabase m_db;
    int m_queued = 0;
};

// The real engine with stopwatches around the number check and the monitor's handling of
// its answer.
class TimedEngine final : public TMonitorEngine {
public:
    TimedEngine()
        : m_inner(std::make_unique<TZAvozizMonitorEngine>()) {
        m_inner->Engine().Config().SetAutoDelay(0);
        m_inner->OnConnected = [this] {
            if (OnConnected)
                OnConnected();
        };
        m_inner->OnErroAndWarning = [this](const QString& e, const QString& i) {
            if (OnErroAndWarning)
                OnErroAndWarning(e, i);
        };
        m_inner->OnSendConfirmation = [this](const TResponseSendConfirmation& confirmation) {
            if (OnSendConfirmation)
                OnSendConfirmation(confirmation);
        };
        m_inner->OnSentMessageCheck = [this](const TResponseSentMessageCheck& check) {
            if (OnSentMessageCheck)
                OnSentMessageCheck(check);
        };
        m_inner->OnLoginLost = [this] {
            if (OnLoginLost)
                OnLoginLost();
        };
        m_inner->OnLoginNeeded = [this] {
            if (OnLoginNeeded)
                OnLoginNeeded();
        };
        m_inner->OnNewGetNumber = [this](const TReturnCheckNumber& answer) {
            checkNs += m_check.nsecsElapsed();
            ++checks;
            QElapsedTimer handling;
            handling.start();
            if (OnNewGetNumber)
                OnNewGetNumber(answer);
            monitorNs += handling.nsecsElapsed();
        };
    }

    bool FormQrCodeShowing() const override { return m_inner->FormQrCodeShowing(); }
    bool TestConnect() override { return m_inner->TestConnect(); }
    bool Auth(bool PRaise) override { return m_inner->Auth(PRaise); }
    void SetFormQrCodeType(TFormQrCodeType value) override { m_inner->SetFormQrCodeType(value); }
    void FormQrCodeStart(bool PViewForm) override { m_inner->FormQrCodeStart(PViewForm); }
    void StartHiddenLogin() override { m_inner->StartHiddenLogin(); }
    bool CanStartLogin() const override { return m_inner->CanStartLogin(); }
    void NewCheckIsValidNumber(const QString& PNumberPhone) override {
        m_check.start();
        m_inner->NewCheckIsValidNumber(PNumberPhone);
    }
    void Send(const QString& PNumberPhone, const QString& PMessage, const QString& PEtapa) override {
        m_inner->Send(PNumberPhone, PMessage, PEtapa);
    }
    void CheckSentMessage(const QString& PNumberPhone, const QString& PMessage, qint64 PSince) override {
        m_inner->CheckSentMessage(PNumberPhone, PMessage, PSince);
    }
    void deleteConversation(const QString& PNumberPhone) override {
        m_inner->deleteConversation(PNumberPhone);
    }
    bool ShutDown(bool PWarning) override { return m_inner->ShutDown(PWarning); }
    bool ConfigureNetWork() override { return m_inner->ConfigureNetWork(); }

    qint64 checkNs = 0;
    qint64 monitorNs = 0;
    int checks = 0;

private:
    std::unique_ptr<TZAvozizMonitorEngine> m_inner;
    QElapsedTimer m_check;
};

// Lets through the dispatch timer's ticks a batch needs (the batch and the idle tick that
// sends the summary) and stops the timer at the next one, so that an idle monitor does not
// spin between batches (at interval 0 each idle tick asks the page to delete a chat).
class TickGate final : public QObject {
public:
    explicit TickGate(QTimer* timer)
        : QObject(timer)
        , m_timer(timer) {
        timer->installEventFilter(this);
    }

    void Open(int ticks) {
        m_allowed = ticks;
        m_closed = false;
        m_timer->start();
    }
    bool Closed() const { return m_closed; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Timer)
            return false;
        if (m_allowed > 0) {
            --m_allowed;
            return false;
        }
        m_timer->stop();
        m_closed = true;
        return true;
    }

private:
    QTimer* m_timer;
    int m_allowed = 0;
    bool m_closed = true;
};

// The whole set-up: database, simulator, paired page, monitor ready to dispatch.
struct Rig {
    std::unique_ptr<BenchDatabase> db = std::make_unique<BenchDatabase>();
    SimControl sim;
    TimedEngine* engine = nullptr;
    std::unique_ptr<TForm_Mensora> form;
    TickGate* gate = nullptr;
    int sentBefore = 0;

    explicit Rig(const QUrl& simulator)
        : sim(simulator) {
        QJsonArray accounts{kCompanyNumber};
        for (int cliente = 1; cliente <= kBatch; ++cliente)
            accounts.append(u"55"_s + CustomerPhone(cliente));
        sim.Post(u"/control/accounts"_s, {{u"numbers"_s, accounts}});
        auto timed = std::make_unique<TimedEngine>();
        engine = timed.get();
        form = std::make_unique<TForm_Mensora>(std::move(timed));
        form->SetParametros(db->Parametros());
        // An idle tick waits at least a second even at interval 0; the gate keeps the ticks
        // from spinning instead, so that floor does not count in the path measured.
        form->DispatchTimer()->setInterval(0);
        gate = new TickGate(form->DispatchTimer());
        sim.Post(u"/control/pair"_s);
        if (!SpinUntil([this] { return engine->TestConnect(); }, kLoginMs))
            Fail(u"the page did not log in"_s);
        QString error;
        if (!RunBatch(kBatch, &error)) // warm-up: database connection, page caches
            Fail(u"warm-up batch: "_s + error);
    }
    ~Rig() {
        form->Finalizar(false);
        form.reset();
    }

    // Queues `count` notices and waits until all are sent and the simulator received them
    // and the summary. Returns the seconds from the first tick to the last message received.
    bool RunBatch(int count, QString* error, double* seconds = nullptr) {
        db->QueueNotices(count);
        QElapsedTimer clock;
        clock.start();
        gate->Open(2);
        const int expected = sentBefore + count + 1;
        if (!SpinUntil([this] { return gate->Closed(); }, kBatchMs) ||
            !SpinUntil([&] { return sim.MessagesSent() >= expected; }, kBatchMs)) {
            *error = u"batch not done in time: %1 pending"_s.arg(db->Count(u"A"_s));
            return false;
        }
        if (seconds)
            *seconds = clock.nsecsElapsed() / 1e9;
        sentBefore = expected;
        if (db->Count(u"F"_s) != db->Queued()) {
            *error = u"%1 notices marked sent of %2"_s.arg(db->Count(u"F"_s)).arg(db->Queued());
            return false;
        }
        return true;
    }
};

Rig* g_rig = nullptr;

// Argument: notices per batch.
void BM_DispatchBatch(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Rig& rig = *g_rig;
    const auto checks0 = rig.engine->checks;
    const auto checkNs0 = rig.engine->checkNs, monitorNs0 = rig.engine->monitorNs;
    for (auto _ : state) {
        double seconds = 0;
        QString error;
        if (!rig.RunBatch(count, &error, &seconds)) {
            const std::string message = error.toStdString();
            state.SkipWithError(message.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    const double checks = std::max(1, rig.engine->checks - checks0);
    state.counters["notices/s"] = benchmark::Counter(count, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["check_ms"] = (rig.engine->checkNs - checkNs0) / 1e6 / checks;
    state.counters["monitor_ms"] = (rig.engine->monitorNs - monitorNs0) / 1e6 / checks;
    state.counters["update_ms"] = rig.db->UpdateMs();
}
BENCHMARK(BM_DispatchBatch)
    ->ArgNames({"notices"})
    ->Args({kBatch})
    ->Args({5})
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The chat page and the script download point at the simulator; dispatching is on with no
// pause between notices.
void WriteSettings(const QString& home, const QUrl& sim) {
    TIniFile conf(home + u"ConfZAvoziz.ini"_s);
    conf.WriteString(u"Servico"_s, u"Pagina"_s, sim.toString());
    conf.WriteString(u"Servico"_s, u"Script"_s, sim.resolved(QUrl(u"/js.abr"_s)).toString());
    TIniFile erp(home + u"ERP.INI"_s);
    erp.WriteString(u"GERAL"_s, u"UTILIZAWHATSAP"_s, u"1"_s);
    erp.WriteString(u"GERAL"_s, u"INTERVALODISPARO"_s, u"0"_s);
    if (!conf.UpdateFile() || !erp.UpdateFile())
        Fail(u"cannot write the settings in "_s + home);
}

// Frees the browser runtime before the application object goes (its profile must not outlive
// it).
struct RuntimeGuard {
    RuntimeGuard() = default;
    ~RuntimeGuard() { DestroyGlobalCEFApp(); }
    RuntimeGuard(const RuntimeGuard&) = delete;
    RuntimeGuard& operator=(const RuntimeGuard&) = delete;
};

int Run(int argc, char** argv) {
    QTemporaryDir home;
    const QString homeDir = home.path() + u'/';
    qputenv("MENSORA_HOME", homeDir.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // The runtime reads its settings before the application object exists, so the
    // simulator's address must be known first.
    const SimProcess sim;
    WriteSettings(homeDir, sim.Base());
    CreateGlobalCEFApp();
    if (!GlobalCEFApp->StartMainProcess())
        Fail(u"the browser runtime did not start"_s);

    benchmark::Initialize(&argc, argv);
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        const RuntimeGuard runtime;
        Rig rig(sim.Base());
        g_rig = &rig;
        benchmark::RunSpecifiedBenchmarks();
        g_rig = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("MENSORA_TEST_MYSQL_PORT")) {
        std::fputs("dispatch_bench: MENSORA_TEST_MYSQL_HOST/PORT/USER/PASSWORD are not set.\n"
                   "Start the throwaway MariaDB first: source scripts/services.sh && services_start\n",
                   stderr);
        return 2;
    }
    try {
        return Run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dispatch_bench: %s\n", e.what());
        DestroyGlobalCEFApp();
        return 1;
    }
}
