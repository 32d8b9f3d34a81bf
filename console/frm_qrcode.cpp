#include "console/frm_qrcode.h"

#include "console/qrcode.h"
#include "support/dialogs.h"
#include "support/languages.h"
#include "ui_frm_qrcode.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

// A resource of a static library is registered only when asked for.
static void InitQrCodeResources() {
    Q_INIT_RESOURCE(frm_qrcode);
}

namespace {

constexpr int kImageMargin = 10;

} // namespace

TFrmQRCode::TFrmQRCode(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::FrmQRCode>())
    , m_timer(new QTimer(this)) {
    InitQrCodeResources();
    ui->setupUi(this);
    m_timer->setInterval(QrCodeTimerInterval);
    connect(m_timer, &QTimer::timeout, this, &TFrmQRCode::RunTick);
    SetView(ui->Timg_Animacao);
}

TFrmQRCode::~TFrmQRCode() = default;

void TFrmQRCode::SetTimerTick(std::function<void()> tick) {
    m_tick = std::move(tick);
}

void TFrmQRCode::StopTimer() {
    m_timer->stop();
}

void TFrmQRCode::StartTimer() {
    m_timer->start();
}

QLabel* TFrmQRCode::Timg_QrCode() const {
    return ui->Timg_QrCode;
}

QLabel* TFrmQRCode::Timg_Animacao() const {
    return ui->Timg_Animacao;
}

void TFrmQRCode::ShowForm(TFormQrCodeType PFormQrCodeType) {
    FFormQrCodeType = PFormQrCodeType;
    FShow = false;
    m_timer->setInterval(QrCodeTimerInterval);
    if (PFormQrCodeType == Ft_Desktop)
        show(); // the show event starts polling
    else
        StartPolling();
}

void TFrmQRCode::SetView(QLabel* PImage) {
    const bool placeholder =
        PImage != nullptr &&
        PImage->objectName().compare(ui->Timg_Animacao->objectName(), Qt::CaseInsensitive) == 0;
    ui->Timg_Animacao->setVisible(placeholder);
    ui->Timg_QrCode->setVisible(!placeholder);
    if (placeholder) {
        setWindowTitle(Txt(Txt_QrCode_Loading));
        ui->Timg_QrCode->clear();
    } else {
        setWindowTitle(Txt(Txt_QrCode_PointPhone));
    }

    // The code sits inside its margins, its label one margin larger than the picture with the
    // picture centred; the window then fits whichever image shows.
    const QSize picture = ui->Timg_QrCode->pixmap().size();
    ui->Timg_QrCode->setGeometry(kImageMargin, kImageMargin, picture.width() + kImageMargin,
                                 picture.height() + kImageMargin);
    const QRect shown = (placeholder ? ui->Timg_Animacao : ui->Timg_QrCode)->geometry();
    setFixedSize(shown.right() + 1 + shown.left(), shown.bottom() + 1 + shown.top());
}

void TFrmQRCode::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    if (const QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    StartPolling();
}

void TFrmQRCode::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Without a window polling goes on (the codes reach the application only through the
    // engine's event), so only the desktop mode stops here.
    if (!event->spontaneous() && FFormQrCodeType == Ft_Desktop)
        m_timer->stop();
}

void TFrmQRCode::closeEvent(QCloseEvent* event) {
    if (PodeFechar) {
        m_timer->stop();
        event->accept();
        return;
    }
    // The window stays alive, hidden, until the console goes. The question is parented to it:
    // it stays on top and would cover a parentless box.
    event->ignore();
    if (!Dialogs().AskYesNo(windowTitle(), Txt(Txt_QrCode_ConfirmCancel), this))
        return;
    m_timer->stop();
    hide();
    if (CLoseForm)
        CLoseForm();
}

void TFrmQRCode::StartPolling() {
    if (FShow)
        return;
    FShow = true;
    RunTick();
    m_timer->setInterval(QrCodePollInterval);
    m_timer->start();
}

void TFrmQRCode::RunTick() {
    if (m_tick)
        m_tick();
}
