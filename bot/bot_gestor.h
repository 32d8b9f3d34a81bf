#pragma once

#include "bot/bot_conversa.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class TChatList;
class TMessagesClass;

// What the manager needs of the engine: mark a chat read (and delete it when the engine is set
// to). The application passes a call of its engine's ReadMessages; the manager stays testable
// without a browser.
using TReadMessages = std::function<void(const QString& vID)>;

// Keeps one conversation per chat partner: opens it on the partner's first message, serves at
// most Simultaneos at once and lets the rest wait in order of arrival, lets administrators in
// ahead of the limit, and ends a conversation after TempoInatividade ms without a message.
// Every interaction and every ended conversation reaches the owner through OnInteracao; a
// conversation handed over in saInativa or saFinalizada is destroyed right after that call
// returns, so the owner must not keep it.
class TBotManager final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TBotManager)

public:
    // Its conversations are its children: destroying the manager destroys them all.
    explicit TBotManager(QObject* AOwner);

    QString SenhaADM;
    int Simultaneos = 0;
    // Given to each new conversation.
    int TempoInatividade = 0;
    TNotifyConversa OnInteracao;

    // Every open conversation, oldest first; all of them count towards Simultaneos.
    const QList<TBotConversa*>& Conversas() const { return FConversas; }

    // Feeds the manager: for each chat that is not a group, has AInject mark it read and
    // processes its first message unless the account itself sent it.
    void AdministrarChatList(const TReadMessages& AInject, const TChatList& AChats);
    void ProcessarResposta(const TMessagesClass& AMessagem);
    TBotConversa* BuscarConversa(const QString& AID) const;
    TBotConversa* NovaConversa(const TMessagesClass& AMessage);
    TBotConversa* BuscarConversaEmEspera() const;
    TBotConversa* AtenderProximoEmEspera();
    void ProcessarInteracao(TBotConversa* Conversa);
    void ConversaSituacaoAlterada(TBotConversa* Conversa);

private:
    QList<TBotConversa*> FConversas;
};
