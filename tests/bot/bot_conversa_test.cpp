/*
 * Checks how a TBotConversa's state drives its inactivity timer and its OnSituacaoAlterada
 * callback. A parameterised table moves a served conversation into each state. The file also pins
 * the numeric values of the states. Finally, it shows that an attendant conversation whose timer
 * runs out moves itself to saInativa.
 */
#include "bot/bot_conversa.h"

#include "tests/common/wait.h"

#include <gtest/gtest.h>

namespace {

// Long enough that the timer never fires while a case runs, so TimerAtivo reflects only the state
// changes.
constexpr int LongPeriodMs = 60000;

// From a served conversation whose timer runs: what a change of state does to the timer and
// to the notification, and whether a new message restarts the timer in that state.
struct StateCase {
    TSituacaoConversa situacao;
    bool timerAfterChange;
    bool notified;
    bool restartedByMessage;
};

// Lets gtest name a failing case by its state number instead of dumping raw bytes.
void PrintTo(const StateCase& c, std::ostream* os) {
    *os << "state " << int(c.situacao);
}

class BotConversaStateTest : public ::testing::TestWithParam<StateCase> {};

TEST_P(BotConversaStateTest, StateDrivesTimerAndNotification) {
    const StateCase& c = GetParam();
    TBotConversa conversa(nullptr);
    int notificacoes = 0;
    conversa.OnSituacaoAlterada = [&](TBotConversa* changed) {
        EXPECT_EQ(changed, &conversa);
        ++notificacoes;
    };
    conversa.SetTempoInatividade(LongPeriodMs);
    conversa.SetSituacao(saEmAtendimento);
    ASSERT_TRUE(conversa.TimerAtivo());
    // Clears the count from entering saEmAtendimento, so only the change under test is counted.
    notificacoes = 0;

    conversa.SetSituacao(c.situacao);
    EXPECT_EQ(conversa.Situacao(), c.situacao);
    EXPECT_EQ(conversa.TimerAtivo(), c.timerAfterChange);
    // Per the table, only saEmAtendimento and saAtendente change state without a notification.
    EXPECT_EQ(notificacoes, c.notified ? 1 : 0);

    // A message stops nothing; in the served states it (re)starts the full period.
    conversa.ReiniciarTimer();
    // For saNova: the timer is off after the change but restarted by the message, so true is
    // expected. For saEmEspera both flags are false, so the timer stays off.
    EXPECT_EQ(conversa.TimerAtivo(), c.timerAfterChange || c.restartedByMessage);
}

INSTANTIATE_TEST_SUITE_P(States, BotConversaStateTest,
                         ::testing::Values(StateCase{saIndefinido, false, true, false},
                                           StateCase{saNova, false, true, true},
                                           StateCase{saEmAtendimento, true, false, true},
                                           StateCase{saEmEspera, false, true, false},
                                           StateCase{saInativa, false, true, false},
                                           StateCase{saFinalizada, false, true, false},
                                           StateCase{saAtendente, true, false, true}));

TEST(BotConversaTest, StatesKeepTheirOrder) {
    // A reorder of the enum fails these checks.
    EXPECT_EQ(saIndefinido, 0);
    EXPECT_EQ(saNova, 1);
    EXPECT_EQ(saEmAtendimento, 2);
    EXPECT_EQ(saEmEspera, 3);
    EXPECT_EQ(saInativa, 4);
    EXPECT_EQ(saFinalizada, 5);
    EXPECT_EQ(saAtendente, 6);
}

TEST(BotConversaTest, StartsIdleAndInactivityEndsAttendantConversation) {
    TBotConversa conversa(nullptr);
    EXPECT_EQ(conversa.Situacao(), saIndefinido);
    EXPECT_EQ(conversa.TipoUsuario, tpCliente);
    EXPECT_EQ(conversa.IDMensagem, 0);
    EXPECT_EQ(conversa.Etapa, 0);
    EXPECT_FALSE(conversa.Items.has_value());
    EXPECT_FALSE(conversa.TimerAtivo());

    std::vector<TSituacaoConversa> vistas;
    conversa.OnSituacaoAlterada = [&](TBotConversa* c) { vistas.push_back(c->Situacao()); };
    // 20 ms lets the inactivity timer fire well inside the 5000 ms wait.
    conversa.SetTempoInatividade(20);
    EXPECT_EQ(conversa.TempoInatividade(), 20);
    conversa.SetSituacao(saEmAtendimento);
    conversa.SetSituacao(saAtendente);
    ASSERT_TRUE(WaitUntil([&] { return conversa.Situacao() == saInativa; }, 5000));
    // Entering saAtendente from a served state sends no notification, but the move to saInativa on
    // timeout does.
    EXPECT_EQ(vistas, (std::vector<TSituacaoConversa>{saEmAtendimento, saInativa}));
    EXPECT_FALSE(conversa.TimerAtivo());
}

} // namespace
