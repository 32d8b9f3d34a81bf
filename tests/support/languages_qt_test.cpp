/*
 * Checks that the texts of Qt's standard message-box buttons change with the program's language. A
 * language without its own entries shows the Portuguese texts.
 */
#include "support/languages.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <gtest/gtest.h>

namespace {

// Builds a Yes/No box and returns the Yes button text without the & mnemonic marker.
QString YesText() {
    QMessageBox box(QMessageBox::Question, QString(), QString(), QMessageBox::Yes | QMessageBox::No);
    return box.button(QMessageBox::Yes)->text().remove(QLatin1Char('&'));
}

// Qt's standard buttons follow the program's language, Portuguese unless told otherwise.
TEST(LanguagesQt, StandardButtonsFollowTheProgramsLanguage) {
    // Farsi yields the Portuguese word, and the final entry leaves the process in Portuguese.
    const struct {
        TLanguageInject language;
        const char* yes;
    } cases[] = {
        {TL_Portugues_BR, "Sim"}, {TL_English, "Yes"},      {TL_Espanol, "Sí"},
        {TL_Farsi, "Sim"},        {TL_Portugues_BR, "Sim"},
    };
    for (const auto& c : cases) {
        TTranslatorInject().SetTranslator(c.language);
        EXPECT_EQ(YesText(), QString::fromUtf8(c.yes)) << c.language;
    }
}

} // namespace
