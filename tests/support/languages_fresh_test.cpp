#include "support/languages.h"

#include <gtest/gtest.h>

// Nothing in this executable applies a language, so the catalogue is seen as a freshly started
// process sees it before any engine exists.
TEST(LanguagesFresh, OnlyTheTwoInitialTextsAreSet) {
    for (int i = 0; i < TextKeyCount; ++i) {
        const auto key = static_cast<TTextKey>(i);
        QString expected;
        if (key == Txt_Console_Caption) {
            expected = QStringLiteral("ZAvoziz component");
        } else if (key == Txt_QrCode_PointPhone) {
            expected = QStringLiteral("Gerando QRCode...");
        }
        EXPECT_EQ(Txt(key).toStdString(), expected.toStdString()) << TextKeyName(key).toStdString();
    }
}
