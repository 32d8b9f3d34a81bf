#include "app/principal_mensora.h"

#include "app/desktop_notice.h"
#include "app/dispatch_journal.h"
#include "bot/bot_gestor.h"
#include "console/classes.h"
#include "provisioning/ini_file.h"
#include "provisioning/program_dir.h"
#include "ui_principal_mensora.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QIntValidator>
#include <QLoggingCategory>
#include <QMenu>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSystemTrayIcon>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <stdexcept>
#include <utility>

Q_LOGGING_CATEGORY(lcMonitor, "mensora.monitor")

namespace {

const QString kIniSection = QStringLiteral("GERAL");
// The monitor's internal test mode is on when this developer tool sits beside the program.
const QString kDevToolName = QStringLiteral("mensora-devtool");
const QString kDevDatabaseHost = QStringLiteral("192.0.2.10");
constexpr int kDefaultIntervalSeconds = 60;
// One day: beyond that the interval is a typing slip (and its milliseconds overflow an int).
constexpr int kMaxIntervalSeconds = 86400;
// With no pause between notices the idle ticks must still not run back to back.
constexpr int kMinTickMs = 1000;
constexpr int kDefaultCheckAnswerTimeoutMs = 120000;
constexpr int kDefaultSendAnswerTimeoutMs = 60000;
// A send that may have gone out is looked for from a little before its journal entry: the
// service stamps messages with its own clock.
constexpr qint64 kClockSlackSeconds = 60;
const QString kJournalFile = QStringLiteral("envios.sqlite");
// After a takeover, how far back the chat is searched for the notices the previous holder may
// have sent without living to write "F": its last send went out shortly before its connection
// ended (the server frees a cut-off holder's lock within seconds), plus the clocks' slack.
constexpr qint64 kTakeoverLookBackSeconds = 120;
const QString kTrayToolTip = QStringLiteral("Envio de mensagens para whatsapp.");
constexpr int kPendingLimit = 30;
// How often a lost login checks whether the engine has closed the old page.
constexpr int kReloginPollMs = 1000;

// Two backslash-n escapes: the engine places texts into a script string, where each one is a
// line break.
const QString SEP = QStringLiteral(" \\n\\n");

const QString kPendingSql = QStringLiteral("select\n"
                                           " 'CLIENTE' as tabela,\n"
                                           " cliente.razao  as nome,\n"
                                           " cliente.fone2  as fone,\n"
                                           " cliente.id_whatsap as id_whatsap,\n"
                                           "w.*\n"
                                           "from whatsap_disparo w\n"
                                           "left outer join cliente on cliente.codigo = w.cliente\n"
                                           "where w.status = \"A\"\n"
                                           "and w.data >= DATE_SUB(current_date, INTERVAL 2 day)\n"
                                           "and w.data <= current_date\n"
                                           "order by w.cliente\n"
                                           "limit %1")
                                .arg(kPendingLimit);

const QString kParametrosSql = QStringLiteral("select fantasia , fone, dataatual, fax, uf, empresa\n"
                                              "from parametros\n"
                                              "where empresa = :empresa\n"
                                              "\n");

// Older than 20 days by the calendar (plain `current_date - 20` is integer arithmetic on the
// date's digits and deletes recent notices at the start of a month).
const QString kPurgeSql =
    QStringLiteral("delete from whatsap_disparo where data < DATE_SUB(current_date, INTERVAL 20 DAY)");

QString Ucs4(char32_t codePoint) {
    return QString::fromUcs4(&codePoint, 1);
}

class EDispatch : public std::runtime_error {
public:
    explicit EDispatch(const QString& message)
        : std::runtime_error(message.toStdString()) {}
    QString Message() const { return QString::fromStdString(what()); }
};

QString MessageOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

// The service answers a number check with the identifier the account is registered under,
// which for a Brazilian mobile may lack the ninth digit that the ERP stored (or the reverse).
QString ChaveDoNumero(const QString& id) {
    const QString digits = TForm_Mensora::SoNumero(id.section(QLatin1Char('@'), 0, 0));
    const bool brazilianMobile =
        digits.size() == 13 && digits.startsWith(QLatin1String("55")) && digits.at(4) == u'9';
    return brazilianMobile ? digits.left(4) + digits.mid(5) : digits;
}

// A column the cycle reads that the ERP's table lacks is a database error, not empty text.
int Coluna(const QSqlRecord& rec, const QString& name) {
    const int index = rec.indexOf(name);
    if (index < 0)
        throw EDispatch(QStringLiteral("coluna '%1' não encontrada").arg(name));
    return index;
}

int ToIntOr(const QString& text, int fallback) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The messages with a notice's text; a page that names only one gives that one.
QStringList MensagensAchadas(const TResponseSentMessageCheck& vCheck) {
    if (!vCheck.messageIds().isEmpty())
        return vCheck.messageIds();
    return vCheck.found() ? QStringList{vCheck.messageId()} : QStringList{};
}

} // namespace

TForm_Mensora::TForm_Mensora(std::unique_ptr<TMonitorEngine> engine, QWidget* parent,
                             TTrayProbe trayAvailable)
    : QWidget(parent)
    , ui(std::make_unique<Ui::TForm_Mensora>())
    , Inject1(std::move(engine))
    , FConnectionName(QStringLiteral("erp-%1").arg(reinterpret_cast<quintptr>(this)))
    , timerdisparo(new QTimer(this))
    , TimerGLOBAL(new QTimer(this))
    , FCheckTimeout(new QTimer(this))
    , FSendTimeout(new QTimer(this))
    , m_relogin(new QTimer(this))
    , FLock(new ErpLock(this))
    , m_trayAvailable(trayAvailable ? std::move(trayAvailable) : &QSystemTrayIcon::isSystemTrayAvailable)
    , FLog(OperatorLog::DefaultPath()) {
    Q_INIT_RESOURCE(mensora); // resources of a static library are not registered on their own
    ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

    erp = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), FConnectionName);
    erp.setHostName(QStringLiteral("localhost"));
    erp.setPort(3306);
    erp.setDatabaseName(QStringLiteral("erp"));
    erp.setUserName(QStringLiteral("root"));
    // A server that stops answering must not freeze the program.
    erp.setConnectOptions(
        QStringLiteral("MYSQL_OPT_CONNECT_TIMEOUT=10;MYSQL_OPT_READ_TIMEOUT=30;MYSQL_OPT_WRITE_TIMEOUT=30"));

    timerdisparo->setObjectName(QStringLiteral("timerdisparo"));
    timerdisparo->setInterval(10000);
    connect(timerdisparo, &QTimer::timeout, this, &TForm_Mensora::timerdisparoTimer);
    TimerGLOBAL->setObjectName(QStringLiteral("TimerGLOBAL"));
    TimerGLOBAL->setInterval(1000);
    connect(TimerGLOBAL, &QTimer::timeout, this, &TForm_Mensora::TimerGLOBALTimer);
    FCheckTimeout->setSingleShot(true);
    FCheckTimeout->setInterval(kDefaultCheckAnswerTimeoutMs);
    connect(FCheckTimeout, &QTimer::timeout, this, &TForm_Mensora::OnCheckAnswerTimeout);
    FSendTimeout->setSingleShot(true);
    FSendTimeout->setInterval(kDefaultSendAnswerTimeoutMs);
    connect(FSendTimeout, &QTimer::timeout, this, &TForm_Mensora::OnSendAnswerTimeout);
    connect(ui->Button1, &QPushButton::clicked, this, &TForm_Mensora::Button1Click);
    ui->intervalo->setValidator(new QIntValidator(0, kMaxIntervalSeconds, ui->intervalo));
    m_relogin->setInterval(kReloginPollMs);
    connect(m_relogin, &QTimer::timeout, this, &TForm_Mensora::OnReloginTick);
    connect(FLock, &ErpLock::StateChanged, this, &TForm_Mensora::OnLockStateChanged);

    Inject1->OnConnected = [this] { Inject1Connected(); };
    Inject1->OnErroAndWarning = [this](const QString& e, const QString& i) { Inject1ErroAndWarning(e, i); };
    Inject1->OnNewGetNumber = [this](const TReturnCheckNumber& n) { Inject1NewGetNumber(n); };
    Inject1->OnSendConfirmation = [this](const TResponseSendConfirmation& c) { Inject1SendConfirmation(c); };
    Inject1->OnSentMessageCheck = [this](const TResponseSentMessageCheck& c) { Inject1SentMessageCheck(c); };
    Inject1->OnLoginLost = [this] { Inject1LoginLost(); };
    // Raised from inside the page's console callback: the login window opens once it returned.
    Inject1->OnLoginNeeded = [this] { QTimer::singleShot(0, this, &TForm_Mensora::Inject1LoginNeeded); };

    CreateTray();
    ShowStatus(false);
    FormCreate();
    ConnectSettingsControls();
    KeepReachableWithoutTray();
}

TForm_Mensora::~TForm_Mensora() {
    Inject1.reset();
    erp.close();
    erp = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnectionName);
}

void TForm_Mensora::SetParametros(const QStringList& params) {
    QString* const fields[] = {&_hostname, &_database, &_port,    &_user,
                               &_password, &_empresa,  &_whatsap, &_modulo};
    for (int i = 0; i < 8; ++i)
        *fields[i] = i < params.size() ? params.at(i) : QString();
}

QString TForm_Mensora::VersaoExe() {
    return QStringLiteral(MENSORA_VERSION);
}

QString TForm_Mensora::SoNumero(const QString& text) {
    QString digits;
    for (const QChar c : text)
        if (c >= u'0' && c <= u'9')
            digits += c;
    return digits;
}

void TForm_Mensora::SetCheckAnswerTimeout(int milliseconds) {
    FCheckTimeout->setInterval(milliseconds);
}

void TForm_Mensora::AplicarIntervalo(const QString& text) {
    bool ok = false;
    int seconds = text.trimmed().toInt(&ok);
    if (!ok || seconds < 0 || seconds > kMaxIntervalSeconds) {
        qCWarning(lcMonitor) << "INTERVALODISPARO" << text << "is not a number of seconds from 0 to"
                             << kMaxIntervalSeconds << "; using" << kDefaultIntervalSeconds;
        RegistrarErro(
            QStringLiteral("INTERVALODISPARO '%1' fora de 0 a %2 segundos; usado %3")
                .arg(text, QString::number(kMaxIntervalSeconds), QString::number(kDefaultIntervalSeconds)));
        seconds = kDefaultIntervalSeconds;
    }
    ui->intervalo->setText(QString::number(seconds));
    FIntervaloMs = seconds * 1000;
    timerdisparo->setInterval(std::max(FIntervaloMs, kMinTickMs));
}

void TForm_Mensora::SetSendAnswerTimeout(int milliseconds) {
    FSendTimeout->setInterval(milliseconds);
}

void TForm_Mensora::FormCreate() {
    FJournal = std::make_unique<TDispatchJournal>(ProgramDirectory() + kJournalFile);
    if (!FJournal->Open())
        qCWarning(lcMonitor) << "no send journal at" << FJournal->FileName() << "; nothing will be sent";
    else if (const int open = FJournal->OpenCount(); open > 0)
        qCInfo(lcMonitor) << open << "send(s) may have gone out before the last stop; each is checked first";
    _listadeenvio.clear();
    _qtdeenvio = 0;
    _INTERNO = erp.hostName() == kDevDatabaseHost || QFileInfo::exists(ProgramDirectory() + kDevToolName);
    ui->lbversao->setText(QStringLiteral("Versão ") + VersaoExe() +
                          (_INTERNO ? QStringLiteral(" MODO TESTE INTERNO") : QString()));

    TIniFile ini(SettingsDirectory() + QStringLiteral("ERP.INI"));
    ui->ckdisparos->setChecked(ini.ReadBool(kIniSection, QStringLiteral("UTILIZAWHATSAP"), false));
    ui->CheckBox1->setChecked(ini.ReadBool(kIniSection, QStringLiteral("NAOAPAGAMENSAGENS"), false));
    AplicarIntervalo(ini.ReadString(kIniSection, QStringLiteral("INTERVALODISPARO"), QStringLiteral("60")));

    if (!ui->ckdisparos->isChecked()) {
        Aviso(QStringLiteral("MONITOR DE DISPAROS PARALIZADO"), QStringLiteral("MONITOR PARALIZADO"));
        timerdisparo->stop();
        return;
    }
    StartDispatching();
}

// The conversation manager, the login when the engine is not ready, and the dispatch timer.
void TForm_Mensora::StartDispatching() {
    if (!gestor) {
        gestor = new TBotManager(this);
        gestor->OnInteracao = [this](TBotConversa* Conversa) { GestorInteracao(Conversa); };
        gestor->Simultaneos = 20;
        gestor->SenhaADM = QStringLiteral("KWZ468");
        gestor->TempoInatividade = 300000;
    }
    // A login still under way (dispatching switched off and on again) goes on as it is.
    if (!Inject1->TestConnect() && !Inject1->Auth(false) && Inject1->CanStartLogin())
        StartLogin();
    timerdisparo->start();
}

// The login starts with the page out of sight: an already logged-in program comes up without a
// window, and the page is shown once it asks for a code to be scanned.
void TForm_Mensora::StartLogin() {
    m_loginShown = false;
    try {
        Inject1->StartHiddenLogin();
    } catch (const std::exception& e) {
        QMessageBox::information(this, QString(), QStringLiteral("Erro: ") + MessageOf(e));
    }
}

void TForm_Mensora::Inject1LoginNeeded() {
    if (m_loginShown || m_quitting || Inject1->TestConnect())
        return;
    m_loginShown = true;
    OpenLogin();
}

// The engine's own window with the page: its login code, or the chats once logged in.
void TForm_Mensora::OpenLogin() {
    try {
        Inject1->SetFormQrCodeType(Ft_Http);
        Inject1->FormQrCodeStart(true);
    } catch (const std::exception& e) {
        QMessageBox::information(this, QString(), QStringLiteral("Erro: ") + MessageOf(e));
    }
}

void TForm_Mensora::SaveSettings() {
    TIniFile ini(SettingsDirectory() + QStringLiteral("ERP.INI"));
    ini.WriteBool(kIniSection, QStringLiteral("UTILIZAWHATSAP"), ui->ckdisparos->isChecked());
    ini.WriteBool(kIniSection, QStringLiteral("NAOAPAGAMENSAGENS"), ui->CheckBox1->isChecked());
    ini.WriteString(kIniSection, QStringLiteral("INTERVALODISPARO"), ui->intervalo->text());
    if (!ini.UpdateFile())
        qCWarning(lcMonitor) << "could not write" << ini.FileName();
}

// Each change in the window is saved at once; the dispatch switch also acts at once.
void TForm_Mensora::ConnectSettingsControls() {
    connect(ui->ckdisparos, &QCheckBox::toggled, this, &TForm_Mensora::ckdisparosToggled);
    connect(ui->CheckBox1, &QCheckBox::toggled, this, &TForm_Mensora::SaveSettings);
    connect(ui->intervalo, &QLineEdit::textChanged, this, &TForm_Mensora::SaveSettings);
}

void TForm_Mensora::ckdisparosToggled(bool checked) {
    SaveSettings();
    if (checked) {
        StartDispatching();
        return;
    }
    timerdisparo->stop();
    FLock->Release(); // another program may dispatch meanwhile
    Aviso(QStringLiteral("MONITOR DE DISPAROS PARALIZADO"), QStringLiteral("MONITOR PARALIZADO"));
}

// A batch stops between two notices when dispatching was switched off or the login was lost;
// its remaining notices stay pending.
bool TForm_Mensora::BatchMayGoOn() const {
    return ui->ckdisparos->isChecked() && Inject1->TestConnect() && FLock->Current() == ErpLock::State::Held;
}

bool TForm_Mensora::Finalizar(bool PWarning) {
    // One at a time: a request while one runs joins it. A termination signal that comes while
    // the operator is asked dismisses the question, and the shutdown goes ahead.
    if (m_finalizing) {
        if (!PWarning) {
            m_finalizeForced = true;
            if (QWidget* question = QApplication::activeModalWidget())
                question->close();
        }
        return false;
    }
    m_finalizing = true;
    SetTrayActionsEnabled(false);
    SaveSettings();
    // No batch may start while the engine closes down (its waits keep the event loop running).
    const bool dispatching = timerdisparo->isActive();
    timerdisparo->stop();
    // The engine's close ends the login: that is no lost login to report or to redo.
    m_quitting = true;
    m_relogin->stop();
    if (!Inject1->ShutDown(PWarning)) {
        m_quitting = false;
        if (dispatching)
            timerdisparo->start();
        m_finalizing = false;
        SetTrayActionsEnabled(true);
        if (std::exchange(m_finalizeForced, false))
            return Finalizar(false);
        return false;
    }
    // The engine quits the application once it has closed (later, when it had to wait).
    return true;
}

void TForm_Mensora::SetTrayActionsEnabled(bool enabled) {
    for (QAction* item : PopupMenu1->actions())
        item->setEnabled(enabled);
}

void TForm_Mensora::Button1Click() {
    Finalizar(true);
}

// ---- Dispatch cycle -------------------------------------------------------------------------

void TForm_Mensora::AplicarParametrosConexao() {
    if (_hostname.isEmpty())
        return;
    bool ok = false;
    const int port = _port.toInt(&ok);
    if (!ok)
        throw EDispatch(QStringLiteral("'%1' is not a valid integer value").arg(_port));
    erp.setHostName(_hostname);
    erp.setDatabaseName(_database);
    erp.setPort(port);
    erp.setUserName(_user);
    erp.setPassword(_password);
}

void TForm_Mensora::ConectarBanco() {
    erp.close();
    AplicarParametrosConexao();
    if (!erp.open())
        throw EDispatch(erp.lastError().text());
    QSqlQuery qparametros(erp);
    qparametros.prepare(kParametrosSql);
    qparametros.bindValue(QStringLiteral(":empresa"), ToIntOr(_empresa, 1));
    if (!qparametros.exec())
        throw EDispatch(qparametros.lastError().text());
    const QSqlRecord rec = qparametros.record();
    const int iFantasia = Coluna(rec, QStringLiteral("fantasia")), iFax = Coluna(rec, QStringLiteral("fax"));
    if (NOMECLIENTE.isEmpty() && qparametros.next()) {
        NOMECLIENTE = qparametros.value(iFantasia).toString();
        FAX = qparametros.value(iFax).toString();
    }
    RetornaValor(kPurgeSql, QStringLiteral("E"));
}

void TForm_Mensora::timerdisparoTimer() {
    if (!ui->ckdisparos->isChecked()) {
        timerdisparo->stop(); // switched off while a batch ran
        return;
    }
    // The cycle waits for the engine whether or not its login window shows: checks sent to an
    // engine that is not ready would cancel the notices.
    if (!Inject1->TestConnect())
        return;
    timerdisparo->stop();
    try {
        if (!_INTERNO && !erp.isOpen())
            ConectarBanco();
        else if (!erp.isOpen())
            erp.open(); // internal test mode: the design-time connection, never the command line
    } catch (const EDispatch& e) {
        // An unreachable database must not stop dispatching for good: try again next tick.
        erp.close();
        timerdisparo->start();
        AvisoDeFalha(e.Message());
        return;
    }
    try {
        if (!TemAVez()) {
            FalhaResolvida();
            timerdisparo->start();
            return;
        }
        try {
            AbrirPendentes();
        } catch (const std::exception& e) {
            throw EDispatch(QStringLiteral("Erro ao conectar com banco de dados. Erro:") + MessageOf(e));
        }
        MarcarTalvezEnviados();
        if (TemPendente()) {
            try {
                DisparaMensagensNovo();
            } catch (const std::exception& e) {
                throw EDispatch(QStringLiteral("Erro ao iniciar disparos. Erro:") + MessageOf(e));
            }
            FalhaResolvida();
            return;
        }
        FPendentes.clear();
        if (PodeApagarConversa()) {
            try {
                Inject1->deleteConversation(_fone);
            } catch (const std::exception& e) {
                throw EDispatch(QStringLiteral("Erro ao tentar apagar as mensagens do fone: ") + _fone +
                                QStringLiteral(". Erro:") + MessageOf(e));
            }
            _fone.clear(); // deleted once, not again at every idle tick
        }
        EnviarResumo();
        FalhaResolvida();
        timerdisparo->start();
    } catch (const std::exception& e) {
        erp.close();
        try {
            if (!_INTERNO)
                AplicarParametrosConexao();
        } catch (const std::exception&) {
            // The next connection step reports the bad port.
        }
        timerdisparo->start();
        AvisoDeFalha(MessageOf(e));
    }
}

// Only the holder of the company's lock dispatches; the others wait on standby. A lock that
// cannot be asked for is a database failure: nobody dispatches.
bool TForm_Mensora::TemAVez() {
    const ErpLock::State state = FLock->Claim(erp, Empresa());
    if (state == ErpLock::State::Failed)
        throw EDispatch(QStringLiteral("trava de disparo: ") + FLock->Error());
    return state == ErpLock::State::Held;
}

QString TForm_Mensora::EmpresaNoBanco() const {
    return QStringLiteral("empresa %1 em %2").arg(QString::number(Empresa()), erp.databaseName());
}

void TForm_Mensora::OnLockStateChanged(ErpLock::State state, ErpLock::State previous) {
    MostrarEstado();
    if (state == ErpLock::State::Standby) {
        FLog.Write(QStringLiteral("em espera: outra instância envia os avisos da ") + EmpresaNoBanco());
    } else if (previous == ErpLock::State::Held && state == ErpLock::State::Failed) {
        FLog.Write(QStringLiteral("erro: trava de disparo perdida (%1); os disparos param até retomá-la")
                       .arg(FLock->Error()));
    } else if (state == ErpLock::State::Held && FLock->TookOver()) {
        FLog.Write(QStringLiteral("ativo: esta instância assumiu os avisos da ") + EmpresaNoBanco());
        FVerificarProximoLote = true;
        FTomadaDesde = QDateTime::currentSecsSinceEpoch() - kTakeoverLookBackSeconds;
        // An idle dispatch timer may be a minute away: the new holder starts now. (A tick
        // that took the lock itself has stopped the timer and runs its batch already.)
        QTimer::singleShot(0, this, [this] {
            if (timerdisparo->isActive())
                timerdisparoTimer();
        });
    }
}

// The notices of the first batch after a takeover.
void TForm_Mensora::MarcarTalvezEnviados() {
    if (!FVerificarProximoLote)
        return;
    FVerificarProximoLote = false;
    FTalvezEnviados.clear();
    for (const TNotice& notice : FPendentes)
        FTalvezEnviados.insert(notice.codigo);
}

// The same failure at every tick is shown once; again when it changes or after a long quiet
// spell, and the operator hears when it is over.
void TForm_Mensora::AvisoDeFalha(const QString& message) {
    const QString body = QStringLiteral("Falha na conexão: ") + message;
    if (!FFalhas.Show(body))
        return;
    RegistrarErro(body);
    Aviso(body, QStringLiteral("FALHA NA CONEXÃO"));
}

void TForm_Mensora::FalhaResolvida() {
    if (!FFalhas.Solved())
        return;
    const QString body = QStringLiteral("A falha anterior foi resolvida; os disparos seguem normalmente.");
    FLog.Write(body);
    Aviso(body, QStringLiteral("FALHA RESOLVIDA"));
}

void TForm_Mensora::RegistrarErro(const QString& message) {
    FLog.Write(QStringLiteral("erro: ") + message, JournalPriority::Error);
}

void TForm_Mensora::RegistrarDesfecho(const QString& status, const QString& motivo) {
    const QString fone = TemPendente() ? Atual().fone : QString();
    FLog.Write(QStringLiteral("aviso %1 (cliente %2, fone '%3'): %4 - %5")
                   .arg(QString::number(_cod_disparo), QString::number(_codigocliete), fone, status, motivo),
               status == QLatin1String("C") ? JournalPriority::Warning : JournalPriority::Info);
}

void TForm_Mensora::EnviarResumo() {
    if (_listadeenvio.isEmpty() || FAX.isEmpty())
        return;
    _listadeenvio.remove(0, 1);
    const QString resumo = QStringLiteral("Lista de disparos com ") + QString::number(_qtdeenvio) +
                           QStringLiteral(" registros. \r\r-> ") + _listadeenvio;
    try {
        Inject1->Send(FAX, resumo, QString());
    } catch (const std::exception& e) {
        throw EDispatch(QStringLiteral("Erro ao enviar lista de disparos para o número: ") + FAX +
                        QStringLiteral(". Erro:") + MessageOf(e));
    }
    FLog.Write(QStringLiteral("resumo enviado para %1: %2 enviados, %3 cancelados")
                   .arg(FAX, QString::number(_qtdeenvio), QString::number(FCancelados)));
    _listadeenvio.clear();
    FListados.clear();
    _qtdeenvio = 0;
    QString body = QStringLiteral("Os avisos e comunicados foram disparados Com sucesso!");
    if (FCancelados == 1)
        body += QStringLiteral(" 1 aviso foi cancelado; o motivo está em %1").arg(FLog.Path());
    else if (FCancelados > 1)
        body += QStringLiteral(" %1 avisos foram cancelados; os motivos estão em %2")
                    .arg(QString::number(FCancelados), FLog.Path());
    FCancelados = 0;
    Aviso(body, QStringLiteral("COMUNICADOS"));
}

void TForm_Mensora::AbrirPendentes() {
    FPendentes.clear();
    FCursor = 0;
    QSqlQuery Query(erp);
    Query.setForwardOnly(true);
    if (!Query.exec(kPendingSql))
        throw EDispatch(Query.lastError().text());
    const QSqlRecord rec = Query.record();
    const int iCodigo = Coluna(rec, QStringLiteral("codigo")),
              iCliente = Coluna(rec, QStringLiteral("cliente")), iTipo = Coluna(rec, QStringLiteral("tipo")),
              iTitulo = Coluna(rec, QStringLiteral("titulo")), iTexto = Coluna(rec, QStringLiteral("texto")),
              iNome = Coluna(rec, QStringLiteral("nome")), iFone = Coluna(rec, QStringLiteral("fone")),
              iData = Coluna(rec, QStringLiteral("data"));
    while (Query.next()) {
        FPendentes.push_back(TNotice{
            Query.value(iCodigo).toInt(), Query.value(iCliente).toInt(), Query.value(iTipo).toString(),
            Query.value(iTitulo).toString(), Query.value(iTexto).toString(), Query.value(iNome).toString(),
            Query.value(iFone).toString(), Query.value(iData).toDate().startOfDay().toSecsSinceEpoch()});
    }
}

// The last customer's chat is deleted unless the operator keeps chats, or it holds a message
// that may have gone out unconfirmed: that one is looked for there before any resend.
bool TForm_Mensora::PodeApagarConversa() const {
    return !ui->CheckBox1->isChecked() && !_fone.isEmpty() && !FJournal->HasOpenEntryFor(_fone);
}

void TForm_Mensora::DisparaMensagensNovo() {
    if (!BatchMayGoOn()) {
        if (ui->ckdisparos->isChecked())
            timerdisparo->start();
        return;
    }
    if (PodeApagarConversa()) {
        try {
            Inject1->deleteConversation(_fone);
        } catch (const std::exception&) {
        }
    }
    const TNotice& notice = Atual();
    _codigocliete = notice.cliente;
    _cod_disparo = notice.codigo;
    _validado = QStringLiteral("N");
    _fone.clear();
    _texto.clear();
    _fone = SoNumero(notice.fone).trimmed();
    if (_fone.size() <= 9) {
        CancelarRegistro(QStringLiteral("telefone curto"));
        ProximoRegistro();
        timerdisparo->start();
        return;
    }
    if (!FListados.contains(notice.codigo)) {
        FListados.insert(notice.codigo);
        _listadeenvio += QStringLiteral(" ") + notice.tipo + QStringLiteral(" Fone: ") + notice.fone +
                         QStringLiteral(" - ") + notice.nome + QStringLiteral(";");
    }
    _texto = ComporTexto(notice);
    try {
        FNumeroAguardado = QStringLiteral("55") + _fone + QStringLiteral("@c.us");
        FCheckTimeout->start();
        Inject1->NewCheckIsValidNumber(FNumeroAguardado);
    } catch (const std::exception& e) {
        FNumeroAguardado.clear();
        FCheckTimeout->stop();
        qCInfo(lcMonitor) << "number check refused:" << MessageOf(e);
        CancelarRegistro(QStringLiteral("verificação do número recusada: ") + MessageOf(e));
        ProximoRegistro();
        timerdisparo->start();
    }
}

QString TForm_Mensora::ComporTexto(const TNotice& notice) {
    const bool aniversario = notice.tipo == QStringLiteral("ANIVERSARIO");
    if (aniversario)
        return MensagemAniversario(notice.nome);
    if (notice.texto.isEmpty())
        return TemplateDoTipo(notice.tipo);
    return notice.titulo + SEP + notice.texto;
}

QString TForm_Mensora::TemplateDoTipo(const QString& tipo) {
    QSqlQuery qmensagens(erp);
    qmensagens.prepare(QStringLiteral("select * from whatsap_mensagem where tipo = :tipo"));
    qmensagens.bindValue(QStringLiteral(":tipo"), tipo);
    if (!qmensagens.exec())
        throw EDispatch(qmensagens.lastError().text());
    const QSqlRecord rec = qmensagens.record();
    const int iTitulo = Coluna(rec, QStringLiteral("titulo")),
              iMensagem = Coluna(rec, QStringLiteral("mensagem"));
    if (!qmensagens.next())
        return SEP;
    return qmensagens.value(iTitulo).toString() + SEP + qmensagens.value(iMensagem).toString();
}

QString TForm_Mensora::MensagemAniversario(const QString& nome) const {
    const QString quebra = QStringLiteral("\\n\\n");
    return QStringLiteral("Hoje é um dia especial para nós e queremos registrar o quanto te valorizamos, "
                          "querido(a) *") +
           nome + QStringLiteral("*. ") + Ucs4(0x1F64F) + SEP + Ucs4(0x1F382) +
           QStringLiteral("*Parabéns pelo seu aniversário!* ") + Ucs4(0x1F44F) + QStringLiteral(" ") +
           Ucs4(0x1F44F) + quebra + QStringLiteral(" da Família ") + NOMECLIENTE + quebra;
}

void TForm_Mensora::Inject1NewGetNumber(const TReturnCheckNumber& vCheckNumber) {
    // An answer belongs to the check of its own number: one for a number no longer awaited (a
    // check that outlived its time limit) must not be taken for the notice now in hand.
    if (!RespostaDaVerificacao(vCheckNumber)) {
        qCInfo(lcMonitor) << "number check answer for a number not awaited dropped:" << vCheckNumber.id();
        return;
    }
    FNumeroAguardado.clear();
    FCheckTimeout->stop();
    try {
        if (vCheckNumber.valid()) {
            _fone = vCheckNumber.id();
            _validado = QStringLiteral("S");
        } else {
            _validado = QStringLiteral("X");
        }
        if (_validado == QStringLiteral("S")) {
            // The batch goes on once the service confirmed the send (or the time ran out).
            EnviarOuVerificar();
            return;
        } else {
            GravarIdWhatsap(QStringLiteral("0"));
            CancelarRegistro(QStringLiteral("número não está no serviço"));
        }
        SeguirLote();
    } catch (const std::exception& e) {
        qCWarning(lcMonitor) << "dispatch answer failed:" << MessageOf(e);
        RegistrarErro(QStringLiteral("falha ao tratar a verificação do número: ") + MessageOf(e));
        timerdisparo->start();
    }
}

int TForm_Mensora::Empresa() const {
    return ToIntOr(_empresa, 1);
}

// The ERP database a journal entry belongs to: the same codes exist in every database.
QString TForm_Mensora::ChaveErp() const {
    return erp.hostName() + u':' + QString::number(erp.port()) + u'/' + erp.databaseName();
}

// A notice with an open journal entry may have gone out before a crash or a lost confirmation:
// the page is asked first, and only a text not found there is sent.
void TForm_Mensora::EnviarOuVerificar() {
    std::optional<qint64> since =
        FJournal->MaybeSentSince(ChaveErp(), Empresa(), _cod_disparo, Atual().enfileirado);
    if (since)
        *since -= kClockSlackSeconds;
    // A notice the previous holder of the lock may have sent.
    if (FTalvezEnviados.contains(_cod_disparo))
        since = std::min(since.value_or(FTomadaDesde), FTomadaDesde);
    if (!since) {
        Enviar();
        return;
    }
    EsperarEnvio(TFaseEnvio::Verificacao);
    Inject1->CheckSentMessage(_fone, _texto, *since);
}

void TForm_Mensora::EsperarEnvio(TFaseEnvio fase) {
    FFaseEnvio = fase;
    FEnvioAguardado = _fone;
    FSendTimeout->start();
}

void TForm_Mensora::Enviar() {
    if (m_quitting) // no send starts while the program closes: the notice stays pending
        return;
    // The lock may have gone since the batch started: another program may be sending already.
    if (FLock->Refresh() != ErpLock::State::Held) {
        RegistrarDesfecho(QStringLiteral("A"),
                          QStringLiteral("a trava de disparo não é mais desta instância; fica pendente"));
        _fone.clear();
        SeguirLote();
        return;
    }
    const TDispatchJournal::Entry entry{ChaveErp(),
                                        Empresa(),
                                        _cod_disparo,
                                        _fone,
                                        TDispatchJournal::TextHash(_texto),
                                        QDateTime::currentSecsSinceEpoch()};
    if (!FJournal->IsOpen() || !FJournal->Begin(entry)) {
        // Without its journal entry a crash could not be told from a send: nothing goes out.
        qCWarning(lcMonitor) << "notice" << _cod_disparo
                             << "left pending: the send journal cannot be written";
        RegistrarDesfecho(QStringLiteral("A"),
                          QStringLiteral("o diário de envios não pode ser gravado; fica pendente"));
        _fone.clear();
        SeguirLote();
        return;
    }
    EsperarEnvio(TFaseEnvio::Confirmacao);
    try {
        Inject1->Send(_fone, _texto, QString());
    } catch (const std::exception& e) {
        qCInfo(lcMonitor) << "send refused:" << MessageOf(e);
        FFaseEnvio = TFaseEnvio::Nenhuma;
        FSendTimeout->stop();
        _fone.clear();
        GravarIdWhatsap(QStringLiteral("0"));
        CancelarRegistro(QStringLiteral("envio recusado: ") + MessageOf(e));
        SeguirLote();
    }
}

// "F" only once the service holds the message; the journal entry is closed only after "F" is
// stored, so a failed write leaves the notice to be found again instead of sent twice.
void TForm_Mensora::Enviado(const QString& messageId) {
    if (MarcarRegistro(QStringLiteral("F")))
        FJournal->Close(ChaveErp(), Empresa(), _cod_disparo, QStringLiteral("F"), messageId);
    RegistrarDesfecho(QStringLiteral("F"), QStringLiteral("enviado para ") + _fone);
    GravarIdWhatsap(_fone);
    ++_qtdeenvio;
}

bool TForm_Mensora::AguardaEnvio(TFaseEnvio fase, const QString& id) const {
    return FFaseEnvio == fase && !FEnvioAguardado.isEmpty() &&
           ChaveDoNumero(id) == ChaveDoNumero(FEnvioAguardado);
}

void TForm_Mensora::Inject1SendConfirmation(const TResponseSendConfirmation& vConfirmation) {
    if (!AguardaEnvio(TFaseEnvio::Confirmacao, vConfirmation.id())) {
        qCInfo(lcMonitor) << "send confirmation not awaited:" << vConfirmation.id() << vConfirmation.sent();
        return;
    }
    FFaseEnvio = TFaseEnvio::Nenhuma;
    FSendTimeout->stop();
    try {
        if (vConfirmation.sent()) {
            Enviado(vConfirmation.messageId());
        } else if (vConfirmation.error() == QLatin1String("timeout")) {
            // The service never said: maybe sent. The open entry makes the next try look first.
            qCWarning(lcMonitor) << "notice" << _cod_disparo << "unconfirmed by the service; left pending";
            RegistrarDesfecho(QStringLiteral("A"),
                              QStringLiteral("o serviço não confirmou o envio; fica pendente"));
            _fone.clear();
        } else {
            qCWarning(lcMonitor) << "notice" << _cod_disparo
                                 << "refused by the service:" << vConfirmation.error();
            _fone.clear();
            CancelarRegistro(QStringLiteral("envio recusado pelo serviço: ") + vConfirmation.error());
        }
        SeguirLote();
    } catch (const std::exception& e) {
        qCWarning(lcMonitor) << "send confirmation failed:" << MessageOf(e);
        timerdisparo->start();
    }
}

void TForm_Mensora::Inject1SentMessageCheck(const TResponseSentMessageCheck& vCheck) {
    if (!AguardaEnvio(TFaseEnvio::Verificacao, vCheck.id())) {
        qCInfo(lcMonitor) << "sent-message answer not awaited:" << vCheck.id();
        return;
    }
    FFaseEnvio = TFaseEnvio::Nenhuma;
    FSendTimeout->stop();
    FTalvezEnviados.remove(_cod_disparo);
    try {
        const std::optional<QString> messageId = FJournal->Unclaimed(MensagensAchadas(vCheck));
        if (!messageId) {
            if (vCheck.found())
                qCInfo(lcMonitor) << "notice" << _cod_disparo
                                  << "not among the chat's messages: those with its text are other notices'";
            Enviar();
            return;
        }
        qCInfo(lcMonitor) << "notice" << _cod_disparo << "had already gone out; not sent again";
        Enviado(*messageId);
        SeguirLote();
    } catch (const std::exception& e) {
        qCWarning(lcMonitor) << "sent-message answer failed:" << MessageOf(e);
        timerdisparo->start();
    }
}

void TForm_Mensora::OnSendAnswerTimeout() {
    if (FFaseEnvio == TFaseEnvio::Nenhuma)
        return;
    FFaseEnvio = TFaseEnvio::Nenhuma;
    // Maybe sent: the journal entry stays open, and the chat is kept for the next look.
    qCWarning(lcMonitor) << "no answer from the service about notice" << _cod_disparo << "; left pending";
    RegistrarDesfecho(QStringLiteral("A"),
                      QStringLiteral("sem resposta do serviço sobre o envio; fica pendente"));
    _fone.clear();
    SeguirLote();
}

bool TForm_Mensora::RespostaDaVerificacao(const TReturnCheckNumber& vCheckNumber) const {
    return !FNumeroAguardado.isEmpty() && ChaveDoNumero(vCheckNumber.id()) == ChaveDoNumero(FNumeroAguardado);
}

void TForm_Mensora::OnCheckAnswerTimeout() {
    if (FNumeroAguardado.isEmpty())
        return;
    FNumeroAguardado.clear();
    // The notice stays pending for a later tick; one silent number must not hold up the rest.
    qCWarning(lcMonitor) << "no answer to the number check of notice" << _cod_disparo << "; left pending";
    RegistrarDesfecho(QStringLiteral("A"),
                      QStringLiteral("sem resposta da verificação do número; fica pendente"));
    SeguirLote();
}

// The next notice of the batch after the dispatch interval, or the timer again at the end.
void TForm_Mensora::SeguirLote() {
    ProximoRegistro();
    if (m_quitting) // a confirmation handled while the engine closes: no new notice
        return;
    if (!TemPendente()) {
        timerdisparo->start();
        return;
    }
    QTimer::singleShot(FIntervaloMs, this, [this] {
        try {
            DisparaMensagensNovo();
        } catch (const std::exception& e) {
            qCWarning(lcMonitor) << "dispatch of the next notice failed:" << MessageOf(e);
            RegistrarErro(QStringLiteral("falha ao iniciar o próximo aviso: ") + MessageOf(e));
            timerdisparo->start();
        }
    });
}

void TForm_Mensora::Inject1ErroAndWarning(const QString& PError, const QString& PInfoAdc) {
    qCInfo(lcMonitor) << "engine reported:" << PError << PInfoAdc;
    RegistrarErro(QStringLiteral("serviço: %1 (%2)").arg(PError, PInfoAdc));
    if (ErroDoNumeroAguardado(PInfoAdc))
        GravarIdWhatsap(QStringLiteral("0"));
}

// "0" says the customer's number proved unusable: only an error naming the number whose check or
// send is awaited says that. A page fault, a feature the service lacks or a report that comes
// after the outcome must not erase the identifier the service confirmed.
bool TForm_Mensora::ErroDoNumeroAguardado(const QString& info) const {
    const QString chave = ChaveDoNumero(info);
    if (chave.isEmpty())
        return false;
    return (!FNumeroAguardado.isEmpty() && chave == ChaveDoNumero(FNumeroAguardado)) ||
           (FFaseEnvio == TFaseEnvio::Confirmacao && chave == ChaveDoNumero(FEnvioAguardado));
}

void TForm_Mensora::ProximoRegistro() {
    if (TemPendente())
        ++FCursor;
}

bool TForm_Mensora::MarcarRegistro(const QString& status) {
    return RetornaValor(
               QStringLiteral("update whatsap_disparo set status = \"%1\" where codigo = ").arg(status) +
                   QString::number(_cod_disparo),
               QStringLiteral("E")) == QLatin1String("OK");
}

// The final status also closes a journal entry the notice may have (stored first, as for "F").
void TForm_Mensora::CancelarRegistro(const QString& motivo) {
    if (MarcarRegistro(QStringLiteral("C")))
        FJournal->Close(ChaveErp(), Empresa(), _cod_disparo, QStringLiteral("C"));
    RegistrarDesfecho(QStringLiteral("C"), motivo);
    ++FCancelados;
}

void TForm_Mensora::GravarIdWhatsap(const QString& id) {
    RetornaValor(QStringLiteral("update cliente set id_whatsap = :id where codigo = ") +
                     QString::number(_codigocliete),
                 QStringLiteral("E"), {id});
}

QString TForm_Mensora::RetornaValor(const QString& SQL, const QString& mode, const QVariantList& params) {
    try {
        QSqlQuery qaux(erp);
        if (!qaux.prepare(SQL))
            return QString();
        for (int i = 0; i < params.size(); ++i)
            qaux.bindValue(i, params.at(i));
        if (!qaux.exec())
            return QString();
        if (mode == QStringLiteral("E"))
            return QStringLiteral("OK");
        return qaux.next() ? qaux.value(0).toString() : QString();
    } catch (...) {
        return QString();
    }
}

// ---- Tray and notices -----------------------------------------------------------------------

void TForm_Mensora::CreateTray() {
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    auto addItem = [this](const char* name, const QString& caption, void (TForm_Mensora::*handler)()) {
        QAction* item = PopupMenu1->addAction(caption);
        item->setObjectName(QString::fromLatin1(name));
        connect(item, &QAction::triggered, this, handler);
    };
    addItem("pmnuiOpen", QStringLiteral("Visualizar"), &TForm_Mensora::Restaurar);
    addItem("Chatdeconversas1", QStringLiteral("Visualizar Chat de conversas"),
            &TForm_Mensora::Chatdeconversas1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    addItem("Refazerloginwhatsap1", QStringLiteral("Login whatsap"),
            &TForm_Mensora::Refazerloginwhatsap1Click);
    addItem("ConfiguracaoLAN1", QStringLiteral("Configuração de LAN"), &TForm_Mensora::ConfiguracaoLAN1Click);
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N2"));
    addItem("pmnuiExit", QStringLiteral("Finalizar"), &TForm_Mensora::Button1Click);

    TrayIcon1 = new QSystemTrayIcon(QIcon(QStringLiteral(":/mensora/tray.svg")), this);
    TrayIcon1->setObjectName(QStringLiteral("TrayIcon1"));
    TrayIcon1->setToolTip(kTrayToolTip);
    TrayIcon1->setContextMenu(PopupMenu1);
    TrayIcon1->show();
    FNotice = new TDesktopNotice(TrayIcon1, this);
}

void TForm_Mensora::Aviso(const QString& body, const QString& word) {
    FNotice->Show(QStringLiteral("VALDORIS CHATBOT ") + word,
                  QStringLiteral("<< CHATBOT ") + word + QStringLiteral(" >>"), body);
}

void TForm_Mensora::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized())
        ApplicationEvents1Minimize();
}

void TForm_Mensora::ApplicationEvents1Minimize() {
    // Without a tray host a hidden window could not be brought back: it stays minimized.
    if (!TrayAvailable())
        return;
    hide();
    TrayIcon1->show();
    TimerGLOBAL->start();
}

// The icon stays in the tray while the window is open: its menu is the way to the login and
// the chats.
void TForm_Mensora::Restaurar() {
    TimerGLOBAL->stop();
    show();
    setWindowState(Qt::WindowNoState);
    raise();
    activateWindow();
}

void TForm_Mensora::Chatdeconversas1Click() {
    OpenLogin();
}

void TForm_Mensora::Refazerloginwhatsap1Click() {
    iniciaChatboot();
    OpenLogin();
}

void TForm_Mensora::ConfiguracaoLAN1Click() {
    if (!Inject1->ConfigureNetWork())
        qCWarning(lcMonitor) << "network settings not applied or not stored";
}

void TForm_Mensora::GestorInteracao(TBotConversa*) {
    hide();
    TrayIcon1->show();
}

// The close icon puts the window away as a tray program does; only "Finalizar" (which saves
// and shuts the engine down) ends the program.
void TForm_Mensora::closeEvent(QCloseEvent* event) {
    if (m_quitting) {
        event->accept();
        return;
    }
    event->ignore();
    if (TrayAvailable())
        ApplicationEvents1Minimize();
    else
        showMinimized();
}

bool TForm_Mensora::TrayAvailable() const {
    return m_trayAvailable();
}

// With no tray host the icon and its menu cannot be reached: the window stays open instead,
// and the operator is told once why.
void TForm_Mensora::KeepReachableWithoutTray() {
    if (TrayAvailable())
        return;
    Restaurar();
    if (m_noTrayTold)
        return;
    m_noTrayTold = true;
    Aviso(
        QStringLiteral("Sem área de notificação: a janela do monitor fica aberta; use Finalizar para sair."),
        QStringLiteral("SEM BANDEJA"));
}

void TForm_Mensora::Inject1Connected() {
    m_loginLost = false;
    m_relogin->stop();
    ShowStatus(true);
}

// One notice per lost login; the login starts again once the engine has closed the old page.
void TForm_Mensora::Inject1LoginLost() {
    if (m_quitting)
        return;
    // A program that cannot send must not keep another one from dispatching.
    FLock->Release();
    ShowStatus(false);
    if (m_loginLost)
        return;
    m_loginLost = true;
    Aviso(QStringLiteral("A conexão com o whatsapp foi perdida. Leia o QR Code novamente para continuar."),
          QStringLiteral("DESCONECTADO"));
    m_relogin->start();
}

void TForm_Mensora::OnReloginTick() {
    if (!Inject1->CanStartLogin())
        return;
    m_relogin->stop();
    StartLogin();
}

void TForm_Mensora::ShowStatus(bool online) {
    m_online = online;
    MostrarEstado();
}

// Distinct colours: a lost login must not read like a working one at a glance, nor a program
// on standby (another one dispatches this company's notices) like the one that dispatches.
void TForm_Mensora::MostrarEstado() {
    const bool standby = m_online && FLock->Current() == ErpLock::State::Standby;
    const QString text = !m_online ? QStringLiteral("OFFLINE")
                         : standby ? QStringLiteral("EM ESPERA")
                                   : QStringLiteral("ONLINE");
    const QString colour = !m_online ? QStringLiteral("#C0392B")
                           : standby ? QStringLiteral("#B7791F")
                                     : QStringLiteral("#2E8B3E");
    ui->lblStatus->setText(text);
    ui->lblStatus->setStyleSheet(QStringLiteral("color: %1; font-weight: 300; font-size: 16px;").arg(colour));
    TrayIcon1->setToolTip(
        standby ? kTrayToolTip + QStringLiteral(" (em espera: outra instância envia os avisos desta empresa)")
                : kTrayToolTip);
}
