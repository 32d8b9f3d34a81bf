#pragma once

#include "support/constant.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QTimer;

namespace Ui {
class FrmQRCode;
}

// The QR-code window: a placeholder picture until the page's code arrives, then the code, the
// window fitting it. It polls the page through its timer, whose tick the console supplies.
// Closing it asks whether to cancel the login, unless the console allows the close.
class TFrmQRCode final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TFrmQRCode)

public:
    explicit TFrmQRCode(QWidget* parent = nullptr);
    ~TFrmQRCode() override;

    // Closing without the cancel question; the console sets it when it goes away.
    bool PodeFechar = false;
    // Called when the user confirms cancelling the login.
    std::function<void()> CLoseForm;

    // The poll timer's tick (also run once at the start of polling).
    void SetTimerTick(std::function<void()> tick);
    QTimer* FTimerGetQrCode() const { return m_timer; }
    void StopTimer();
    void StartTimer();

    // Desktop mode shows the window, which starts polling; the other modes poll hidden.
    void ShowForm(TFormQrCodeType PFormQrCodeType);
    // Shows PImage (the placeholder or the code), sets the caption and fits the window to it.
    void SetView(QLabel* PImage);

    QLabel* Timg_QrCode() const;
    QLabel* Timg_Animacao() const;
    TFormQrCodeType FormQrCodeType() const { return FFormQrCodeType; }
    // Polling has started since the last ShowForm.
    bool Showing() const { return FShow; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void StartPolling();
    void RunTick();

    std::unique_ptr<Ui::FrmQRCode> ui;
    QTimer* m_timer;
    std::function<void()> m_tick;
    bool FShow = false;
    TFormQrCodeType FFormQrCodeType = Ft_Desktop;
};
