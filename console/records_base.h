#pragma once

#include "console/records_fields.h"

// The base of every answer record, and its variants with one text or one array of records as
// payload. Records are plain objects owned through std::unique_ptr; a record owns its nested
// records and the elements of its record arrays.

#define MENSORA_FIELDS_TClassPadrao(X)                                                                       \
    X(QString, FJsonString, JsonString)                                                                      \
    X(QString, FName, Name)                                                                                  \
    X(TTypeHeader, FTypeHeader, TypeHeader)

class TClassPadrao : public TJsonRecord {
    MENSORA_RECORD(MENSORA_FIELDS_TClassPadrao)
public:
    TClassPadrao() = default;
    explicit TClassPadrao(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);

    // Drops from a parsed chat list what a chat list does not need: every chat's "tcToken" and
    // every message's "mediaData" and "chat". A malformed list is logged and left as far as done.
    void RemoveObjectsFromJson(QJsonObject& json) const;

protected:
    void JsonTextDecoded(const QString& pAJsonString) override { FJsonString = pAJsonString; }
    void JsonTextLogged() override;
};

#define MENSORA_FIELDS_TClassPadraoString(X) X(QString, FResult, Result)

class TClassPadraoString : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TClassPadraoString)
public:
    TClassPadraoString() = default;
    explicit TClassPadraoString(const QString& pAJsonString,
                                TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

template <class T> class TClassPadraoList : public TClassPadrao {
public:
    TClassPadraoList() = default;
    explicit TClassPadraoList(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao) {
        Construct(pAJsonString, PJsonOption);
    }
    ~TClassPadraoList() override { ClearArray(FResult); }

    static const TClassInfo& StaticInfo() {
        using List = TClassPadraoList<T>;
        static const std::vector<TFieldDesc> fields{
            MakeField<&List::FResult, &List::result>(QLatin1StringView("FResult"))};
        static const TClassInfo info(QStringLiteral("TClassPadraoList<") + T::StaticInfo().ClassName() + u'>',
                                     &TClassPadrao::StaticInfo(), fields);
        return info;
    }
    const TClassInfo& ClassInfo() const override { return StaticInfo(); }

    const TRecordArray<T>& result() const { return *FResultView; }

    // Releases every element, the last first; each slot is emptied before its element goes,
    // and the array keeps its length.
    void ClearArray(TRecordArray<T>& PArray) {
        for (auto it = PArray.rbegin(); it != PArray.rend(); ++it)
            std::unique_ptr<T> released = std::move(*it);
    }

protected:
    // From now on `result` shows the given array of the same record; the list's own elements
    // are released.
    void ShareResult(const TRecordArray<T>& shared) {
        FResult.clear();
        FResultView = &shared;
    }

    TRecordArray<T> FResult;

private:
    const TRecordArray<T>* FResultView = &FResult;
};
