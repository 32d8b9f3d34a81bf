/*
 * Tests the network configuration dialog from outside, through its public methods and its child
 * widgets looked up by object name. The fixture switches the catalogue to Portuguese before each
 * test, and it replaces real message boxes with scripted ones. Each message the dialog raises is
 * recorded with its text, its parent and whether it was a question. Questions take their answers
 * from a queue, so Save can be tested on both branches without blocking. The tests cover the
 * catalogue texts, the round trip of values with clamping, the port input filter, the confirmation
 * on Save and refusal by the owner.
 */
#include "support/frm_config_network.h"

#include "support/languages.h"
#include "tests/common/scripted_dialogs.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class FrmConfigNetWorkTest : public ::testing::Test {
protected:
    // Runs before each test, so the dialogs built later read their texts from the Portuguese
    // catalogue unless a test switches the language first.
    void SetUp() override { TTranslatorInject().SetTranslator(TL_Portugues_BR); }

    // Finds a child widget by object name and type. If none is found, it records a failure naming
    // the control and still returns the null pointer.
    template <typename T> T* Control(TFrmConfigNetWork& dialog, const char* name) {
        T* control = dialog.findChild<T*>(QLatin1String(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }

    // Lives for the whole test, so every message box raised by any dialog in it is captured here
    // instead of being shown.
    ScopedScriptedDialogs dialogs;
};

TEST_F(FrmConfigNetWorkTest, ShowsTheCatalogueTexts) {
    // The language is switched before the dialog is built, so its texts come from the English
    // entries.
    TTranslatorInject().SetTranslator(TL_English);
    TFrmConfigNetWork dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("LAN configuration"));
    EXPECT_EQ(Control<QLabel>(dialog, "HeaderNameLbl")->text(), QStringLiteral("Name \"Variable\":"));
    EXPECT_EQ(Control<QPushButton>(dialog, "BntOk")->text(), QStringLiteral("Save"));
    EXPECT_EQ(Control<QGroupBox>(dialog, "GroupBox1")->title(), QStringLiteral(" Proxy "));
}

TEST_F(FrmConfigNetWorkTest, ValuesComeBackAsEdited) {
    TFrmConfigNetWork dialog;
    TNetWorkDialogValues values;
    values.ProxyType = 4;
    values.ProxyScheme = 1;
    values.ProxyServer = QStringLiteral("proxy.local");
    values.ProxyPort = QStringLiteral("3128");
    values.ProxyPassword = QStringLiteral("segredo");
    values.CustomHeaderName = QStringLiteral("X-Loja");
    values.MaxConnectionsPerProxy = 150; // shown within 7 to 99
    dialog.SetValues(values);

    const TNetWorkDialogValues read = dialog.Values();
    EXPECT_EQ(read.ProxyType, 4);
    EXPECT_EQ(read.ProxyScheme, 1);
    EXPECT_EQ(read.ProxyServer, values.ProxyServer);
    EXPECT_EQ(read.ProxyPort, values.ProxyPort);
    EXPECT_EQ(read.ProxyPassword, values.ProxyPassword);
    EXPECT_EQ(read.CustomHeaderName, values.CustomHeaderName);
    // 150 is above the range, so the spin box holds it as 99 and Values reads back the clamped
    // number.
    EXPECT_EQ(read.MaxConnectionsPerProxy, 99);
    EXPECT_EQ(Control<QLineEdit>(dialog, "ProxyPasswordEdt")->echoMode(), QLineEdit::Password);
}

TEST_F(FrmConfigNetWorkTest, PortTakesDigitsOnlyAndEmptyMaximumCountsAsSeven) {
    TFrmConfigNetWork dialog;
    QLineEdit* port = Control<QLineEdit>(dialog, "ProxyPortEdt");
    port->clear();
    // Only digits are accepted, up to five of them. From 8a0801234 the a is dropped, 80801 fills
    // the field, and 234 is refused.
    QTest::keyClicks(port, QStringLiteral("8a0801234"));
    EXPECT_EQ(port->text(), QStringLiteral("80801"));
    // Clearing the spin box's inner editor leaves no number, and Values then reports the minimum.
    Control<QSpinBox>(dialog, "MaxConnectionsPerProxyEdt")->findChild<QLineEdit*>()->clear();
    EXPECT_EQ(dialog.Values().MaxConnectionsPerProxy, 7);
}

TEST_F(FrmConfigNetWorkTest, SaveAsksForConfirmation) {
    TFrmConfigNetWork dialog;
    dialog.show();
    // The queued No is consumed by the confirmation raised on the first Save click.
    dialogs->queueAnswer(false);
    Control<QPushButton>(dialog, "BntOk")->click();
    EXPECT_TRUE(dialog.isVisible()) << "No keeps the dialog open";
    EXPECT_EQ(dialogs->texts(), QStringList{"Deseja realmente aplicar essas configurações?"});
    // Above the dialog, which stays on top of parentless windows.
    EXPECT_EQ(dialogs->shown().first().parent, &dialog);

    dialogs->queueAnswer(true);
    Control<QPushButton>(dialog, "BntOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);

    TFrmConfigNetWork cancelled;
    cancelled.show();
    Control<QPushButton>(cancelled, "BntCancel")->click();
    EXPECT_EQ(cancelled.result(), QDialog::Rejected);
    // Cancel raised no message: the two texts are the two confirmations from the first dialog.
    EXPECT_EQ(dialogs->texts().size(), 2);
}

// What the owner refuses is said above the dialog, which stays open without asking.
TEST_F(FrmConfigNetWorkTest, RefusedValuesKeepTheDialogOpen) {
    TFrmConfigNetWork dialog;
    QStringList servers;
    // The owner refuses by returning a non-empty message and allows with an empty one. The list
    // records one call per Save click.
    dialog.SetRefusal([&servers](const TNetWorkDialogValues& values) {
        servers << values.ProxyServer;
        return values.ProxyServer.isEmpty() ? QStringLiteral("Informe o servidor.") : QString();
    });
    dialog.SetNote(QStringLiteral("vale no próximo início"));
    EXPECT_EQ(Control<QLabel>(dialog, "NoteLbl")->text(), QStringLiteral("vale no próximo início"));
    dialog.show();
    Control<QPushButton>(dialog, "BntOk")->click();
    EXPECT_TRUE(dialog.isVisible());
    // The refusal was shown as a plain message and the confirmation question never came, so the
    // queue needed no answer here.
    ASSERT_EQ(dialogs->shown().size(), 1);
    EXPECT_FALSE(dialogs->shown().first().question);
    EXPECT_EQ(dialogs->shown().first().text, QStringLiteral("Informe o servidor."));
    EXPECT_EQ(dialogs->shown().first().parent, &dialog);

    Control<QLineEdit>(dialog, "ProxyServerEdt")->setText(QStringLiteral("proxy.local"));
    dialogs->queueAnswer(true);
    Control<QPushButton>(dialog, "BntOk")->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Each click called the check once, first with the empty server and then with the edited one.
    EXPECT_EQ(servers, (QStringList{QString(), QStringLiteral("proxy.local")}));
}

} // namespace
