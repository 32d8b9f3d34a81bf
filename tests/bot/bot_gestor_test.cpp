/*
 * Tests TBotManager. It covers the cap on served conversations, the queue of waiting ones, the
 * administrator password, timeouts that let the oldest waiting conversation in, conversations
 * ended again from inside their own notification, repeated timestamps, location messages,
 * chat-list filtering and destruction. Messages are built as JSON and parsed through
 * TMessagesClass or TChatList. They are fed in through ProcessarResposta or AdministrarChatList.
 * OnInteracao records a snapshot of each handover in interacoes and can forward it to a per-test
 * onInteracao.
 */
#include "bot/bot_gestor.h"

#include "console/classes.h"
#include "tests/common/wait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr int LongPeriodMs = 60000;
// Short enough that timeout tests finish within DeadlineMs.
constexpr int ShortPeriodMs = 30;
constexpr int DeadlineMs = 5000;

struct Mensagem {
    QString from;
    QString body;
    // The message timestamp. The manager stores it as IDMensagem (t=500 gives 500), and a repeated
    // value is ignored.
    double t = 1;
    double lat = 0;
    double lng = 0;
    bool fromMe = false;
};

QJsonObject MensagemJson(const Mensagem& m) {
    QJsonObject sender{{"id", m.from}, {"pushname", "Cliente " + m.from.left(4)}, {"fromMe", m.fromMe}};
    return QJsonObject{{"id", "msg-" + m.from},
                       {"body", m.body},
                       {"type", m.lat != 0 || m.lng != 0 ? "location" : "chat"},
                       {"t", m.t},
                       {"lat", m.lat},
                       {"lng", m.lng},
                       {"sender", sender}};
}

QString Texto(const QJsonObject& object) {
    // Compact JSON text, which is what the parsing constructors take.
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

std::unique_ptr<TMessagesClass> Decodificar(const Mensagem& m) {
    return std::make_unique<TMessagesClass>(Texto(MensagemJson(m)));
}

QJsonObject Chat(const QString& id, QJsonArray messages, bool isGroup = false) {
    return QJsonObject{
        {"id", id}, {"kind", isGroup ? "group" : "chat"}, {"isGroup", isGroup}, {"messages", messages}};
}

std::unique_ptr<TChatList> Chats(const QJsonArray& chats) {
    // Wraps the chats under "result", which list->result() reads back.
    return std::make_unique<TChatList>(Texto(QJsonObject{{"result", chats}}));
}

QString Numero(int i) {
    return QStringLiteral("55119000%1@c.us").arg(i, 4, 10, QChar(u'0'));
}

// What the owner saw: each conversation handed over, in the state it had at that moment.
struct Interacao {
    QString id;
    TSituacaoConversa situacao;
    QString resposta;
};

class BotManagerTest : public ::testing::Test {
protected:
    BotManagerTest() {
        // Twenty served places. The limit test fills them all before the 21st arrives.
        manager->Simultaneos = 20;
        manager->SenhaADM = QStringLiteral("KWZ468");
        manager->TempoInatividade = LongPeriodMs;
        manager->OnInteracao = [this](TBotConversa* c) {
            // Copies state and reply at the moment of the call, since the conversation may change
            // or be destroyed right after.
            interacoes.push_back({c->ID, c->Situacao(), c->Resposta});
            if (onInteracao)
                onInteracao(c);
        };
    }

    void Receber(const Mensagem& m) { manager->ProcessarResposta(*Decodificar(m)); }

    // Opens `count` served conversations through the chat list entry.
    void AbrirConversas(int count) {
        QJsonArray chats;
        for (int i = 0; i < count; ++i)
            chats.append(Chat(Numero(i), QJsonArray{MensagemJson({Numero(i), "oi", 100.0 + i})}));
        const auto list = Chats(chats);
        // Each id the manager passes to the callback is collected in lidos.
        manager->AdministrarChatList([this](const QString& id) { lidos << id; }, *list);
    }

    std::vector<QString> Ids() const {
        std::vector<QString> ids;
        for (const TBotConversa* c : manager->Conversas())
            ids.push_back(c->ID);
        return ids;
    }

    std::unique_ptr<TBotManager> manager = std::make_unique<TBotManager>(nullptr);
    std::vector<Interacao> interacoes;
    std::function<void(TBotConversa*)> onInteracao;
    QStringList lidos;
};

struct LimitCase {
    const char* senha;
    const char* body;
    TTipoUsuario tipo;
    TSituacaoConversa situacao;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << "password '" << c.senha << "' body '" << c.body << "'";
}

class BotManagerLimitTest : public BotManagerTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(BotManagerLimitTest, TwentyFirstPartnerWaitsUnlessAdministrator) {
    const LimitCase& c = GetParam();
    // Each case sets its own password, which is compared against the new sender's body.
    manager->SenhaADM = QString::fromUtf8(c.senha);
    AbrirConversas(20);
    // Twenty chats each with a message open 20 conversations, filling every place.
    ASSERT_EQ(manager->Conversas().size(), 20);
    ASSERT_EQ(lidos.size(), 20);
    for (const TBotConversa* conversa : manager->Conversas()) {
        EXPECT_EQ(conversa->Situacao(), saNova);
        EXPECT_EQ(conversa->TipoUsuario, tpCliente);
        EXPECT_TRUE(conversa->TimerAtivo());
    }

    const QString novo = QStringLiteral("5521988887777@c.us");
    // The 21st sender, arriving when no served place is free.
    Receber({novo, QString::fromUtf8(c.body), 500});

    ASSERT_EQ(manager->Conversas().size(), 21);
    const TBotConversa* conversa = manager->Conversas().back();
    EXPECT_EQ(conversa->ID, novo);
    EXPECT_EQ(conversa->Telefone, QStringLiteral("5521988887777"));
    EXPECT_EQ(conversa->Nome, QStringLiteral("Cliente 5521"));
    EXPECT_EQ(conversa->TipoUsuario, c.tipo);
    EXPECT_EQ(conversa->Situacao(), c.situacao);
    // Only a served conversation (saNova) runs the timer. A waiting one does not.
    EXPECT_EQ(conversa->TimerAtivo(), c.situacao == saNova);
    // The IDMensagem comes from the message's t of 500.
    EXPECT_EQ(conversa->IDMensagem, 500);
    ASSERT_EQ(interacoes.size(), 21u);
    EXPECT_EQ(interacoes.back().id, novo);
    EXPECT_EQ(interacoes.back().situacao, c.situacao);
}

// Only an exact, case-sensitive match makes the sender tpAdm and lets it in beyond the cap. Per
// the last case, an empty password and an empty body also give tpAdm.
INSTANTIATE_TEST_SUITE_P(Cases, BotManagerLimitTest,
                         ::testing::Values(LimitCase{"KWZ468", "bom dia", tpCliente, saEmEspera},
                                           LimitCase{"KWZ468", "KWZ468", tpAdm, saNova},
                                           LimitCase{"KWZ468", "kwz468", tpCliente, saEmEspera},
                                           LimitCase{"", "", tpAdm, saNova}));

TEST_F(BotManagerTest, TimeoutEndsServedConversationAndServesOldestWaiting) {
    // A single place: a is served, and b and c wait in arrival order.
    manager->Simultaneos = 1;
    manager->TempoInatividade = ShortPeriodMs;
    const QString a = Numero(1), b = Numero(2), c = Numero(3);
    const auto ma = Decodificar({a, "oi", 10});
    const auto mb = Decodificar({b, "ola", 11});
    const auto mc = Decodificar({c, "alo", 12});

    manager->ProcessarResposta(*ma);
    manager->ProcessarResposta(*mb);
    manager->ProcessarResposta(*mc);
    const QPointer<TBotConversa> first = manager->BuscarConversa(a);
    ASSERT_TRUE(first);

    // QPointer goes null once a's conversation object is destroyed after its timeout.
    ASSERT_TRUE(WaitUntil([&] { return first.isNull(); }, DeadlineMs));
    // Entries 0 to 2 are the arrivals of a, b and c. Entry 3 is a going inactive, and entry 4 is b
    // being let in with its original reply "ola".
    ASSERT_GE(interacoes.size(), 5u);
    EXPECT_EQ(interacoes[3].id, a);
    EXPECT_EQ(interacoes[3].situacao, saInativa);
    EXPECT_EQ(interacoes[4].id, b);
    EXPECT_EQ(interacoes[4].situacao, saNova);
    EXPECT_EQ(interacoes[4].resposta, QStringLiteral("ola"));
    // a is reported exactly twice: on arrival and on going inactive.
    EXPECT_EQ(
        std::count_if(interacoes.begin(), interacoes.end(), [&](const Interacao& i) { return i.id == a; }),
        2);

    // The one now served times out in turn and lets the last one in; waiting never times out.
    ASSERT_TRUE(WaitUntil([&] { return Ids() == std::vector<QString>{c}; }, DeadlineMs));
    EXPECT_EQ(manager->Conversas().front()->Situacao(), saNova);
    // c times out too, and the list empties because nothing is left waiting.
    ASSERT_TRUE(WaitUntil([&] { return manager->Conversas().isEmpty(); }, DeadlineMs));
    EXPECT_EQ(interacoes.back().id, c);
    EXPECT_EQ(interacoes.back().situacao, saInativa);
}

TEST_F(BotManagerTest, OwnerEndingConversationInsideItsNotificationIsSafe) {
    manager->Simultaneos = 1;
    const QString a = Numero(1), b = Numero(2), c = Numero(3), d = Numero(4);
    for (const QString& id : {a, b, c, d})
        Receber({id, "oi", 10});
    const QPointer<TBotConversa> first = manager->BuscarConversa(a);

    // "tchau" finishes the dialogue; an inactive one is finished once more from inside its
    // own notification.
    onInteracao = [](TBotConversa* conversa) {
        // Ends the conversation from inside its own notification, which re-enters the manager
        // while it is still handling that conversation.
        if (conversa->Resposta == QStringLiteral("tchau") || conversa->Situacao() == saInativa)
            conversa->SetSituacao(saFinalizada);
    };
    Receber({a, "tchau", 20});
    // a leaves the list during the same call, and b takes the freed place.
    EXPECT_EQ(Ids(), (std::vector<QString>{b, c, d}));
    EXPECT_EQ(manager->Conversas().front()->Situacao(), saNova);
    ASSERT_TRUE(WaitUntil([&] { return first.isNull(); }, DeadlineMs));

    // Ended twice over, it still frees exactly one place.
    const QPointer<TBotConversa> second = manager->BuscarConversa(b);
    interacoes.clear();
    // Going inactive triggers the handler, which then finishes the same conversation from inside
    // that notification.
    second->SetSituacao(saInativa);
    // There are three handovers, inactive then finished then c let in. d still waiting shows that
    // only one place was freed.
    ASSERT_EQ(interacoes.size(), 3u);
    EXPECT_EQ(interacoes[0].situacao, saInativa);
    EXPECT_EQ(interacoes[1].situacao, saFinalizada);
    EXPECT_EQ(interacoes[2].id, c);
    EXPECT_EQ(interacoes[2].situacao, saNova);
    EXPECT_EQ(Ids(), (std::vector<QString>{c, d}));
    EXPECT_EQ(manager->BuscarConversa(d)->Situacao(), saEmEspera);
    ASSERT_TRUE(WaitUntil([&] { return second.isNull(); }, DeadlineMs));
}

TEST_F(BotManagerTest, RepeatedTimestampNeitherRestartsTimerNorReachesOwner) {
    const QString a = Numero(1);
    Receber({a, "oi", 10});
    TBotConversa* conversa = manager->BuscarConversa(a);
    // With the timer stopped first, a human attendant's conversation shows whether a message
    // restarted it.
    conversa->SetSituacao(saEmEspera);
    conversa->SetSituacao(saAtendente);
    ASSERT_FALSE(conversa->TimerAtivo());
    interacoes.clear();

    // t=10 repeats the last timestamp, so the message is dropped and Resposta stays "oi".
    Receber({a, "de novo", 10});
    EXPECT_TRUE(interacoes.empty());
    EXPECT_FALSE(conversa->TimerAtivo());
    EXPECT_EQ(conversa->Resposta, QStringLiteral("oi"));

    // A new timestamp reaches the owner and restarts the timer, because saAtendente is a state
    // that a message restarts.
    Receber({a, "outra", 11});
    ASSERT_EQ(interacoes.size(), 1u);
    EXPECT_EQ(interacoes[0].situacao, saAtendente);
    EXPECT_TRUE(conversa->TimerAtivo());
    EXPECT_EQ(conversa->Resposta, QStringLiteral("outra"));
    EXPECT_EQ(conversa->IDMensagem, 11);
}

TEST_F(BotManagerTest, LocationNeedsBothCoordinates) {
    const QString a = Numero(1);
    // Both coordinates set: the conversation takes them and becomes a location.
    Receber({a, "", 1, -23.5, -46.6});
    TBotConversa* conversa = manager->BuscarConversa(a);
    EXPECT_EQ(conversa->type, QStringLiteral("location"));
    EXPECT_DOUBLE_EQ(conversa->Lat, -23.5);
    EXPECT_DOUBLE_EQ(conversa->Lng, -46.6);

    // Only one coordinate is nonzero in each of these two, and the stored coordinates stay -23.5
    // and -46.6.
    Receber({a, "", 2, 0, -40.0});
    Receber({a, "", 3, -20.0, 0});
    Receber({a, "texto", 4});
    EXPECT_EQ(conversa->type, QStringLiteral("chat"));
    EXPECT_DOUBLE_EQ(conversa->Lat, -23.5);
    EXPECT_DOUBLE_EQ(conversa->Lng, -46.6);
    // Four distinct timestamps give four handovers.
    EXPECT_EQ(interacoes.size(), 4u);
}

TEST_F(BotManagerTest, ChatListSkipsGroupsOwnMessagesAndUnusableChats) {
    const QString grupo = QStringLiteral("120363000000000000@g.us");
    // Has no sender object.
    const QJsonObject semRemetente{{"body", "oi"}, {"t", 5}};
    const auto list = Chats(QJsonArray{
        Chat(grupo, QJsonArray{MensagemJson({Numero(1), "oi", 5})}, true),
        Chat(Numero(2), QJsonArray{MensagemJson({Numero(2), "enviada por nos", 5, 0, 0, true})}),
        Chat(Numero(3), QJsonArray{}),
        QJsonObject{{"id", Numero(4)}},
        Chat(Numero(5), QJsonArray{semRemetente}),
        Chat(Numero(6), QJsonArray{MensagemJson({Numero(6), "sem data", 0})}),
        Chat(Numero(7),
             QJsonArray{MensagemJson({Numero(7), "primeira", 7}), MensagemJson({Numero(7), "segunda", 8})}),
    });
    // All seven entries parse, so the skips below are decided by the manager rather than by
    // parsing.
    ASSERT_EQ(list->result().size(), 7u);

    manager->AdministrarChatList([this](const QString& id) { lidos << id; }, *list);

    // Only the group is left out of the callback. The unusable chats are still passed to it.
    EXPECT_EQ(lidos, (QStringList{Numero(2), Numero(3), Numero(4), Numero(5), Numero(6), Numero(7)}));
    // Only chat 7 opens a conversation. Chat 2 holds only our own message, 3 and 4 have no
    // messages, 5 has no sender and 6 has t=0.
    EXPECT_EQ(Ids(), std::vector<QString>{Numero(7)});
    ASSERT_EQ(interacoes.size(), 1u);
    // Of chat 7's two messages, only one is handed over, with "primeira" as its reply.
    EXPECT_EQ(interacoes[0].resposta, QStringLiteral("primeira"));

    // Nothing wired to the engine: the chats are still processed, and the message already seen
    // is not handed over again.
    manager->AdministrarChatList({}, *list);
    EXPECT_EQ(Ids(), std::vector<QString>{Numero(7)});
    EXPECT_EQ(interacoes.size(), 1u);
}

TEST_F(BotManagerTest, DestroyingManagerDestroysEveryConversation) {
    manager->Simultaneos = 1;
    Receber({Numero(1), "oi", 1});
    Receber({Numero(2), "oi", 2});
    const QPointer<TBotConversa> served = manager->Conversas().at(0);
    const QPointer<TBotConversa> waiting = manager->Conversas().at(1);
    // The QPointers go null during reset, which shows the served and the waiting conversation are
    // both destroyed together with the manager.
    manager.reset();
    EXPECT_TRUE(served.isNull());
    EXPECT_TRUE(waiting.isNull());
}

} // namespace
