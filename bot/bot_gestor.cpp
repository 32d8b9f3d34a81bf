/*
 * Routes incoming chat messages to one conversation per partner and retires ended ones.
 * AdministrarChatList passes each chat's first message to ProcessarResposta. That method finds or
 * opens the conversation by sender id, skips a repeated timestamp, stores the text and position,
 * restarts the timer and reports through OnInteracao. Conversations report state changes back into
 * ConversaSituacaoAlterada. One that went inactive or was finalized is reported once more, dropped
 * from FConversas, deleted later, and its place goes to the oldest waiting conversation.
 */
#include "bot/bot_gestor.h"

#include "console/classes.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcBot, "mensora.bot")

namespace {

const TMessagesClass* PrimeiraMensagem(const TChatClass& chat) {
    // front() needs a non-empty list, hence the check first.
    return chat.Messages().empty() ? nullptr : chat.Messages().front().get();
}

} // namespace

TBotManager::TBotManager(QObject* AOwner)
    : QObject(AOwner) {}

void TBotManager::AdministrarChatList(const TReadMessages& AInject, const TChatList& AChats) {
    for (const auto& chat : AChats.result()) {
        if (!chat || chat->IsGroup())
            continue;
        // Marking read comes before the message checks, so a chat with no messages, or whose first
        // message the account sent, is still marked.
        if (AInject)
            AInject(chat->Id());
        const TMessagesClass* mensagem = PrimeiraMensagem(*chat);
        if (!mensagem) {
            qCDebug(lcBot) << "chat without messages skipped:" << chat->Id();
            continue;
        }
        if (mensagem->Sender() && mensagem->Sender()->FromMe())
            continue;
        ProcessarResposta(*mensagem);
    }
}

void TBotManager::ProcessarResposta(const TMessagesClass& AMessagem) {
    // Without a partner or a timestamp a message could open a conversation that no later
    // message ever reaches or times out.
    const TSenderClass* sender = AMessagem.Sender();
    if (!sender || sender->Id().isEmpty() || AMessagem.T() == 0) {
        qCWarning(lcBot) << "message without sender or timestamp dropped:" << AMessagem.Id();
        return;
    }
    TBotConversa* conversa = BuscarConversa(sender->Id());
    if (!conversa)
        conversa = NovaConversa(AMessagem);
    // An equal timestamp means this message was already handled, so reading the same chat list
    // twice does not answer twice.
    if (conversa->IDMensagem == AMessagem.T())
        return;
    conversa->IDMensagem = AMessagem.T();
    conversa->Resposta = AMessagem.Body();
    conversa->type = AMessagem.Type();
    // Position is kept only when both coordinates are nonzero; otherwise the last known position
    // stays.
    if (AMessagem.Lat() != 0 && AMessagem.Lng() != 0) {
        conversa->Lat = AMessagem.Lat();
        conversa->Lng = AMessagem.Lng();
    }
    conversa->ReiniciarTimer();
    ProcessarInteracao(conversa);
}

TBotConversa* TBotManager::BuscarConversa(const QString& AID) const {
    for (TBotConversa* conversa : FConversas)
        if (conversa->ID == AID)
            return conversa;
    return nullptr;
}

TBotConversa* TBotManager::NovaConversa(const TMessagesClass& AMessage) {
    // Taken before the append. With Simultaneos 2 and two open conversations, the third waits,
    // unless its first body equals SenhaADM.
    const bool livre = FConversas.size() < Simultaneos;
    const TSenderClass* sender = AMessage.Sender();
    const QString id = sender ? sender->Id() : QString();

    auto* conversa = new TBotConversa(this);
    conversa->TipoUsuario = AMessage.Body() == SenhaADM ? tpAdm : tpCliente;
    conversa->SetTempoInatividade(TempoInatividade);
    conversa->ID = id;
    conversa->Telefone = id.contains(u'@') ? id.left(id.indexOf(u'@')) : QString();
    if (sender)
        conversa->Nome = sender->Pushname().isEmpty() ? sender->FormattedName() : sender->Pushname();
    conversa->OnSituacaoAlterada = [this](TBotConversa* c) { ConversaSituacaoAlterada(c); };
    conversa->OnRespostaRecebida = [this](TBotConversa* c) { ProcessarInteracao(c); };
    FConversas.append(conversa);
    // Neither state ends a conversation, so the callback this fires returns without reporting
    // anything.
    conversa->SetSituacao(livre || conversa->TipoUsuario == tpAdm ? saNova : saEmEspera);
    return conversa;
}

TBotConversa* TBotManager::BuscarConversaEmEspera() const {
    for (TBotConversa* conversa : FConversas)
        if (conversa->Situacao() == saEmEspera)
            return conversa;
    return nullptr;
}

TBotConversa* TBotManager::AtenderProximoEmEspera() {
    TBotConversa* conversa = BuscarConversaEmEspera();
    if (!conversa)
        return nullptr;
    // saNova stops the timer; ReiniciarTimer then starts a full period for the conversation.
    conversa->SetSituacao(saNova);
    conversa->ReiniciarTimer();
    ProcessarInteracao(conversa);
    return conversa;
}

void TBotManager::ProcessarInteracao(TBotConversa* Conversa) {
    if (OnInteracao)
        OnInteracao(Conversa);
}

void TBotManager::ConversaSituacaoAlterada(TBotConversa* Conversa) {
    // An ended conversation stays alive until the event loop runs again; whatever it still
    // reports meanwhile concerns nobody.
    if (!FConversas.contains(Conversa))
        return;
    if (Conversa->Situacao() != saInativa && Conversa->Situacao() != saFinalizada)
        return;
    ProcessarInteracao(Conversa);
    // The owner may have ended it once more from inside that call; the inner call has then
    // removed it and served the next waiting one already.
    if (!FConversas.contains(Conversa))
        return;
    FConversas.removeOne(Conversa);
    // Not deleted at once: this call can come from the conversation's own timeout slot, which is
    // still on the stack.
    Conversa->deleteLater();
    AtenderProximoEmEspera();
}
