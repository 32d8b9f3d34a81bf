// Feeds arbitrary text to every record class: decoding, serialising back and the chat-list
// clean-up must neither crash, leak nor trip a sanitizer on any input.

#include "console/classes.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

// Most mutated inputs are no JSON object, and a record that decoded nothing serialises to the
// same text every time while that serialising costs most of an input's time: it is left to
// the inputs that decode and to the records that read the raw text themselves.
template <class Record> void Decode(const QString& text, bool serialise) {
    const Record record(text);
    if (serialise)
        (void)record.ToJsonString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    // Parsed as the records parse it: the text's UTF-8 form.
    const bool object = QJsonDocument::fromJson(text.toUtf8()).isObject();

    Decode<TClassPadrao>(text, object);
    Decode<TClassPadraoString>(text, object);
    Decode<TResponseConsoleMessage>(text, object);
    Decode<TResponseMyNumber>(text, object);
    Decode<TResponseIsDelivered>(text, object);
    Decode<TResponseBattery>(text, object);
    Decode<TResponseCheckIsValidNumber>(text, object);
    Decode<TResponseCheckIsConnected>(text, object);
    Decode<TResponseGetProfilePicThumb>(text, true);
    Decode<TOnChangeConnect>(text, object);
    Decode<TResponseStatusMessage>(text, object);
    Decode<TReturnCheckNumber>(text, object);
    Decode<TReturnIncomingCall>(text, object);
    Decode<TGetMeClass>(text, object);
    Decode<TPhoneClass>(text, object);
    Decode<TRetornoAllGroups>(text, object);
    Decode<TRetornoAllGroupAdmins>(text, object);
    Decode<TRetornoAllContacts>(text, object);
    Decode<TChatList>(text, object);
    Decode<TChatClass>(text, object);
    Decode<TGroupMetadataClass>(text, object);
    Decode<TPresenceClass>(text, object);
    Decode<TChatStatesClass>(text, object);
    Decode<TParticipantsClass>(text, object);
    Decode<TContactClass>(text, object);
    Decode<TProfilePicThumbObjClass>(text, object);
    Decode<TLastReceivedKeyClass>(text, object);
    Decode<TMessagesClass>(text, object);
    Decode<TSenderClass>(text, object);
    Decode<TButtonsClass>(text, object);
    Decode<TMediaDataClass>(text, object);
    Decode<TMediaDataPreviewClass>(text, object);
    Decode<TClassAllGroupContacts>(text, object);
    Decode<TResultQRCodeClass>(text, object);
    Decode<TQrCodeClass>(text, true);
    if (const auto contacts = TClassAllGroupContacts::FromJsonString(text); object)
        (void)contacts->ToJsonString();
    const TQrCodeClass required(text, JsonOptionClassPadrao, TQR_Data);
    const TChatList strict(text, TJsonOptions());

    QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))
            .object();
    strict.RemoveObjectsFromJson(json);
    return 0;
}
