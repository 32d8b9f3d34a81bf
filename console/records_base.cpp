/*
 * Thins parsed chat-list JSON in place and defines TClassPadrao's class description, string
 * constructor and logging hook. StripElements walks an array, StripChat and StripMessage drop
 * keys, and RemoveObjectsFromJson applies them to "result", then logs and swallows any
 * std::exception they throw.
 */
#include "console/records_base.h"

#include "support/diversos.h"

#include <QScopeGuard>

using namespace Qt::StringLiterals;

namespace {

// Applies strip to every element of parent[key], which must all be objects. What was done
// stays done when an element is not an object.
void StripElements(QJsonObject& parent, QLatin1StringView key,
                   const std::function<void(QJsonObject&)>& strip) {
    QJsonArray array = parent.value(key).toArray();
    // Fires on every exit, a throw included, so parent gets the array back. Callers check isArray
    // first; otherwise a missing key would be inserted as an empty array.
    const auto writeArray = qScopeGuard([&] { parent.insert(key, array); });
    for (qsizetype i = 0; i < array.size(); ++i) {
        if (!array.at(i).isObject())
            throw TJsonDecodeError(u"An element of \""_s + key + u"\" is not an object"_s);
        QJsonObject element = array.at(i).toObject();
        // Writes the element back even when strip throws midway, and does so before the array
        // guard runs.
        const auto writeElement = qScopeGuard([&] { array[i] = element; });
        strip(element);
    }
}

void StripMessage(QJsonObject& message) {
    message.remove("mediaData"_L1);
    message.remove("chat"_L1);
}

void StripChat(QJsonObject& chat) {
    chat.remove("tcToken"_L1);
    if (chat.value("messages"_L1).isArray())
        StripElements(chat, "messages"_L1, StripMessage);
}

} // namespace

const TClassInfo& TClassPadrao::StaticInfo() {
    using RecordClass = TClassPadrao;
    static const std::vector<TFieldDesc> fields{MENSORA_FIELDS_TClassPadrao(MENSORA_FIELD_DESC)};
    static const TClassInfo info(u"TClassPadrao"_s, nullptr, fields);
    return info;
}

TClassPadrao::TClassPadrao(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(pAJsonString, PJsonOption);
}

void TClassPadrao::JsonTextLogged() {
    // The header type is derived from the decoded name.
    FTypeHeader = StrToTypeHeader(FName);
}

void TClassPadrao::RemoveObjectsFromJson(QJsonObject& json) const {
    if (!json.value("result"_L1).isArray())
        return;
    try {
        StripElements(json, "result"_L1, StripChat);
    } catch (const std::exception& error) {
        LogAdd(QString::fromUtf8(error.what()), u"ERROR "_s + ClassName());
    }
}

MENSORA_DEFINE_RECORD(TClassPadraoString, TClassPadrao, MENSORA_FIELDS_TClassPadraoString)
