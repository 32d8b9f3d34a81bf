/*
 * Keeps a conversation's state and its inactivity timer in step: entering saEmAtendimento starts
 * the timer, any other state except saAtendente stops it, and a timeout moves the conversation to
 * saInativa through the same setter, which notifies the owner.
 */
#include "bot/bot_conversa.h"

#include <QTimer>

TBotConversa::TBotConversa(QObject* AOwner)
    : QObject(AOwner)
    , FTimerSleep(new QTimer(this)) {
    // The interval stays 0 until SetTempoInatividade runs.
    FTimerSleep->setInterval(FTempoInatividade);
    connect(FTimerSleep, &QTimer::timeout, this, &TBotConversa::TimerSleepExecute);
}

void TBotConversa::SetSituacao(TSituacaoConversa Value) {
    if (Value == FSituacao)
        return;
    FSituacao = Value;
    // A human attendant took over: the dialogue's clock and the owner are left alone.
    if (Value == saAtendente)
        return;
    if (Value == saEmAtendimento)
        FTimerSleep->start();
    else
        FTimerSleep->stop();
    if (OnSituacaoAlterada)
        OnSituacaoAlterada(this);
}

void TBotConversa::SetTempoInatividade(int Value) {
    FTempoInatividade = Value;
    FTimerSleep->setInterval(Value);
}

void TBotConversa::ReiniciarTimer() {
    if (FSituacao == saNova || FSituacao == saEmAtendimento || FSituacao == saAtendente)
        FTimerSleep->start();
}

bool TBotConversa::TimerAtivo() const {
    return FTimerSleep->isActive();
}

void TBotConversa::TimerSleepExecute() {
    SetSituacao(saInativa);
}
