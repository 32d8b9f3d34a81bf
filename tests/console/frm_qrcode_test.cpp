/*
 * Tests the QR-code window on its own: its placeholder and code views, how it resizes to a shown
 * code, when its poll timer runs in the desktop and hidden modes, and how a close is confirmed or
 * let through. The fixture replaces the window's tick and cancel callbacks with counters. Scripted
 * dialogs answer the cancel question, so no real message box opens.
 */
#include "console/frm_qrcode.h"

#include "console/qrcode.h"
#include "support/languages.h"
#include "tests/common/scripted_dialogs.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class FrmQRCodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Counts the cancel callback the window calls once the user confirms closing.
        form.CLoseForm = [this] { ++cancelled; };
        // Each poll, whether at show time or from the timer, bumps ticks instead of reaching a
        // console.
        form.SetTimerTick([this] { ++ticks; });
    }

    ScopedScriptedDialogs dialogs;
    TFrmQRCode form;
    int cancelled = 0;
    int ticks = 0;
};

TEST_F(FrmQRCodeTest, StartsWithThePlaceholderAndFitsTheCode) {
    EXPECT_FALSE(form.Timg_Animacao()->isHidden());
    EXPECT_TRUE(form.Timg_QrCode()->isHidden());
    EXPECT_FALSE(form.Timg_Animacao()->pixmap().isNull());
    EXPECT_EQ(form.windowTitle(), Txt(Txt_QrCode_Loading));
    // 311 x 304 is the placeholder size, and the window returns to it whenever the placeholder is
    // shown again.
    EXPECT_EQ(form.size(), QSize(311, 304));

    QPixmap code(200, 120);
    code.fill(Qt::black);
    form.Timg_QrCode()->setPixmap(code);
    form.SetView(form.Timg_QrCode());
    EXPECT_EQ(form.windowTitle(), Txt(Txt_QrCode_PointPhone));
    EXPECT_TRUE(form.Timg_Animacao()->isHidden());
    // The label sits 10 pixels in and is 10 larger than the 200 x 120 code, giving 210 x 130. The
    // window adds another 10 on the far sides, giving 230 x 150.
    EXPECT_EQ(form.Timg_QrCode()->geometry(), QRect(10, 10, 210, 130));
    EXPECT_EQ(form.size(), QSize(230, 150));

    form.SetView(form.Timg_Animacao());
    // Going back to the placeholder also drops the old code's pixmap.
    EXPECT_TRUE(form.Timg_QrCode()->pixmap().isNull());
    EXPECT_EQ(form.size(), QSize(311, 304));
}

TEST_F(FrmQRCodeTest, ShowingPollsOnceAtOnceThenByTheTimer) {
    form.ShowForm(Ft_Desktop);
    EXPECT_TRUE(form.isVisible());
    // ShowForm polls once right away, before the first timer interval.
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(form.FTimerGetQrCode()->isActive());
    EXPECT_EQ(form.FTimerGetQrCode()->interval(), QrCodePollInterval);
    form.show(); // already polling
    EXPECT_EQ(ticks, 1);

    form.hide(); // the desktop mode stops with its window
    EXPECT_FALSE(form.FTimerGetQrCode()->isActive());

    form.ShowForm(Ft_None); // the hidden mode polls without a window, also after a hide
    EXPECT_FALSE(form.isVisible());
    // The hidden mode still polls once at once, so ticks reaches 2 although nothing is shown.
    EXPECT_EQ(ticks, 2);
    form.show();
    form.hide();
    EXPECT_TRUE(form.FTimerGetQrCode()->isActive());
}

TEST_F(FrmQRCodeTest, ClosingAsksWhetherToCancelTheLogin) {
    form.ShowForm(Ft_Desktop);

    // No to the cancel question refuses the close: the window stays up, the polling goes on and
    // the cancel callback is not called.
    dialogs->queueAnswer(false);
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.FTimerGetQrCode()->isActive());
    EXPECT_EQ(cancelled, 0);
    ASSERT_EQ(dialogs->shown().size(), 1);
    EXPECT_TRUE(dialogs->shown()[0].question);
    EXPECT_EQ(dialogs->shown()[0].text, Txt(Txt_QrCode_ConfirmCancel));
    // The question is parented to the form, so it belongs to the QR window.
    EXPECT_EQ(dialogs->shown()[0].parent, &form);

    dialogs->queueAnswer(true);
    // Yes lets the close happen, stops the timer and reports the cancel once.
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.FTimerGetQrCode()->isActive());
    EXPECT_EQ(cancelled, 1);
}

TEST_F(FrmQRCodeTest, TheConsoleMayCloseItWithoutAsking) {
    QPointer<TFrmQRCode> alive(&form);
    form.ShowForm(Ft_Desktop);
    // With PodeFechar set beforehand the question is skipped, and the close does not count as a
    // cancel.
    form.PodeFechar = true;
    form.close();
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.FTimerGetQrCode()->isActive());
    EXPECT_TRUE(dialogs->shown().isEmpty());
    EXPECT_EQ(cancelled, 0);
    // The form is a fixture member, so closing must hide it, not delete it; the QPointer would
    // turn null on deletion.
    EXPECT_FALSE(alive.isNull());
}

} // namespace
