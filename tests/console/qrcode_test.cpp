/*
 * Tests the QR-code login against a recording console and a real QR window, wired together as the
 * console wires them. Lines are built as the protocol delivers them, with PNG pictures encoded as
 * Base64 data addresses, then decoded into QR records and handed to ProcessQrCode. The tests check
 * the window's picture and size and how often the engine's QR handler ran. Other tests drive
 * StartQrCode, the timer tick, the close question and StopQrCode per mode. They check which script
 * runs, which header is announced and whether the page is stopped or disconnected.
 */
#include "console/qrcode.h"

#include "console/classes.h"
#include "console/frm_qrcode.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"
#include "tests/common/scripted_dialogs.h"
#include "tests/console/fake_owner.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QRandomGenerator>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// A console stand-in for QR-code login: records what the login asks of it.
class RecordingQrConsole final : public TQrCodeConsole {
public:
    // One ExecuteJS call, with the script text and its direct flag, kept in call order.
    struct Executed {
        QString script;
        bool direct;
    };
    std::vector<Executed> executed;
    QList<TTypeHeader> notified;
    int disconnects = 0;
    int stops = 0;
    int consoleShown = 0;
    bool refuse = false; // ExecuteJS throws, as while not connected
    FakeOwner owner;

    // Throws before recording when refuse is set, so a refused call leaves executed unchanged.
    void ExecuteJS(const QString& PScript, bool PDirect, const QString&, int) override {
        if (refuse)
            throw EZAvozizError(Txt(Txt_Console_NotConnected));
        executed.push_back({PScript, PDirect});
    }
    void SendNotificationCenterDirect(TTypeHeader PValor, TJsonRecord*) override { notified << PValor; }
    void DisConnect() override { ++disconnects; }
    void StopWebBrowser() override { ++stops; }
    void ShowConsoleWindow() override { ++consoleShown; }
    // OwnerForm is const but must hand out the owner the tests inspect, hence the const_cast.
    TConsoleOwner* OwnerForm() const override { return const_cast<FakeOwner*>(&owner); }
};

// Encodes the image as PNG into memory and returns the file bytes.
QByteArray Png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG of the given size whose bytes carry noise, so that it does not compress away.
QImage NoiseImage(int side) {
    QImage image(side, side, QImage::Format_RGB32);
    // A fixed seed makes every run produce the same picture and so the same PNG bytes.
    QRandomGenerator rng(7);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            image.setPixel(x, y, rng.generate());
    return image;
}

QString DataAddress(const QByteArray& png) {
    // The prefix is 22 characters, which the size test subtracts to get the bare Base64 length.
    return u"data:image/png;base64,"_qs + QString::fromLatin1(png.toBase64());
}

QString QrLine(const QString& name, const QString& code) {
    // Builds a console line whose result carries the code in AQrCode; arg fills in the name and
    // the code.
    return u"{\"name\":\"%1\",\"result\":{\"AQrCode\":\"%2\"}}"_qs.arg(name, code);
}

class QrCodeLoginTest : public ::testing::Test {
protected:
    // Wired as the console wires its QR window.
    void SetUp() override {
        // The last delivered code is kept outside the fixture, so it is cleared at both ends to
        // stop one test's code from making another's look repeated.
        ClearLastQrcodeCtr();
        // A tick polls through the login, and a close runs the login's close handling, as in the
        // console.
        form.SetTimerTick([this] { login.OnTimerGetQrCode(); });
        form.CLoseForm = [this] { login.Int_FrmQRCodeClose(); };
    }
    void TearDown() override { ClearLastQrcodeCtr(); }

    // The console line as the protocol decodes it, handed to the login.
    void Deliver(const QString& line) {
        // The record lives on the stack and is gone once ProcessQrCode returns.
        TQrCodeClass record(line, JsonOptionClassPadrao, {});
        login.ProcessQrCode(&record);
    }

    RecordingQrConsole console;
    TFrmQRCode form;
    TFormQrCodeType formType = Ft_Desktop;
    // Declared last, so the console, form and type it refers to already exist when it is built.
    TQrCodeLogin login{console, form, formType};
};

TEST_F(QrCodeLoginTest, ANewCodeReachesTheWindowAndTheEngineOnce) {
    const QImage code = NoiseImage(64);
    const QString line = QrLine(u"getQrCode"_qs, DataAddress(Png(code)));
    Deliver(line);
    // A fresh code runs the engine's handler once.
    EXPECT_EQ(console.owner.QrCodeCalls, 1);
    EXPECT_EQ(form.windowTitle(), Txt(Txt_QrCode_PointPhone));
    EXPECT_EQ(form.Timg_QrCode()->pixmap().size(), code.size());
    EXPECT_FALSE(form.Timg_QrCode()->isHidden());
    // The window is the picture plus 30 in each direction: 64 x 64 gives 94 x 94.
    EXPECT_EQ(form.size(), code.size() + QSize(30, 30));

    form.SetView(form.Timg_Animacao());
    Deliver(line); // the same code again: nothing
    EXPECT_EQ(console.owner.QrCodeCalls, 1);
    // The repeated code does not even switch the window back to the code view, so the title stays
    // on loading.
    EXPECT_EQ(form.windowTitle(), Txt(Txt_QrCode_Loading));

    ClearLastQrcodeCtr(); // after a disconnect the same text counts as new
    Deliver(line);
    EXPECT_EQ(console.owner.QrCodeCalls, 2);
}

// A valid PNG padded after its end to the given Base64 length: only its size decides.
TEST_F(QrCodeLoginTest, ACodeOfThreeThousandBytesOrLessIsNoImage) {
    QByteArray png = Png(QImage(8, 8, QImage::Format_RGB32));
    struct Case {
        qsizetype base64Length; // the stream holds it and a CR LF
        bool usable;
    };
    for (const Case c : {Case{2996, false}, Case{3000, true}}) {
        SCOPED_TRACE(c.base64Length);
        // Base64 turns each 3 bytes into 4 characters, so 2996 gives 2247 bytes and 3000 gives
        // 2250. The zeros go after the PNG's end.
        png.resize(c.base64Length / 4 * 3, '\0');
        const QString line = QrLine(u"getQrCode"_qs, DataAddress(png));
        TQrCodeClass record(line, JsonOptionClassPadrao, {});
        const TResultQRCodeClass* result = record.Result();
        ASSERT_NE(result, nullptr);
        // Subtracting the 22-character prefix leaves the Base64 length.
        EXPECT_EQ(result->AQrCode().size() - 22, c.base64Length);
        // Both cases count as a new picture, since each differs from the one before it.
        EXPECT_TRUE(result->AImageDif());
        EXPECT_EQ(result->AQrCodeSucess(), c.usable);
        EXPECT_EQ(result->AQrCodeQuestion(), c.usable);

        // An unusable code still replaces the picture and reaches the engine.
        const int before = console.owner.QrCodeCalls;
        // A picture is planted first, so the null check below shows that the unusable code cleared
        // it.
        form.Timg_QrCode()->setPixmap(QPixmap::fromImage(NoiseImage(4)));
        login.ProcessQrCode(&record);
        EXPECT_EQ(console.owner.QrCodeCalls, before + 1);
        EXPECT_EQ(form.Timg_QrCode()->pixmap().isNull(), !c.usable);
    }
}

TEST_F(QrCodeLoginTest, AnAddressOrPictureTagOnlyHidesTheWindow) {
    struct Case {
        QString line;
        bool delivered;
    };
    const QString code = DataAddress(Png(NoiseImage(40)));
    const std::vector<Case> cases = {
        {QrLine(u"getQrCode"_qs, u"http://example.invalid/qr.png"_qs), false},
        {QrLine(u"getQrCode"_qs, u"/IMG/qr.png"_qs), false},
        // three more characters in the name move the value past the tag position
        {QrLine(u"getQrCodeWEB"_qs, code), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        // Each case clears the last code and reopens the window, so only the line decides whether
        // it is delivered.
        ClearLastQrcodeCtr();
        form.ShowForm(Ft_Desktop);
        const int before = console.owner.QrCodeCalls;
        Deliver(c.line);
        // A refused value hides the window without calling the handler, while a delivered one
        // leaves it shown.
        EXPECT_EQ(form.isVisible(), c.delivered);
        EXPECT_EQ(console.owner.QrCodeCalls, before + (c.delivered ? 1 : 0));
        form.hide();
    }
}

TEST_F(QrCodeLoginTest, AnythingButAQrRecordIsIgnored) {
    TClassPadrao other(u"{\"name\":\"getQrCode\"}"_qs);
    // A plain record with a QR name is not a QR record, and it is dropped like the null pointer.
    login.ProcessQrCode(&other);
    login.ProcessQrCode(nullptr);
    EXPECT_EQ(console.owner.QrCodeCalls, 0);
}

TEST_F(QrCodeLoginTest, TheHttpModeCapturesTheCodeOnceInThePage) {
    login.StartQrCode(Ft_Http, true);
    EXPECT_EQ(formType, Ft_Http);
    // The HTTP mode announces itself, runs the page script once without the direct flag and shows
    // the console window instead of the QR window, with no polling.
    EXPECT_EQ(console.notified, QList<TTypeHeader>{Th_ConnectingFt_HTTP});
    ASSERT_EQ(console.executed.size(), 1u);
    EXPECT_EQ(console.executed[0].script, QString::fromLatin1(QRCodeWeb_Script));
    EXPECT_FALSE(console.executed[0].direct);
    EXPECT_EQ(console.consoleShown, 1);
    EXPECT_FALSE(form.isVisible());
    EXPECT_FALSE(form.FTimerGetQrCode()->isActive());

    login.StopQrCode(Ft_Http);
    // Stopping the HTTP mode disconnects, unlike the desktop mode below.
    EXPECT_EQ(console.disconnects, 1);
}

TEST_F(QrCodeLoginTest, TheDesktopModePollsAtOnceAndThenEveryTwoSeconds) {
    login.StartQrCode(Ft_Desktop, false);
    EXPECT_EQ(formType, Ft_Desktop);
    EXPECT_EQ(console.notified, QList<TTypeHeader>{Th_ConnectingFt_Desktop});
    EXPECT_TRUE(form.isVisible());
    ASSERT_EQ(console.executed.size(), 1u);
    // The first poll ran at start, before the timer's first interval.
    EXPECT_EQ(console.executed[0].script, QString::fromLatin1(QRCodeForm_Script));
    EXPECT_FALSE(console.executed[0].direct);
    EXPECT_TRUE(form.FTimerGetQrCode()->isActive());
    EXPECT_EQ(form.FTimerGetQrCode()->interval(), QrCodePollInterval);

    // A tick while the page cannot be reached is dropped and the polling goes on.
    console.refuse = true;
    // The refused ExecuteJS throws, the tick swallows the error and the timer keeps running.
    login.OnTimerGetQrCode();
    EXPECT_TRUE(form.FTimerGetQrCode()->isActive());

    // Cancelling: No keeps the window and the polling, Yes stops the page.
    ScopedScriptedDialogs dialogs;
    dialogs->queueAnswer(false);
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(console.stops, 0);
    dialogs->queueAnswer(true);
    form.close();
    EXPECT_FALSE(form.isVisible());
    // Only the Yes answer stops the web browser.
    EXPECT_EQ(console.stops, 1);

    login.StopQrCode(Ft_Desktop);
    EXPECT_FALSE(form.isVisible());
    // Stopping the desktop mode closes the window but does not disconnect.
    EXPECT_EQ(console.disconnects, 0);
}

TEST_F(QrCodeLoginTest, TheHiddenModeNeedsTheEnginesHandler) {
    console.owner.OnGetQrCodeAssigned = false;
    try {
        login.StartQrCode(Ft_None, false);
        ADD_FAILURE() << "started without OnGetQrCode";
    } catch (const EZAvozizError& e) {
        EXPECT_EQ(e.message(), Txt(Txt_QrCode_NoHandler));
    }
    // The fixture began with Ft_Desktop, so the type is assigned before the handler check, while
    // the announcement comes after it.
    EXPECT_EQ(formType, Ft_None);
    EXPECT_TRUE(console.notified.isEmpty());

    console.owner.OnGetQrCodeAssigned = true;
    login.StartQrCode(Ft_None, false);
    EXPECT_EQ(console.notified, QList<TTypeHeader>{Th_ConnectingFt_Desktop});
    // The hidden mode polls like the desktop mode but does not show the window.
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(console.executed.size(), 1u);
    EXPECT_TRUE(form.FTimerGetQrCode()->isActive());
    login.Int_FrmQRCodeClose(); // only the desktop mode stops the page
    EXPECT_EQ(console.stops, 0);
}

} // namespace
