#pragma once

#include "app/erp_lock.h"
#include "app/error_notice_gate.h"
#include "app/monitor_engine.h"
#include "app/operator_log.h"

#include <QSet>
#include <QSqlDatabase>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QSystemTrayIcon;
class QTimer;
class TBotConversa;
class TBotManager;
class TDesktopNotice;
class TDispatchJournal;
class TResponseSendConfirmation;
class TResponseSentMessageCheck;
class TReturnCheckNumber;

namespace Ui {
class TForm_Mensora;
}

// The dispatch monitor's hidden main form: reads the ERP's queued notices on a timer, sends
// them through the messaging engine and writes the outcome back. Lives in the tray.
class TForm_Mensora final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm_Mensora)
public:
    // Whether a tray host shows the program's icon; by default asked of the desktop.
    using TTrayProbe = std::function<bool()>;

    // Creating the form runs FormCreate.
    explicit TForm_Mensora(std::unique_ptr<TMonitorEngine> engine, QWidget* parent = nullptr,
                           TTrayProbe trayAvailable = {});
    ~TForm_Mensora() override;

    // Command-line parameters 1 to 8, in order; missing ones are empty.
    void SetParametros(const QStringList& params);

    static QString VersaoExe();
    static QString SoNumero(const QString& text);

    // "Finalizar": saves ERP.INI, shuts the engine down (asking first when PWarning) and quits.
    // Returns false when the operator declined, or when a shutdown already runs (the request
    // joins it; the tray's items are off meanwhile).
    bool Finalizar(bool PWarning);
    void Button1Click();

    // Dispatch cycle.
    void timerdisparoTimer();
    void DisparaMensagensNovo();
    void Inject1NewGetNumber(const TReturnCheckNumber& vCheckNumber);
    void Inject1SendConfirmation(const TResponseSendConfirmation& vConfirmation);
    void Inject1SentMessageCheck(const TResponseSentMessageCheck& vCheck);
    void Inject1ErroAndWarning(const QString& PError, const QString& PInfoAdc);
    QString RetornaValor(const QString& SQL, const QString& mode, const QVariantList& params = {});

    // Tray and notices.
    void Aviso(const QString& body, const QString& word);
    void Restaurar();
    void ApplicationEvents1Minimize();
    void Chatdeconversas1Click();
    void Refazerloginwhatsap1Click();
    void ConfiguracaoLAN1Click();
    void Inject1Connected();
    void GestorInteracao(TBotConversa* Conversa);
    void Inject1LoginLost();
    void Inject1LoginNeeded();
    void iniciaChatboot() {}
    void TimerGLOBALTimer() {}

    // How long the cycle waits for a number check before it leaves the notice pending and
    // goes on with the next one.
    void SetCheckAnswerTimeout(int milliseconds);
    // How long the cycle waits for the service to confirm a send (or to answer whether an
    // earlier send went out) before it leaves the notice pending and goes on.
    void SetSendAnswerTimeout(int milliseconds);
    TDispatchJournal* Journal() const { return FJournal.get(); }
    // The company's dispatch lock on the ERP's server: only its holder dispatches.
    ErpLock* Lock() const { return FLock; }
    // The dispatch interval in seconds as typed or stored; anything but 0 to a day takes the
    // default. It paces the notices of a batch; the idle ticks wait at least a second.
    void AplicarIntervalo(const QString& text);
    int IntervaloEntreAvisos() const { return FIntervaloMs; }
    QTimer* DispatchTimer() const { return timerdisparo; }
    TDesktopNotice* Notices() const { return FNotice; }
    QSqlDatabase Conexao() const { return erp; }

    TBotManager* Gestor() const { return gestor; }

protected:
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    struct TNotice {
        int codigo = 0;
        int cliente = 0;
        QString tipo;
        QString titulo;
        QString texto;
        QString nome;
        QString fone;
        qint64 enfileirado = 0; // unix seconds: the start of the notice's day, its earliest send
    };

    void FormCreate();
    void SaveSettings();
    void ConnectSettingsControls();
    void StartDispatching();
    void ckdisparosToggled(bool checked);
    bool BatchMayGoOn() const;
    void ShowStatus(bool online);
    void MostrarEstado();
    bool TemAVez();
    void OnLockStateChanged(ErpLock::State state, ErpLock::State previous);
    QString EmpresaNoBanco() const;
    void MarcarTalvezEnviados();
    void StartLogin();
    void OpenLogin();
    void OnReloginTick();
    bool TrayAvailable() const;
    void KeepReachableWithoutTray();
    void CreateTray();
    void SetTrayActionsEnabled(bool enabled);
    void ConectarBanco();
    void AplicarParametrosConexao();
    void AbrirPendentes();
    bool TemPendente() const { return FCursor < FPendentes.size(); }
    const TNotice& Atual() const { return FPendentes[FCursor]; }
    void ProximoRegistro();
    bool PodeApagarConversa() const;
    void CancelarRegistro(const QString& motivo);
    bool MarcarRegistro(const QString& status);
    void GravarIdWhatsap(const QString& id);
    QString ComporTexto(const TNotice& notice);
    QString MensagemAniversario(const QString& nome) const;
    QString TemplateDoTipo(const QString& tipo);
    void EnviarResumo();
    void SeguirLote();
    void OnCheckAnswerTimeout();
    void OnSendAnswerTimeout();
    void EnviarOuVerificar();
    void Enviar();
    void Enviado(const QString& messageId);
    QString ChaveErp() const;
    int Empresa() const;
    enum class TFaseEnvio { Nenhuma, Verificacao, Confirmacao };
    bool AguardaEnvio(TFaseEnvio fase, const QString& id) const;
    void EsperarEnvio(TFaseEnvio fase);
    void AvisoDeFalha(const QString& message);
    void FalhaResolvida();
    void RegistrarErro(const QString& message);
    // One line of the operator log for the notice in hand: its new status and why.
    void RegistrarDesfecho(const QString& status, const QString& motivo);
    bool RespostaDaVerificacao(const TReturnCheckNumber& vCheckNumber) const;
    bool ErroDoNumeroAguardado(const QString& info) const;

    std::unique_ptr<Ui::TForm_Mensora> ui;
    std::unique_ptr<TMonitorEngine> Inject1;
    QString FConnectionName;
    QSqlDatabase erp;
    QTimer* timerdisparo;
    QTimer* TimerGLOBAL;
    QTimer* FCheckTimeout;
    QTimer* FSendTimeout;
    QTimer* m_relogin;
    ErpLock* FLock;
    TTrayProbe m_trayAvailable;
    bool m_online = false;
    bool m_loginLost = false;
    bool m_loginShown = false;
    bool m_quitting = false;
    bool m_finalizing = false;
    bool m_finalizeForced = false;
    bool m_noTrayTold = false;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    TDesktopNotice* FNotice = nullptr;
    TBotManager* gestor = nullptr;

    std::vector<TNotice> FPendentes;
    size_t FCursor = 0;
    // The chat identifier whose number check the batch waits for; empty when none is awaited.
    QString FNumeroAguardado;
    // The send (or the check whether it already went out) the batch waits for: its phase
    // and the chat; FaseNenhuma when none.
    TFaseEnvio FFaseEnvio = TFaseEnvio::Nenhuma;
    QString FEnvioAguardado;
    std::unique_ptr<TDispatchJournal> FJournal;
    // After a takeover the previous holder may have sent a notice of the first batch without
    // living to write "F": those notices are looked for in the chat (since FTomadaDesde)
    // before they are sent.
    bool FVerificarProximoLote = false;
    qint64 FTomadaDesde = 0;
    QSet<int> FTalvezEnviados;
    // Notices already in the summary list: a notice retried after a time-out is listed once.
    QSet<int> FListados;
    int FIntervaloMs = 0;
    int FCancelados = 0; // since the last summary
    ErrorNoticeGate FFalhas;
    OperatorLog FLog;

    int _cod_disparo = 0;
    int _codigocliete = 0;
    QString NOMECLIENTE;
    QString FAX;
    bool _INTERNO = false;
    QString _fone;
    QString _listadeenvio;
    QString _validado;
    int _qtdeenvio = 0;
    QString _texto;
    QString _hostname, _database, _port, _user, _password, _empresa, _whatsap, _modulo;
};
