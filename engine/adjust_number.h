#pragma once

#include "support/constant.h"

#include <QDateTime>
#include <QObject>
#include <QString>

// Turns a phone number as people and databases write it into the chat identifier the page
// expects, remembers what it learnt about the last number, and renders full numbers for
// display. Lengths follow the country code / area code / local number scheme.
class ZAvozizAdjusteNumber final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZAvozizAdjusteNumber)

public:
    explicit ZAvozizAdjusteNumber(QObject* AOwner = nullptr);

    // The chat identifier for PNum, recorded as the last call; throws EZAvozizError
    // (Txt_Number_Invalid) for an empty number or one with too few digits.
    QString FormatIn(const QString& PNum);
    // "+DDI (DDD) local" for a number made of digits only.
    QString FormatOut(const QString& PNum) const;

    bool AutoAdjust() const { return FAutoAdjust; }
    void SetAutoAdjust(bool Value) { FAutoAdjust = Value; }
    int LengthDDI() const { return FLengthDDI; }
    void SetLengthDDI(int Value) { FLengthDDI = Value; }
    int LengthDDD() const { return FLengthDDD; }
    void SetLengthDDD(int Value) { FLengthDDD = Value; }
    int LengthPhone() const { return FLengthPhone; }
    void SetLengthPhone(int Value) { FLengthPhone = Value; }
    bool AllowOneDigitMore() const { return FAllowOneDigitMore; }
    void SetAllowOneDigitMore(bool Value) { FAllowOneDigitMore = Value; }
    int DDIDefault() const { return FDDIDefault; }
    void SetDDIDefault(int Value) { FDDIDefault = Value; }

    TTypeNumber LastType() const { return FLastType; }
    QString LastAdjuste() const { return FLastAdjuste; }
    QString LastDDI() const { return FLastDDI; }
    QString LastDDD() const { return FLastDDD; }
    QString LastNumber() const { return FLastNumber; }
    QString LastNumberFormat() const { return FLastNumberFormat; }
    QDateTime LastAdjustDt() const { return FLastAdjustDt; }

private:
    void SetPhone(const QString& Pnumero);

    bool FAutoAdjust = true;
    int FLengthDDI = 2;
    int FLengthDDD = 2;
    int FLengthPhone = 8;
    bool FAllowOneDigitMore = true;
    int FDDIDefault = 55;

    TTypeNumber FLastType = TypUndefined;
    QString FLastAdjuste;
    QString FLastDDI;
    QString FLastDDD;
    QString FLastNumber;
    QString FLastNumberFormat;
    QDateTime FLastAdjustDt;
};
