/*
 * Shows the proxy and custom-header dialog with its labels in the current language, and moves
 * values between its controls and TNetWorkDialogValues. The owner fills it with SetValues, and may
 * also call SetNote and SetRefusal, before showing it; after it is accepted, Values reads the
 * edited fields back. On Save, the owner's refusal callback is asked first and then a yes/no
 * question, and only a confirmed save that is not refused closes the dialog as accepted. Cancel
 * rejects at once.
 */
#include "support/frm_config_network.h"
#include "ui_frm_config_network.h"

#include "support/dialogs.h"
#include "support/languages.h"

#include <QRegularExpressionValidator>

TFrmConfigNetWork::TFrmConfigNetWork(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::FrmConfigNetWork>()) {
    ui->setupUi(this);
    // Lets the port field hold only ASCII digits, or nothing at all. The validator is parented to
    // the field, so it is deleted with it.
    ui->ProxyPortEdt->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->ProxyPortEdt));
    // Save goes through BntOkClick rather than straight to accept, so the refusal check and the
    // confirmation run first.
    connect(ui->BntOk, &QPushButton::clicked, this, &TFrmConfigNetWork::BntOkClick);
    connect(ui->BntCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Runs after setupUi, because it sets texts on the controls that setupUi creates.
    FormCreate();
}

TFrmConfigNetWork::~TFrmConfigNetWork() = default;

void TFrmConfigNetWork::FormCreate() {
    setWindowTitle(Txt(Txt_Network_Title));
    ui->ProxyTypeLbl->setText(Txt(Txt_Network_Type));
    ui->PrtocolLbl->setText(Txt(Txt_Network_Protocol));
    ui->ProxyServerLbl->setText(Txt(Txt_Network_Server));
    ui->ProxyPortLbl->setText(Txt(Txt_Network_Port));
    ui->ProxyUsernameLbl->setText(Txt(Txt_Network_User));
    ui->ProxyPasswordLbl->setText(Txt(Txt_Network_Password));
    ui->ProxyScriptURLLbl->setText(Txt(Txt_Network_AutoScript));
    ui->ProxyByPassListLbl->setText(Txt(Txt_Network_Bypass));
    ui->MaxConnectionsPerProxyLbl->setText(Txt(Txt_Network_MaxConnections));
    ui->GroupBox2->setTitle(Txt(Txt_Network_Headers));
    ui->HeaderNameLbl->setText(Txt(Txt_Network_HeaderName));
    ui->HeaderValueLbl->setText(Txt(Txt_Network_HeaderValue));
    ui->BntOk->setText(Txt(Txt_Network_Save));
    ui->BntCancel->setText(Txt(Txt_Network_Cancel));
}

// Parented to this dialog, which stays on top: a parentless box would open beneath it.
void TFrmConfigNetWork::BntOkClick() {
    // With no refusal callback set, any values pass and the user is only asked to confirm.
    const QString refusal = FRefusal ? FRefusal(Values()) : QString();
    if (!refusal.isEmpty()) {
        Dialogs().ShowMessage(windowTitle(), refusal, TDialogService::Icon::Warning, this);
    } else if (Dialogs().AskYesNo(windowTitle(), Txt(Txt_Network_ConfirmApply), this)) {
        accept();
        return;
    }
    // Reached after a refusal or a No answer: the dialog stays open and focus goes back to the
    // proxy type list.
    ui->ProxyTypeCbx->setFocus();
}

void TFrmConfigNetWork::SetNote(const QString& text) {
    ui->NoteLbl->setText(text);
}

void TFrmConfigNetWork::SetValues(const TNetWorkDialogValues& values) {
    ui->ProxyTypeCbx->setCurrentIndex(values.ProxyType);
    ui->ProxySchemeCb->setCurrentIndex(values.ProxyScheme);
    ui->ProxyServerEdt->setText(values.ProxyServer);
    ui->ProxyPortEdt->setText(values.ProxyPort);
    ui->ProxyUsernameEdt->setText(values.ProxyUsername);
    ui->ProxyPasswordEdt->setText(values.ProxyPassword);
    ui->ProxyScriptURLEdt->setText(values.ProxyScriptURL);
    ui->ProxyByPassListEdt->setText(values.ProxyByPassList);
    ui->HeaderNameEdt->setText(values.CustomHeaderName);
    ui->HeaderValueEdt->setText(values.CustomHeaderValue);
    // QSpinBox::setValue clamps to the spin box range, so a stored maximum outside that range
    // shows as the nearest limit.
    ui->MaxConnectionsPerProxyEdt->setValue(values.MaxConnectionsPerProxy);
}

TNetWorkDialogValues TFrmConfigNetWork::Values() const {
    TNetWorkDialogValues values;
    values.ProxyType = ui->ProxyTypeCbx->currentIndex();
    values.ProxyScheme = ui->ProxySchemeCb->currentIndex();
    values.ProxyServer = ui->ProxyServerEdt->text();
    values.ProxyPort = ui->ProxyPortEdt->text();
    values.ProxyUsername = ui->ProxyUsernameEdt->text();
    values.ProxyPassword = ui->ProxyPasswordEdt->text();
    values.ProxyScriptURL = ui->ProxyScriptURLEdt->text();
    values.ProxyByPassList = ui->ProxyByPassListEdt->text();
    values.CustomHeaderName = ui->HeaderNameEdt->text();
    values.CustomHeaderValue = ui->HeaderValueEdt->text();
    const QSpinBox* maximum = ui->MaxConnectionsPerProxyEdt;
    bool readable = false;
    // Parses the typed text instead of using value(), so what stands in the box is what counts.
    // With a range of 7 to 99, "150" gives 99, and an empty box or "abc" gives 7.
    const int typed = maximum->cleanText().toInt(&readable);
    values.MaxConnectionsPerProxy =
        readable ? std::clamp(typed, maximum->minimum(), maximum->maximum()) : maximum->minimum();
    return values;
}
