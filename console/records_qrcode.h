#pragma once

#include "console/records_base.h"

#include <QByteArray>
#include <QImage>

// The QR-code login records: the page's canvas as a data address, decoded into an image.

// What a QR message's code value is, judged from the message text.
enum TQrCodeRet { TQR_Http = 0x1, TQR_Img = 0x2, TQR_Data = 0x4 };
Q_DECLARE_FLAGS(TQrCodeRets, TQrCodeRet)
Q_DECLARE_OPERATORS_FOR_FLAGS(TQrCodeRets)

// Forgets the last code processed, so that the next one counts as new.
void ClearLastQrcodeCtr();

#define MENSORA_FIELDS_TResultQRCodeClass(X) X(QString, FAQrCode, AQrCode)

class TResultQRCodeClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResultQRCodeClass)
public:
    TResultQRCodeClass() = default;
    explicit TResultQRCodeClass(const QString& pAJsonString,
                                TJsonOptions PJsonOption = JsonOptionClassPadrao);

    const QImage& AQrCodeImage() const { return FAQrCodeImage; }
    const QByteArray& AQrCodeImageStream() const { return FAQrCodeImageStream; }
    bool AQrCodeSucess() const { return FAQrCodeSucess; }
    bool AImageDif() const { return FAImageDif; }
    // A new and usable code.
    bool AQrCodeQuestion() const { return FAQrCodeSucess && FAImageDif; }

    bool InjectWorking() const { return FInjectWorking; }
    void SetInjectWorking(bool value) { FInjectWorking = value; }

    // Decodes AQrCode into the image unless it is the code processed last.
    void ProcessQRCodeImage();
    // Loads the image from the decoded bytes; false when there are none or they are no image.
    bool CreateImage();

private:
    QImage FAQrCodeImage;
    QByteArray FAQrCodeImageStream;
    bool FAQrCodeSucess = false;
    bool FAImageDif = false;
    bool FInjectWorking = false;
};

#define MENSORA_FIELDS_TQrCodeClass(X) X(std::unique_ptr<TResultQRCodeClass>, FResult, Result)

class TQrCodeClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TQrCodeClass)
public:
    TQrCodeClass() = default;
    explicit TQrCodeClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
    // With required tags, a message whose code value is of another kind is not decoded.
    // Decoding always uses the default options.
    TQrCodeClass(const QString& pAJsonString, TJsonOptions PJsonOption, TQrCodeRets PTagRequired);

    TQrCodeRets Tags() const { return FTags; }

private:
    TQrCodeRets FTags;
};
