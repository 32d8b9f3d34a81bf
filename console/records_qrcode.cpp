#include "console/records_qrcode.h"

#include <array>

using namespace Qt::StringLiterals;

namespace {

// The last code text processed, program-wide.
QString& UltimoQrCode() {
    static QString FUltimoQrCode;
    return FUltimoQrCode;
}

// Where a "getQrCode" message's code value begins (0-based).
constexpr qsizetype TagPosition = 41;
// "data:image/png;base64," in front of the image data.
constexpr qsizetype DataPrefixLength = 22;
// A Base64 line (with its CR LF) of this many bytes or fewer cannot be a QR image.
constexpr qsizetype MinimumImageLine = 3000;

TQrCodeRets TagsOf(const QString& text) {
    static const std::array<std::pair<QString, TQrCodeRet>, 3> tags{
        {{u"http"_s, TQR_Http}, {u"/img"_s, TQR_Img}, {u"data"_s, TQR_Data}}};
    const QStringView value = QStringView(text).mid(TagPosition, 4);
    TQrCodeRets found;
    for (const auto& [tag, ret] : tags) {
        if (value.compare(tag, Qt::CaseInsensitive) == 0)
            found |= ret;
    }
    return found;
}

} // namespace

void ClearLastQrcodeCtr() {
    UltimoQrCode().clear();
}

MENSORA_DEFINE_RECORD(TResultQRCodeClass, TClassPadrao, MENSORA_FIELDS_TResultQRCodeClass)

void TResultQRCodeClass::ProcessQRCodeImage() {
    if (FAQrCode == UltimoQrCode()) {
        FAImageDif = false;
        return;
    }
    UltimoQrCode() = FAQrCode;
    FAQrCodeSucess = false;
    FAQrCodeImageStream.clear();
    // One byte per character: the code is written out as a single-byte line with a CR LF.
    const QByteArray base64 = FAQrCode.mid(DataPrefixLength).toLatin1();
    if (base64.size() + 2 > MinimumImageLine) {
        FAQrCodeImageStream = QByteArray::fromBase64(base64);
        FAQrCodeSucess = CreateImage();
    }
    FAImageDif = true;
}

bool TResultQRCodeClass::CreateImage() {
    if (FAQrCodeImageStream.isEmpty())
        return false;
    QImage image;
    if (!image.loadFromData(FAQrCodeImageStream))
        return false;
    FAQrCodeImage = std::move(image);
    return true;
}

MENSORA_DEFINE_RECORD_INFO(TQrCodeClass, TClassPadrao, MENSORA_FIELDS_TQrCodeClass)

TQrCodeClass::TQrCodeClass(const QString& pAJsonString, TJsonOptions PJsonOption)
    : TQrCodeClass(pAJsonString, PJsonOption, {}) {}

TQrCodeClass::TQrCodeClass(const QString& pAJsonString, TJsonOptions /*PJsonOption*/,
                           TQrCodeRets PTagRequired)
    : FResult(std::make_unique<TResultQRCodeClass>()) {
    // With required tags the message must carry them; the tags stay empty either way.
    const TQrCodeRets found = TagsOf(pAJsonString);
    if (PTagRequired) {
        if ((found & PTagRequired) != PTagRequired)
            return;
    } else {
        FTags = found;
    }
    Construct(pAJsonString, JsonOptionClassPadrao);
    if (FResult)
        FResult->ProcessQRCodeImage();
}
