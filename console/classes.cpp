/*
 * Defines the console answer records declared in console/classes.h. Most come from the
 * MENSORA_DEFINE_RECORD macros plus a constructor that hands the text to Construct. Some answers
 * are reshaped first: ResultObjectText pulls the result object out of a whole console line, and
 * TResponseMyNumber trims its result at "@". The group lists cut their identifiers out of the JSON
 * text by plain replacement, through NumbersFromText and Lines. A few constructors ignore the
 * given options or skip Construct and read the text themselves.
 */
#include "console/classes.h"

#include <QJsonDocument>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// A list of texts set from one text: one entry per line, no entry after a final line break.
QStringList Lines(const QString& text) {
    // Built once. "\r\n" is tried before a lone "\r", so "a\r\nb" splits into two entries, not
    // three.
    static const QRegularExpression lineBreak(u"\r\n|\r|\n"_s);
    QStringList lines = text.split(lineBreak);
    // "a\n\n" gives ["a", ""], and an empty text gives an empty list.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

// The identifiers of a "{"result":[...]}" text, cut out by plain text replacement; the
// replacements after the first three differ between groups and administrators.
QStringList NumbersFromText(const QString& jsonText, std::initializer_list<QStringView> removals) {
    QString text = Lines(jsonText).join(u"\r\n"_s);
    // Example: {"result":["a","b"]} becomes {"result":["a\r\n"b"]}. It then loses its quotes and
    // "{result:[", leaving "a\r\nb]}". Removing "]}" then yields ["a", "b"]. The split needs the
    // compact form, with no space after the comma.
    text.replace(u"\","_s, u"\r\n"_s);
    text.remove(u'"');
    text.remove(u"{result:["_s);
    for (const QStringView removal : removals)
        text.remove(removal.toString());
    return Lines(text);
}

// The object of an answer line: the envelope's "result" when it is one, else the object its
// text holds; a {"result":{...}} wrapper is taken off once. Anything else gives "{}".
QString ResultObjectText(const QString& line) {
    // Text that is not JSON yields an empty object here, and so ends as "{}".
    QJsonValue result = QJsonDocument::fromJson(line.toUtf8()).object().value("result"_L1);
    // A result held as text is parsed again, so {"result":"{\"result\":{...}}"} reaches the inner
    // object through this step and the unwrap below.
    if (result.isString())
        result = QJsonDocument::fromJson(result.toString().toUtf8()).object();
    QJsonObject object = result.toObject();
    if (const QJsonValue inner = object.value("result"_L1); inner.isObject())
        object = inner.toObject();
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

} // namespace

MENSORA_DEFINE_RECORD(TResponseIsDelivered, TClassPadraoString, MENSORA_NO_FIELDS)
MENSORA_DEFINE_RECORD(TResponseBattery, TClassPadrao, MENSORA_FIELDS_TResponseBattery)
MENSORA_DEFINE_RECORD(TResponseCheckIsValidNumber, TClassPadrao, MENSORA_FIELDS_TResponseCheckIsValidNumber)
MENSORA_DEFINE_RECORD(TResponseCheckIsConnected, TClassPadrao, MENSORA_FIELDS_TResponseCheckIsConnected)
MENSORA_DEFINE_RECORD(TOnChangeConnect, TClassPadrao, MENSORA_FIELDS_TOnChangeConnect)
MENSORA_DEFINE_RECORD(TResponseStatusMessage, TClassPadrao, MENSORA_FIELDS_TResponseStatusMessage)
MENSORA_DEFINE_RECORD(TReturnCheckNumber, TClassPadrao, MENSORA_FIELDS_TReturnCheckNumber)
MENSORA_DEFINE_RECORD(TPhoneClass, TClassPadrao, MENSORA_FIELDS_TPhoneClass)

MENSORA_DEFINE_RECORD_INFO(TResponseConsoleMessage, TClassPadraoString,
                           MENSORA_FIELDS_TResponseConsoleMessage)

TResponseConsoleMessage::TResponseConsoleMessage(const QString& pAJsonString, TJsonOptions /*PJsonOption*/) {
    // The base construction parses the UTF-8 form of the text, so its "not JSON" stop is the
    // validity check of the envelope.
    Construct(pAJsonString, JsonOptionClassPadrao);
}

MENSORA_DEFINE_RECORD_INFO(TResponseMyNumber, TClassPadraoString, MENSORA_NO_FIELDS)

TResponseMyNumber::TResponseMyNumber(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(pAJsonString, PJsonOption);
    const qsizetype at = FResult.indexOf(u'@');
    FResult = at < 0 ? QString() : FResult.left(at);
}

MENSORA_DEFINE_RECORD_INFO(TResponseGetProfilePicThumb, TClassPadrao,
                           MENSORA_FIELDS_TResponseGetProfilePicThumb)

TResponseGetProfilePicThumb::TResponseGetProfilePicThumb(const QString& pAJsonString,
                                                         TJsonOptions /*PJsonOption*/) {
    constexpr qsizetype head = 33;
    constexpr qsizetype tail = 2;
    // Texts of 35 characters or fewer leave Base64 empty; a 40-character text gives the 5
    // characters starting at index 33.
    if (pAJsonString.size() > head + tail)
        fBase64 = pAJsonString.sliced(head, pAJsonString.size() - head - tail);
}

MENSORA_DEFINE_RECORD_INFO(TReturnIncomingCall, TClassPadrao, MENSORA_FIELDS_TReturnIncomingCall)

TReturnIncomingCall::TReturnIncomingCall(const QString& pAJsonString, TJsonOptions /*PJsonOption*/) {
    // Only the caller is read; a text without "result" gives an empty contact.
    FContact = QJsonDocument::fromJson(pAJsonString.toUtf8()).object().value("result"_L1).toString();
}

MENSORA_DEFINE_RECORD_INFO(TResponseSendConfirmation, TClassPadrao, MENSORA_FIELDS_TResponseSendConfirmation)

TResponseSendConfirmation::TResponseSendConfirmation(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(ResultObjectText(pAJsonString), PJsonOption);
}

MENSORA_DEFINE_RECORD_INFO(TResponseSentMessageCheck, TClassPadrao, MENSORA_FIELDS_TResponseSentMessageCheck)

TResponseSentMessageCheck::TResponseSentMessageCheck(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(ResultObjectText(pAJsonString), PJsonOption);
}

MENSORA_DEFINE_RECORD_INFO(TResponseScriptError, TClassPadrao, MENSORA_FIELDS_TResponseScriptError)

TResponseScriptError::TResponseScriptError(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(ResultObjectText(pAJsonString), PJsonOption);
}

MENSORA_DEFINE_RECORD_INFO(TGetMeClass, TClassPadrao, MENSORA_FIELDS_TGetMeClass)

TGetMeClass::TGetMeClass(const QString& pAJsonString, TJsonOptions /*PJsonOption*/)
    : Fphone(std::make_unique<TPhoneClass>(QString()))
    , Fstatus(std::make_unique<TResponseStatusMessage>(QString())) {
    // Fphone and Fstatus already hold records built from empty text; the given options are
    // ignored.
    Construct(pAJsonString, JsonOptionClassPadrao);
}

MENSORA_DEFINE_RECORD_INFO(TRetornoAllGroups, TClassPadrao, MENSORA_FIELDS_TRetornoAllGroups)

TRetornoAllGroups::TRetornoAllGroups(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(pAJsonString, PJsonOption);
    // Groups drop "]}" as one piece. The admins below drop every bracket and brace separately,
    // which is what flattens nested arrays.
    FNumbers = NumbersFromText(FJsonString, {u"]}"});
}

MENSORA_DEFINE_RECORD_INFO(TRetornoAllGroupAdmins, TClassPadrao, MENSORA_FIELDS_TRetornoAllGroupAdmins)

TRetornoAllGroupAdmins::TRetornoAllGroupAdmins(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(pAJsonString, PJsonOption);
    FNumbers = NumbersFromText(FJsonString, {u"[", u"]", u"}"});
}

const TClassInfo& TClassAllGroupContacts::StaticInfo() {
    using RecordClass = TClassAllGroupContacts;
    // Function-local statics: the field list and info are built once, on the first call.
    static const std::vector<TFieldDesc> fields{MENSORA_FIELDS_TClassAllGroupContacts(MENSORA_FIELD_DESC)};
    static const TClassInfo info(u"TClassAllGroupContacts"_s, nullptr, fields);
    return info;
}

TClassAllGroupContacts::TClassAllGroupContacts(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(pAJsonString, PJsonOption);
}

std::unique_ptr<TClassAllGroupContacts> TClassAllGroupContacts::FromJsonString(const QString& AJsonString) {
    // Only the two date options, not JsonOptionClassPadrao.
    return std::make_unique<TClassAllGroupContacts>(AJsonString, TJsonOptions(TJsonOption::DateIsUtc) |
                                                                     TJsonOption::DateFormatIso8601);
}
