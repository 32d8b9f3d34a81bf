// Feeds arbitrary text to every record class: decoding, serialising back and the chat-list
// clean-up must neither crash, leak nor trip a sanitizer on any input.

#include "console/classes.h"

#include <QCoreApplication>
#include <QJsonDocument>

#include <cstddef>
#include <cstdint>

namespace {

template <class Record> void Decode(const QString& text) {
    const Record record(text);
    (void)record.ToJsonString();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

    Decode<TClassPadrao>(text);
    Decode<TClassPadraoString>(text);
    Decode<TResponseConsoleMessage>(text);
    Decode<TResponseMyNumber>(text);
    Decode<TResponseIsDelivered>(text);
    Decode<TResponseBattery>(text);
    Decode<TResponseCheckIsValidNumber>(text);
    Decode<TResponseCheckIsConnected>(text);
    Decode<TResponseGetProfilePicThumb>(text);
    Decode<TOnChangeConnect>(text);
    Decode<TResponseStatusMessage>(text);
    Decode<TReturnCheckNumber>(text);
    Decode<TReturnIncomingCall>(text);
    Decode<TGetMeClass>(text);
    Decode<TPhoneClass>(text);
    Decode<TRetornoAllGroups>(text);
    Decode<TRetornoAllGroupAdmins>(text);
    Decode<TRetornoAllContacts>(text);
    Decode<TChatList>(text);
    Decode<TChatClass>(text);
    Decode<TGroupMetadataClass>(text);
    Decode<TPresenceClass>(text);
    Decode<TChatStatesClass>(text);
    Decode<TParticipantsClass>(text);
    Decode<TContactClass>(text);
    Decode<TProfilePicThumbObjClass>(text);
    Decode<TLastReceivedKeyClass>(text);
    Decode<TMessagesClass>(text);
    Decode<TSenderClass>(text);
    Decode<TButtonsClass>(text);
    Decode<TMediaDataClass>(text);
    Decode<TMediaDataPreviewClass>(text);
    Decode<TClassAllGroupContacts>(text);
    Decode<TResultQRCodeClass>(text);
    Decode<TQrCodeClass>(text);
    (void)TClassAllGroupContacts::FromJsonString(text)->ToJsonString();
    const TQrCodeClass required(text, JsonOptionClassPadrao, TQR_Data);
    const TChatList strict(text, TJsonOptions());

    QJsonObject json =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)))
            .object();
    strict.RemoveObjectsFromJson(json);
    return 0;
}
