/*
 * Tests number adjustment. FormatIn turns written phone numbers into contact identifiers, passes
 * identifiers and long numbers through, raises a translated error on too few digits, and records
 * the last call's parts, type, display form and time. FormatOut lays out a digit string for
 * display. The settings that switch off auto adjustment or the extra digit change which inputs are
 * rewritten.
 */
#include "engine/adjust_number.h"

#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <gtest/gtest.h>

namespace {

class AdjustNumber : public ::testing::Test {
protected:
    // The translator is global, so both ends reset it to Portuguese and the English test cannot
    // leak into later ones.
    void SetUp() override { TTranslatorInject().SetTranslator(TL_Portugues_BR); }
    void TearDown() override { TTranslatorInject().SetTranslator(TL_Portugues_BR); }

    // The message of the error FormatIn raises, or "no error".
    QString ErrorOf(const QString& number) {
        try {
            // Only EZAvozizError is caught, so any other exception fails the test.
            number_.FormatIn(number);
        } catch (const EZAvozizError& error) {
            return error.message();
        }
        return QStringLiteral("no error");
    }

    ZAvozizAdjusteNumber number_;
};

TEST_F(AdjustNumber, InitialSettings) {
    // The defaults are country code 55, two-digit country and area codes, and eight-digit local
    // numbers with one extra digit allowed.
    EXPECT_TRUE(number_.AutoAdjust());
    EXPECT_EQ(number_.LengthDDI(), 2);
    EXPECT_EQ(number_.LengthDDD(), 2);
    EXPECT_EQ(number_.LengthPhone(), 8);
    EXPECT_TRUE(number_.AllowOneDigitMore());
    EXPECT_EQ(number_.DDIDefault(), 55);
    EXPECT_EQ(number_.LastType(), TypUndefined);
    EXPECT_TRUE(number_.LastAdjuste().isEmpty());
    EXPECT_TRUE(number_.LastNumberFormat().isEmpty());
    EXPECT_FALSE(number_.LastAdjustDt().isValid());
}

TEST_F(AdjustNumber, FormatInTurnsWrittenNumbersIntoIdentifiers) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"(11) 91234-5678", "5511912345678@c.us"},
        {"11912345678", "5511912345678@c.us"},
        {"11 3456-7890", "551134567890@c.us"},
        {"1134567890", "551134567890@c.us"},        // exactly area code + local number
        {"55912345678", "55912345678@c.us"},        // 11 digits starting with 55: no second 55
        {"5591234567", "5591234567@c.us"},          // the area code equals the country code
        {"551134567890@c.us", "551134567890@c.us"}, // already an identifier
        {"5511912345678", "5511912345678"},         // 12 digits or more: as given, no suffix
        {"120363012345678901@g.us", "120363012345678901@g.us"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number_.FormatIn(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

TEST_F(AdjustNumber, TooFewDigitsOrEmptyIsInvalidAndKeepsTheLastCall) {
    // A valid call comes first, so the failures below can be checked against its recorded result
    // and time.
    number_.FormatIn(QStringLiteral("1134567890"));
    const QDateTime before = number_.LastAdjustDt();
    for (const char* input : {"3456-7890", "113456789", "", "sem numero"})
        EXPECT_EQ(ErrorOf(QString::fromUtf8(input)), QStringLiteral("Número inválido")) << input;
    EXPECT_EQ(number_.LastAdjuste(), QStringLiteral("551134567890@c.us"));
    // A failed call leaves the last result and its time untouched.
    EXPECT_EQ(number_.LastAdjustDt(), before);

    number_.SetAutoAdjust(false);
    // Even with auto adjustment off, an empty string is refused.
    EXPECT_EQ(ErrorOf(QString()), QStringLiteral("Número inválido"));
}

TEST_F(AdjustNumber, ErrorsAreInTheCurrentLanguage) {
    TTranslatorInject().SetTranslator(TL_English);
    // The message comes from the translator active when the error is raised, not when the object
    // was built.
    EXPECT_EQ(ErrorOf(QStringLiteral("123")), QStringLiteral("Invalid Number"));
}

TEST_F(AdjustNumber, WithoutOneDigitMoreElevenDigitsPassUnchanged) {
    number_.SetAllowOneDigitMore(false);
    // Eleven digits are then returned as given, without country code or suffix, while ten digits
    // are still completed.
    EXPECT_EQ(number_.FormatIn(QStringLiteral("11912345678")), QStringLiteral("11912345678"));
    EXPECT_EQ(number_.FormatIn(QStringLiteral("1134567890")), QStringLiteral("551134567890@c.us"));
}

TEST_F(AdjustNumber, WithoutAutoAdjustAnyTextIsRecordedAsGiven) {
    number_.SetAutoAdjust(false);
    // Nothing is checked or rewritten. The type comes only from the suffix: @c.us is a contact,
    // @g.us a group, and anything else is undefined.
    EXPECT_EQ(number_.FormatIn(QStringLiteral("any text")), QStringLiteral("any text"));
    EXPECT_EQ(number_.LastAdjuste(), QStringLiteral("any text"));
    EXPECT_EQ(number_.LastType(), TypUndefined);

    EXPECT_EQ(number_.FormatIn(QStringLiteral("551134567890@c.us")), QStringLiteral("551134567890@c.us"));
    EXPECT_EQ(number_.LastType(), TypContact);
    EXPECT_EQ(number_.FormatIn(QStringLiteral("x@g.us")), QStringLiteral("x@g.us"));
    EXPECT_EQ(number_.LastType(), TypGroup);
}

TEST_F(AdjustNumber, LastCallDescribesContactsByTheirExactLength) {
    // 17 characters: a contact with an eight-digit local number.
    number_.FormatIn(QStringLiteral("11 3456-7890"));
    EXPECT_EQ(number_.LastType(), TypContact);
    EXPECT_EQ(number_.LastDDI(), QStringLiteral("55"));
    EXPECT_EQ(number_.LastDDD(), QStringLiteral("11"));
    EXPECT_EQ(number_.LastNumber(), QStringLiteral("34567890"));
    EXPECT_EQ(number_.LastNumberFormat(), QStringLiteral("+55 (11) 3456-7890"));
    // The time is that of the call, checked to within five seconds.
    EXPECT_LE(qAbs(number_.LastAdjustDt().secsTo(QDateTime::currentDateTime())), 5);

    // 18 characters (nine-digit local number): undefined, the identifier is its own display.
    number_.FormatIn(QStringLiteral("(11) 91234-5678"));
    EXPECT_EQ(number_.LastType(), TypUndefined);
    EXPECT_TRUE(number_.LastDDI().isEmpty());
    EXPECT_TRUE(number_.LastDDD().isEmpty());
    EXPECT_TRUE(number_.LastNumber().isEmpty());
    EXPECT_EQ(number_.LastNumberFormat(), QStringLiteral("5511912345678@c.us"));

    // A group keeps its identifier as its display form and has no number parts.
    number_.FormatIn(QStringLiteral("120363012345678901@g.us"));
    EXPECT_EQ(number_.LastType(), TypGroup);
    EXPECT_TRUE(number_.LastDDI().isEmpty());
    EXPECT_EQ(number_.LastNumberFormat(), QStringLiteral("120363012345678901@g.us"));
}

TEST_F(AdjustNumber, FormatOutLaysOutTheLocalNumber) {
    const struct {
        const char* input;
        const char* expected;
    } cases[] = {
        {"551134567890", "+55 (11) 3456-7890"},     // eight digits: four-four
        {"5511912345678", "+55 (11) 9.1234-5678"},  // nine digits: one-four-four
        {"55113456", "+55 (11) 3456"},              // short: filled from the left
        {"55119123456789", "+55 (11) 9.1234-5678"}, // too long: cut
        {"5", "+5 () "},
    };
    // Worked case: 5511912345678 splits into 55, 11 and 912345678, which is laid out as
    // 9.1234-5678.
    for (const auto& c : cases)
        EXPECT_EQ(number_.FormatOut(QString::fromUtf8(c.input)), QString::fromUtf8(c.expected)) << c.input;
}

} // namespace
