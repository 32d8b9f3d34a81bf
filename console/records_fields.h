#pragma once

#include "support/constant.h"

#include <QFlags>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <vector>

// The mapping between JSON objects and record fields. Every record class declares its fields
// once (type, field name, property name) in an X-list; that one list gives the members, the
// read-only accessors and the static field table that decoding and ToJsonString walk.
// A member's key is the field name without its first letter, matched in any letter case.

enum class TJsonOption {
    IgnoreEmptyStrings = 0x1,
    IgnoreEmptyArrays = 0x2,
    DateIsUtc = 0x4,
    DateFormatIso8601 = 0x8,
};
Q_DECLARE_FLAGS(TJsonOptions, TJsonOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TJsonOptions)

// The records' default decoding options. The date options have no effect: no record holds a
// date.
inline constexpr TJsonOptions JsonOptionClassPadrao = TJsonOption::IgnoreEmptyStrings |
                                                      TJsonOption::IgnoreEmptyArrays |
                                                      TJsonOption::DateIsUtc | TJsonOption::DateFormatIso8601;

// A member whose value does not fit its field; it ends the decoding of the whole text.
class TJsonDecodeError : public std::runtime_error {
public:
    explicit TJsonDecodeError(const QString& message);
};

template <class T> using TRecordArray = std::vector<std::unique_ptr<T>>;

// One member value with its type, read once: every type test is a call into the JSON library.
struct TJsonMember {
    QJsonValueConstRef value;
    QJsonValue::Type type;

    explicit TJsonMember(QJsonValueConstRef ref)
        : value(ref)
        , type(ref.type()) {}
};

class TJsonRecord;

// One field: its declared name ("FBody") and how to read it from and write it to JSON.
struct TFieldDesc {
    QLatin1StringView name;
    void (*decode)(TJsonRecord& record, const TJsonMember& member, TJsonOptions options);
    QJsonValue (*encode)(const TJsonRecord& record);

    QLatin1StringView Key() const { return name.sliced(1); }
};

// The field table of one record class, with its base's fields resolved: where a class
// declares a field with the same key as a base field, the class's own field wins.
class TClassInfo {
public:
    TClassInfo(QString className, const TClassInfo* base, std::span<const TFieldDesc> ownFields);

    const QString& ClassName() const { return m_className; }
    // The fields that take part in decoding and serialising, own fields before base fields.
    const std::vector<const TFieldDesc*>& Fields() const { return m_fields; }
    // The field for a member key, any letter case; nullptr when the class has none.
    const TFieldDesc* Find(QStringView key) const;

private:
    struct Slot {
        size_t hash = 0;
        const TFieldDesc* field = nullptr;
    };
    QString m_className;
    std::vector<const TFieldDesc*> m_fields;
    std::vector<Slot> m_slots;
};

// Root of everything decoded from a JSON text by the key rule.
class TJsonRecord {
public:
    virtual ~TJsonRecord() = default;
    Q_DISABLE_COPY_MOVE(TJsonRecord)

    virtual const TClassInfo& ClassInfo() const = 0;
    const QString& ClassName() const { return ClassInfo().ClassName(); }

    // Every field under its name without the first letter and with the next in lower case.
    QString ToJsonString() const;

protected:
    TJsonRecord() = default;

    // The construction every record shares: parse, decode by the key rule, keep the text, log
    // the text under the class name. A text that is not JSON leaves the record
    // empty and unlogged; a decoding error is logged and ends the construction.
    void Construct(const QString& pAJsonString, TJsonOptions PJsonOption);
    // Steps of Construct that only some records take.
    virtual void JsonTextDecoded(const QString& /*pAJsonString*/) {}
    virtual void JsonTextLogged() {}
};

// The key rule: fills record from object, nested records and arrays included.
void DecodeObject(TJsonRecord& record, const QJsonObject& object, TJsonOptions options);
QJsonObject EncodeObject(const TJsonRecord& record);

// Per field type: decoding of one member value (throws TJsonDecodeError on a mismatch) and
// encoding for ToJsonString.
void DecodeField(QString& field, const TJsonMember& member, TJsonOptions options);
void DecodeField(qint32& field, const TJsonMember& member, TJsonOptions options);
void DecodeField(double& field, const TJsonMember& member, TJsonOptions options);
void DecodeField(bool& field, const TJsonMember& member, TJsonOptions options);
void DecodeField(QStringList& field, const TJsonMember& member, TJsonOptions options);
void DecodeField(TTypeHeader& field, const TJsonMember& member, TJsonOptions options);
void DecodeField(TTypeNumber& field, const TJsonMember& member, TJsonOptions options);
QJsonValue EncodeField(const QString& field);
QJsonValue EncodeField(qint32 field);
QJsonValue EncodeField(double field);
QJsonValue EncodeField(bool field);
QJsonValue EncodeField(const QStringList& field);
QJsonValue EncodeField(TTypeHeader field);
QJsonValue EncodeField(TTypeNumber field);

// Values that a record or array field does not take: skipped when the options remove them,
// otherwise a decoding error.
void RejectForRecord(const TJsonMember& member, TJsonOptions options);
void RejectForArray(const TJsonMember& member, TJsonOptions options);
[[noreturn]] void RejectElement(QJsonValue::Type type);

template <class R>
void DecodeField(std::unique_ptr<R>& field, const TJsonMember& member, TJsonOptions options) {
    switch (member.type) {
    case QJsonValue::Object: {
        // Created empty: the nested class's own construction steps do not run.
        auto record = std::make_unique<R>();
        DecodeObject(*record, member.value.toObject(), options);
        field = std::move(record);
        return;
    }
    case QJsonValue::Null:
        field.reset();
        return;
    default:
        RejectForRecord(member, options);
    }
}

template <class R> void DecodeField(TRecordArray<R>& field, const TJsonMember& member, TJsonOptions options) {
    switch (member.type) {
    case QJsonValue::Array: {
        const QJsonArray array = member.value.toArray();
        if (array.isEmpty() && options.testFlag(TJsonOption::IgnoreEmptyArrays))
            return;
        TRecordArray<R> records;
        records.reserve(array.size());
        for (const QJsonValueConstRef element : array) {
            const QJsonValue::Type type = element.type();
            if (type != QJsonValue::Object)
                RejectElement(type);
            records.push_back(std::make_unique<R>());
            DecodeObject(*records.back(), element.toObject(), options);
        }
        field = std::move(records);
        return;
    }
    case QJsonValue::Object:
        return;
    case QJsonValue::Null:
        field.clear();
        return;
    default:
        RejectForArray(member, options);
    }
}

template <class R> QJsonValue EncodeField(const std::unique_ptr<R>& field) {
    return field ? QJsonValue(EncodeObject(*field)) : QJsonValue(QJsonValue::Null);
}

template <class R> QJsonValue EncodeField(const TRecordArray<R>& field) {
    QJsonArray array;
    for (const auto& element : field)
        array.append(EncodeField(element));
    return array;
}

// A field's descriptor from its member pointer; Getter (a member or a member function) gives
// the value to serialise when it differs from the stored member.
template <auto Member> struct TMemberOf;
template <class C, class T, T C::*Member> struct TMemberOf<Member> { using Class = C; };

template <auto Member, auto Getter = Member> TFieldDesc MakeField(QLatin1StringView name) {
    using C = typename TMemberOf<Member>::Class;
    return TFieldDesc{
        name,
        [](TJsonRecord& record, const TJsonMember& member, TJsonOptions options) {
            DecodeField(std::invoke(Member, static_cast<C&>(record)), member, options);
        },
        [](const TJsonRecord& record) {
            return EncodeField(std::invoke(Getter, static_cast<const C&>(record)));
        },
    };
}

// Read-only access: values by reference, nested records as pointers (nullptr when absent).
template <class T> const T& FieldView(const T& field) {
    return field;
}
template <class R> R* FieldView(const std::unique_ptr<R>& field) {
    return field.get();
}

#define MENSORA_FIELD_ACCESSOR(type, field, property)                                                        \
    decltype(auto) property() const {                                                                        \
        return FieldView(field);                                                                             \
    }
#define MENSORA_FIELD_MEMBER(type, field, property) type field{};
#define MENSORA_FIELD_DESC(type, field, property) MakeField<&RecordClass::field>(QLatin1StringView(#field)),
#define MENSORA_NO_FIELDS(X)

// Inside a record class: its class information and its declared fields.
#define MENSORA_RECORD(FIELDS)                                                                               \
public:                                                                                                      \
    static const TClassInfo& StaticInfo();                                                                   \
    const TClassInfo& ClassInfo() const override {                                                           \
        return StaticInfo();                                                                                 \
    }                                                                                                        \
    FIELDS(MENSORA_FIELD_ACCESSOR)                                                                           \
protected:                                                                                                   \
    FIELDS(MENSORA_FIELD_MEMBER)                                                                             \
private:

// In the source file: the field table of a record class.
#define MENSORA_DEFINE_RECORD_INFO(Class, Base, FIELDS)                                                      \
    const TClassInfo& Class::StaticInfo() {                                                                  \
        using RecordClass [[maybe_unused]] = Class;                                                          \
        static const std::vector<TFieldDesc> fields{FIELDS(MENSORA_FIELD_DESC)};                             \
        static const TClassInfo info(QStringLiteral(#Class), &Base::StaticInfo(), fields);                   \
        return info;                                                                                         \
    }

// In the source file: the field table and the construction of a record that has no steps of
// its own.
#define MENSORA_DEFINE_RECORD(Class, Base, FIELDS)                                                           \
    MENSORA_DEFINE_RECORD_INFO(Class, Base, FIELDS)                                                          \
    Class::Class(const QString& pAJsonString, TJsonOptions PJsonOption) {                                    \
        Construct(pAJsonString, PJsonOption);                                                                \
    }
