#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QTimer;
class TBotConversa;

// Who is talking: decided once, when the conversation is created.
enum TTipoUsuario { tpCliente, tpAdm };

// The states of a conversation, in this order.
enum TSituacaoConversa {
    saIndefinido,
    saNova,
    saEmAtendimento,
    saEmEspera,
    saInativa,
    saFinalizada,
    saAtendente
};

using TNotifyConversa = std::function<void(TBotConversa* Conversa)>;

// One chatbot dialogue with one chat partner. The dialogue itself belongs to the owner of the
// manager: the public fields are its working state, which the conversation never interprets.
// Only the state and the inactivity period carry behaviour, so only they have setters.
class TBotConversa final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBotConversa)

public:
    explicit TBotConversa(QObject* AOwner);

    TTipoUsuario TipoUsuario = tpCliente;
    QString ID;
    // ID up to its first "@".
    QString Telefone;
    // Timestamp of the last message processed.
    double IDMensagem = 0;
    QString Nome;
    int Etapa = 0;
    QString Pergunta;
    QString Resposta;
    QString type;
    double Lat = 0;
    double Lng = 0;
    // No list until the owner provides one.
    std::optional<QStringList> Items;
    int IDPedido = 0;
    int IDInc = 0;
    QString EnderecoCliente;
    QString Tipo;
    QString FormaPGT;
    QString PrimeiroSabor;
    // Fixed-point currency in ten-thousandths of a unit.
    qint64 MaiorValor = 0;

    // Called after a state change other than to saAtendente.
    TNotifyConversa OnSituacaoAlterada;
    // Set by the manager; the conversation never calls it.
    TNotifyConversa OnRespostaRecebida;

    TSituacaoConversa Situacao() const { return FSituacao; }
    // The inactivity timer runs exactly in saEmAtendimento, except that saAtendente leaves it
    // as it is and notifies nobody.
    void SetSituacao(TSituacaoConversa Value);

    int TempoInatividade() const { return FTempoInatividade; }
    void SetTempoInatividade(int Value);

    // A new message: the full inactivity period starts again in the served states.
    void ReiniciarTimer();

    bool TimerAtivo() const;

private:
    void TimerSleepExecute();

    TSituacaoConversa FSituacao = saIndefinido;
    int FTempoInatividade = 0;
    QTimer* FTimerSleep;
};
