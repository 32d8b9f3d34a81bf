/*
 * Maps JSON objects onto record fields through per-class field tables, and back again for
 * ToJsonString. TClassInfo puts a class's own field descriptors before its base's and indexes them
 * in a case-insensitive open-addressing hash table. DecodeObject looks up each member key with
 * Find and calls that field's decode pointer, which reaches one of the DecodeField overloads; a
 * TJsonDecodeError comes back prefixed with the class name and the key. Construct parses, decodes,
 * then runs JsonTextDecoded, logging and JsonTextLogged in that order. Scalar fields share one
 * text form, so a string, number or Boolean can fill a text, number, Boolean or enum field.
 */
#include "console/records_fields.h"

#include "support/diversos.h"

#include <QJsonDocument>
#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

namespace {

// Pretty-printing re-parses the whole text, so it is skipped when the log would drop it.
bool EngineLogWrites() {
    const TEngineLogTarget* target = EngineLogTarget();
    // True only when a target exists, its console log is active and LogConsole() is non-empty.
    return target && target->LogConsoleActive() && !target->LogConsole().isEmpty();
}

// Member keys are ASCII in practice; other letters fold through Unicode's simple case folding.
char16_t Fold(char16_t c) {
    // ASCII capitals shift by a fixed offset, so 'Q' (0x51) becomes 'q' (0x71); other ASCII passes
    // through unchanged.
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + (u'a' - u'A'));
    return c < 0x80 ? c : QChar::toCaseFolded(c);
}

// A hash that ignores letter case and reads only a few letters: collisions among one class's
// few dozen keys are rare and cost no more than one more comparison.
size_t FoldedHash(QStringView key) {
    const qsizetype size = key.size();
    // An empty key hashes to 0 without reading a letter, so text[0] is never read past the end.
    if (size == 0)
        return 0;
    const char16_t* text = key.utf16();
    // Only the length and the folded first, middle (index size/2) and last letters count, so
    // "Body" and "BODY" both hash from 4, 'b', 'd', 'y'. Keys that agree on these four also
    // collide, and Find separates them by a full comparison.
    return size_t(size) * 1000003u ^ size_t(Fold(text[0])) * 8191u ^ size_t(Fold(text[size / 2])) * 131u ^
           size_t(Fold(text[size - 1]));
}

QString TypeName(QJsonValue::Type type) {
    switch (type) {
    case QJsonValue::Null:
        return u"null"_s;
    case QJsonValue::Bool:
        return u"a Boolean"_s;
    case QJsonValue::Double:
        return u"a number"_s;
    case QJsonValue::String:
        return u"a string"_s;
    case QJsonValue::Array:
        return u"an array"_s;
    case QJsonValue::Object:
        return u"an object"_s;
    // Undefined shares the fallback, which gives messages such as "nothing where an array was
    // expected".
    case QJsonValue::Undefined:
        break;
    }
    return u"nothing"_s;
}

[[noreturn]] void Mismatch(QJsonValue::Type type, const QString& wanted) {
    // For example, "an array where a text was expected".
    throw TJsonDecodeError(TypeName(type) + u" where "_s + wanted + u" was expected"_s);
}

// A number as text: whole numbers without exponent, others in their shortest exact form.
QString NumberText(QJsonValueConstRef value) {
    const double number = value.toDouble();
    // The 9e18 bound keeps the value inside qint64, so whole numbers print as digits rather than
    // in exponent form: 1e15 gives "1000000000000000". toInteger returns the stored integer when
    // the JSON held one, and otherwise the converted double passed as its default.
    if (std::trunc(number) == number && std::fabs(number) < 9.0e18)
        return QString::number(value.toInteger(qint64(number)));
    // 0.1 gives "0.1", the shortest text that reads back as the same double.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Whether the options remove the member before it reaches its field.
bool RemovedByOptions(const TJsonMember& member, TJsonOptions options) {
    // Only strings and arrays can be removed, and only when empty with the matching option set.
    if (member.type == QJsonValue::String)
        return options.testFlag(TJsonOption::IgnoreEmptyStrings) && member.value.toString().isEmpty();
    if (member.type == QJsonValue::Array)
        return options.testFlag(TJsonOption::IgnoreEmptyArrays) && member.value.toArray().isEmpty();
    return false;
}

// The text form of a scalar member, which the text and number fields convert from. Returns
// false when the member is to be skipped (an empty string the options remove, an object).
bool ScalarText(const TJsonMember& member, TJsonOptions options, const QString& wanted, QString& text) {
    const QJsonValueConstRef value = member.value;
    switch (member.type) {
    case QJsonValue::String:
        text = value.toString();
        // With IgnoreEmptyStrings, "" leaves the field unchanged; without it, "" is assigned.
        return !(text.isEmpty() && options.testFlag(TJsonOption::IgnoreEmptyStrings));
    case QJsonValue::Double:
        // A JSON number 42 becomes "42", which an integer field then parses; 42.5 becomes "42.5",
        // which it rejects.
        text = NumberText(value);
        return true;
    case QJsonValue::Bool:
        text = value.toBool() ? u"true"_s : u"false"_s;
        return true;
    case QJsonValue::Object:
    // Objects are skipped silently whatever the options.
    case QJsonValue::Undefined:
        return false;
    case QJsonValue::Array:
        if (RemovedByOptions(member, options))
            return false;
        break;
    case QJsonValue::Null:
        // Every caller here handles Null before calling, so Null reaches Mismatch only from a new
        // caller that does not.
        break;
    }
    Mismatch(member.type, wanted);
}

[[noreturn]] void NotANumber(const QString& text) {
    throw TJsonDecodeError(u"\""_s + text + u"\" is not a valid number"_s);
}

template <class Enum, size_t N>
void DecodeEnum(Enum& field, const TJsonMember& member, TJsonOptions options,
                const std::array<QString, N>& names) {
    if (member.type == QJsonValue::Null) {
        // Null resets to the enum's zero value.
        field = Enum{};
        return;
    }
    QString text;
    if (!ScalarText(member, options, u"a name"_s, text))
        return;
    // Names match in any letter case, and index i becomes Enum(i). With TypeNumberNames,
    // "typgroup" gives 2.
    for (size_t i = 0; i < N; ++i) {
        if (names[i].compare(text, Qt::CaseInsensitive) == 0) {
            field = Enum(i);
            return;
        }
    }
    bool ok = false;
    const int ordinal = text.toInt(&ok);
    // The text may also be an ordinal, so "3", or the JSON number 3, gives Enum(3). With four
    // names, "4" or "-1" is an error.
    if (!ok || ordinal < 0 || size_t(ordinal) >= N)
        throw TJsonDecodeError(u"\""_s + text + u"\" is not a valid value"_s);
    field = Enum(ordinal);
}

const std::array<QString, LmaxCount + 1>& TypeHeaderNames() {
    // Built once on first use. There are LmaxCount + 1 entries, so every value from 0 to LmaxCount
    // has its name at its own index.
    static const auto names = [] {
        std::array<QString, LmaxCount + 1> result;
        for (int i = 0; i <= LmaxCount; ++i)
            result[i] = TypeHeaderName(TTypeHeader(i));
        return result;
    }();
    return names;
}

const std::array<QString, 4>& TypeNumberNames() {
    static const std::array<QString, 4> names{u"TypUndefined"_s, u"TypContact"_s, u"TypGroup"_s,
                                              u"TypList"_s};
    return names;
}

// ToJsonString's key: the field name without its first letter, the next one in lower case.
QString SerialisedKey(const TFieldDesc& field) {
    // For example, "FBody" has key "Body" and is written as "body"; a one-letter name gives an
    // empty key.
    QString key = field.Key().toString();
    if (!key.isEmpty())
        key[0] = key[0].toLower();
    return key;
}

} // namespace

TJsonDecodeError::TJsonDecodeError(const QString& message)
    : std::runtime_error(message.toStdString()) {}

TClassInfo::TClassInfo(QString className, const TClassInfo* base, std::span<const TFieldDesc> ownFields)
    : m_className(std::move(className)) {
    for (const TFieldDesc& field : ownFields)
        m_fields.push_back(&field);
    if (base) {
        const size_t ownCount = m_fields.size();
        for (const TFieldDesc* field : base->Fields()) {
            const auto shadows = [field](const TFieldDesc* own) {
                return own->Key().compare(field->Key(), Qt::CaseInsensitive) == 0;
            };
            // A base field is checked against the own fields only, not against base fields
            // appended earlier.
            if (std::none_of(m_fields.begin(), m_fields.begin() + ownCount, shadows))
                m_fields.push_back(field);
        }
    }
    // The size is a power of two, at least 8 and at least twice the field count, so the mask works
    // and at least half the slots stay empty for probing to stop at. For example, 5 fields need
    // 10, giving 16.
    size_t size = 8;
    while (size < m_fields.size() * 2)
        size *= 2;
    std::vector<Slot> table(size);
    for (const TFieldDesc* field : m_fields) {
        const size_t hash = FoldedHash(field->Key().toString());
        size_t i = hash & (size - 1);
        // Linear probing. The full hash is stored so that Find can skip slots without comparing
        // keys.
        while (table[i].field)
            i = (i + 1) & (size - 1);
        table[i] = {hash, field};
    }
    m_slots = std::move(table);
}

const TFieldDesc* TClassInfo::Find(QStringView key) const {
    const size_t mask = m_slots.size() - 1;
    const size_t hash = FoldedHash(key);
    // The scan ends at the first empty slot, which always exists because of the table's size.
    for (size_t i = hash & mask; m_slots[i].field; i = (i + 1) & mask) {
        if (m_slots[i].hash != hash)
            continue;
        // Keys nearly always come in their declared spelling: try the cheap comparison first.
        const QLatin1StringView fieldKey = m_slots[i].field->Key();
        if (key == fieldKey || key.compare(fieldKey, Qt::CaseInsensitive) == 0)
            return m_slots[i].field;
    }
    return nullptr;
}

QString TJsonRecord::ToJsonString() const {
    return QString::fromUtf8(QJsonDocument(EncodeObject(*this)).toJson(QJsonDocument::Compact));
}

void TJsonRecord::Construct(const QString& pAJsonString, TJsonOptions PJsonOption) {
    // A parse failure gives a null document; the record then stays as it was and nothing is
    // logged.
    const QJsonDocument document = QJsonDocument::fromJson(pAJsonString.toUtf8());
    if (document.isNull())
        return;
    try {
        if (!document.isObject())
            throw TJsonDecodeError(u"The JSON text is not an object"_s);
        // Members decoded before a failing one keep their values. An error skips both virtual
        // steps and the text log.
        DecodeObject(*this, document.object(), PJsonOption);
        JsonTextDecoded(pAJsonString);
        // The envelope is logged raw by the console itself.
        if (ClassName().compare(u"TResponseConsoleMessage"_s, Qt::CaseInsensitive) != 0 && EngineLogWrites())
            LogAdd(PrettyJSON(pAJsonString), ClassName());
        JsonTextLogged();
    } catch (const std::exception& error) {
        LogAdd(QString::fromUtf8(error.what()), u"ERROR "_s + ClassName());
    }
}

void DecodeObject(TJsonRecord& record, const QJsonObject& object, TJsonOptions options) {
    const TClassInfo& info = record.ClassInfo();
    for (auto it = object.constBegin(), end = object.constEnd(); it != end; ++it) {
        const QString key = it.key();
        // Keys with no field are ignored.
        if (const TFieldDesc* field = info.Find(key)) {
            try {
                field->decode(record, TJsonMember(it.value()), options);
            } catch (const TJsonDecodeError& error) {
                // The key keeps the member's own spelling, and nested errors gather one prefix per
                // level, e.g. "TQrCodeClass.result: TResultQRCodeClass.aQrCode: an array where a
                // text was expected". Other exception types pass through without a prefix.
                throw TJsonDecodeError(info.ClassName() + u'.' + key + u": "_s +
                                       QString::fromUtf8(error.what()));
            }
        }
    }
}

QJsonObject EncodeObject(const TJsonRecord& record) {
    QJsonObject object;
    for (const TFieldDesc* field : record.ClassInfo().Fields())
        object.insert(SerialisedKey(*field), field->encode(record));
    return object;
}

void DecodeField(QString& field, const TJsonMember& member, TJsonOptions options) {
    if (member.type == QJsonValue::Null) {
        field.clear();
        return;
    }
    QString text;
    if (ScalarText(member, options, u"a text"_s, text))
        field = std::move(text);
}

void DecodeField(qint32& field, const TJsonMember& member, TJsonOptions options) {
    if (member.type == QJsonValue::Null) {
        field = 0;
        return;
    }
    QString text;
    if (!ScalarText(member, options, u"an integer"_s, text))
        return;
    bool ok = false;
    // "12" and the JSON number 12 give 12. "1.5", "true" and "3000000000" are not valid qint32
    // texts and raise "... is not a valid number".
    const qint32 number = text.toInt(&ok);
    if (!ok)
        NotANumber(text);
    field = number;
}

void DecodeField(double& field, const TJsonMember& member, TJsonOptions options) {
    if (member.type == QJsonValue::Double) {
        field = member.value.toDouble();
        return;
    }
    if (member.type == QJsonValue::Null) {
        field = 0;
        return;
    }
    QString text;
    if (!ScalarText(member, options, u"a number"_s, text))
        return;
    bool ok = false;
    // The C locale makes "1.5" valid and "1,5" an error, whatever the user's locale.
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok)
        NotANumber(text);
    field = number;
}

void DecodeField(bool& field, const TJsonMember& member, TJsonOptions options) {
    if (member.type == QJsonValue::Bool) {
        field = member.value.toBool();
        return;
    }
    if (member.type == QJsonValue::Null) {
        field = false;
        return;
    }
    QString text;
    if (!ScalarText(member, options, u"a Boolean"_s, text))
        return;
    if (text.compare(u"true"_s, Qt::CaseInsensitive) == 0 ||
        text.compare(u"false"_s, Qt::CaseInsensitive) == 0) {
        // Of the two accepted words, only "true" has four letters, so "TRUE" gives true and
        // "False" false.
        field = text.size() == 4;
        return;
    }
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    if (!ok)
        throw TJsonDecodeError(u"\""_s + text + u"\" is not a valid Boolean"_s);
    // Any other text must be numeric: "0" and the JSON number 0 give false, "2.5" gives true, and
    // "yes" is an error.
    field = number != 0;
}

void DecodeField(QStringList& field, const TJsonMember& member, TJsonOptions options) {
    switch (member.type) {
    case QJsonValue::Array: {
        const QJsonArray array = member.value.toArray();
        if (array.isEmpty() && options.testFlag(TJsonOption::IgnoreEmptyArrays))
            return;
        // The list is built apart and assigned only at the end, so a rejected element leaves the
        // field unchanged.
        QStringList texts;
        texts.reserve(array.size());
        for (const QJsonValueConstRef element : array) {
            switch (const QJsonValue::Type type = element.type()) {
            case QJsonValue::String:
                texts.append(element.toString());
                break;
            case QJsonValue::Double:
                texts.append(NumberText(element));
                break;
            case QJsonValue::Bool:
                texts.append(element.toBool() ? u"true"_s : u"false"_s);
                break;
            default:
                RejectElement(type);
            }
        }
        field = std::move(texts);
        return;
    }
    case QJsonValue::Object:
        // An object where a list is wanted is skipped silently.
        return;
    case QJsonValue::Null:
        field.clear();
        return;
    default:
        // For example, "" is skipped under IgnoreEmptyStrings, while "x" gives "a string where an
        // array was expected".
        RejectForArray(member, options);
    }
}

void DecodeField(TTypeHeader& field, const TJsonMember& member, TJsonOptions options) {
    DecodeEnum(field, member, options, TypeHeaderNames());
}

void DecodeField(TTypeNumber& field, const TJsonMember& member, TJsonOptions options) {
    DecodeEnum(field, member, options, TypeNumberNames());
}

QJsonValue EncodeField(const QString& field) {
    return field;
}

QJsonValue EncodeField(qint32 field) {
    return field;
}

QJsonValue EncodeField(double field) {
    return field;
}

QJsonValue EncodeField(bool field) {
    return field;
}

QJsonValue EncodeField(const QStringList& field) {
    return QJsonArray::fromStringList(field);
}

QJsonValue EncodeField(TTypeHeader field) {
    // Written as its name, which DecodeEnum matches back on reading.
    return TypeHeaderNames()[field];
}

QJsonValue EncodeField(TTypeNumber field) {
    return TypeNumberNames()[field];
}

void RejectForRecord(const TJsonMember& member, TJsonOptions options) {
    // Only empty strings or arrays that the options remove escape the error.
    if (!RemovedByOptions(member, options))
        Mismatch(member.type, u"an object"_s);
}

void RejectForArray(const TJsonMember& member, TJsonOptions options) {
    if (!RemovedByOptions(member, options))
        Mismatch(member.type, u"an array"_s);
}

void RejectElement(QJsonValue::Type type) {
    throw TJsonDecodeError(TypeName(type) + u" cannot be an element of this array"_s);
}
