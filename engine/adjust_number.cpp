/*
 * Turns phone numbers as people type them into chat identifiers and renders digit strings as "+DDI
 * (DDD) local". FormatIn keeps only the digits, adds the default country code and the contact
 * suffix, then hands the result to SetPhone. SetPhone records it as the last number and splits it
 * into country, area and local parts. It formats those parts with FormatOut, which lays the local
 * part out with FillLayout.
 */
#include "engine/adjust_number.h"

#include "support/diversos.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

namespace {
const QString kContactSuffix = QStringLiteral("@c.us");
const QString kGroupSuffix = QStringLiteral("@g.us");

// Characters fill the '0' positions of the layout from the left; a literal is written only
// when a character follows it, and characters beyond the last position are cut.
QString FillLayout(const QString& PText, const QString& PLayout) {
    // Example: "912345678" in "0.0000-0000" gives "9.1234-5678", and "1234" in "0000-0000" stops
    // before the '-' and gives "1234".
    QString result;
    qsizetype next = 0;
    QString pendingLiterals;
    for (const QChar position : PLayout) {
        if (next >= PText.size())
            break;
        if (position != QLatin1Char('0')) {
            pendingLiterals += position;
            continue;
        }
        result += pendingLiterals + PText.at(next++);
        pendingLiterals.clear();
    }
    return result;
}
} // namespace

ZAvozizAdjusteNumber::ZAvozizAdjusteNumber(QObject* AOwner)
    : QObject(AOwner) {}

QString ZAvozizAdjusteNumber::FormatIn(const QString& PNum) {
    const int extra = FAllowOneDigitMore ? 1 : 0;
    QString result = PNum;
    if (FAutoAdjust) {
        QString digits = TrazApenasNumeros(PNum);
        const qsizetype count = digits.size();
        if (count < FLengthDDD + FLengthPhone) {
            result.clear();
        } else if (count <= FLengthDDD + FLengthPhone + extra) {
            // Numbers whose area code equals the country code get no prefix either.
            const QString ddi = QString::number(FDDIDefault);
            if (digits.left(FLengthDDI) != ddi)
                digits = ddi + digits;
            result = digits + kContactSuffix;
        }
    }
    // With auto adjust off, only an empty input ends up here.
    if (result.isEmpty())
        throw EZAvozizError(Txt(Txt_Number_Invalid));
    SetPhone(result);
    return result;
}

QString ZAvozizAdjusteNumber::FormatOut(const QString& PNum) const {
    const QString country = PNum.left(FLengthDDI);
    const QString area = PNum.mid(FLengthDDI, FLengthDDD);
    const QString rest = PNum.mid(FLengthDDI + FLengthDDD);
    // A local part longer than 8 digits takes the layout with one more leading digit.
    const QString layout = rest.size() <= 8 ? QStringLiteral("0000-0000") : QStringLiteral("0.0000-0000");
    return QStringLiteral("+") + country + QStringLiteral(" (") + area + QStringLiteral(") ") +
           FillLayout(rest, layout);
}

void ZAvozizAdjusteNumber::SetPhone(const QString& Pnumero) {
    // Every field is reset first, so a group or an odd-length number leaves no parts from the
    // previous call.
    FLastType = TypUndefined;
    FLastDDI.clear();
    FLastDDD.clear();
    FLastNumber.clear();
    FLastAdjustDt = QDateTime::currentDateTime();
    FLastAdjuste = Pnumero;
    FLastNumberFormat = Pnumero;
    if (Pnumero.contains(kGroupSuffix)) {
        FLastType = TypGroup;
        return;
    }
    // Only this exact length counts: a nine-digit local number stays undefined.
    if (Pnumero.size() != FLengthDDI + FLengthDDD + FLengthPhone + kContactSuffix.size())
        return;
    FLastType = TypContact;
    FLastDDI = Pnumero.left(FLengthDDI);
    FLastDDD = Pnumero.mid(FLengthDDI, FLengthDDD);
    FLastNumber = Pnumero.mid(FLengthDDI + FLengthDDD, FLengthPhone);
    FLastNumberFormat = FormatOut(FLastDDI + FLastDDD + FLastNumber);
}
