/*
 * Defines the chat records. Most come from MENSORA_DEFINE_RECORD; the rest use
 * MENSORA_DEFINE_RECORD_INFO plus a constructor written here. Those constructors create empty
 * nested records in their member initializers, and most then call Construct to decode the text.
 * The presence and chat constructors do more work after decoding.
 */
#include "console/records_chat.h"

using namespace Qt::StringLiterals;

MENSORA_DEFINE_RECORD(TProfilePicThumbObjClass, TClassPadrao, MENSORA_FIELDS_TProfilePicThumbObjClass)
MENSORA_DEFINE_RECORD(TLastReceivedKeyClass, TClassPadrao, MENSORA_FIELDS_TLastReceivedKeyClass)
MENSORA_DEFINE_RECORD(TButtonsClass, TClassPadrao, MENSORA_FIELDS_TButtonsClass)
MENSORA_DEFINE_RECORD(TMediaDataPreviewClass, TClassPadrao, MENSORA_FIELDS_TMediaDataPreviewClass)
MENSORA_DEFINE_RECORD(TParticipantsClass, TClassPadrao, MENSORA_FIELDS_TParticipantsClass)
MENSORA_DEFINE_RECORD(TGroupMetadataClass, TClassPadraoList<TParticipantsClass>,
                      MENSORA_FIELDS_TGroupMetadataClass)
MENSORA_DEFINE_RECORD(TChatStatesClass, TClassPadrao, MENSORA_FIELDS_TChatStatesClass)
MENSORA_DEFINE_RECORD(TChatList, TClassPadraoList<TChatClass>, MENSORA_NO_FIELDS)
MENSORA_DEFINE_RECORD(TRetornoAllContacts, TClassPadraoList<TContactClass>, MENSORA_NO_FIELDS)

MENSORA_DEFINE_RECORD_INFO(TContactClass, TClassPadrao, MENSORA_FIELDS_TContactClass)

TContactClass::TContactClass(const QString& pAJsonString, TJsonOptions PJsonOption)
    : FProfilePicThumbObj(std::make_unique<TProfilePicThumbObjClass>(QString())) {
    // Runs after the member initializer, so FProfilePicThumbObj already exists when decoding
    // starts.
    Construct(pAJsonString, PJsonOption);
}

MENSORA_DEFINE_RECORD_INFO(TSenderClass, TClassPadrao, MENSORA_FIELDS_TSenderClass)

TSenderClass::TSenderClass(const QString& pAJsonString, TJsonOptions PJsonOption)
    : FProfilePicThumbObj(std::make_unique<TProfilePicThumbObjClass>(QString())) {
    Construct(pAJsonString, PJsonOption);
}

MENSORA_DEFINE_RECORD_INFO(TMediaDataClass, TClassPadrao, MENSORA_FIELDS_TMediaDataClass)

TMediaDataClass::TMediaDataClass(const QString& /*pAJsonString*/, TJsonOptions /*PJsonOption*/)
    : Fpreview(std::make_unique<TMediaDataPreviewClass>(QString())) {}

MENSORA_DEFINE_RECORD_INFO(TMessagesClass, TClassPadrao, MENSORA_FIELDS_TMessagesClass)

// Out of line: a message owns a chat, which is only complete here.
TMessagesClass::TMessagesClass() = default;
TMessagesClass::~TMessagesClass() = default;

TMessagesClass::TMessagesClass(const QString& pAJsonString, TJsonOptions PJsonOption)
    : FSender(std::make_unique<TSenderClass>(QString()))
    , FChat(std::make_unique<TChatClass>(QString()))
    , FMediaData(std::make_unique<TMediaDataClass>(QString())) {
    // All three nested records exist before Construct runs. FChat's empty chat in turn creates its
    // own empty key, contact and group metadata.
    Construct(pAJsonString, PJsonOption);
}

MENSORA_DEFINE_RECORD_INFO(TPresenceClass, TClassPadraoList<TChatStatesClass>, MENSORA_FIELDS_TPresenceClass)

TPresenceClass::TPresenceClass(const QString& pAJsonString, TJsonOptions PJsonOption) {
    Construct(pAJsonString, PJsonOption);
    // Comes after Construct, so the clear inside ShareResult also releases anything decoding put
    // in FResult. From here on result() is FChatstates.
    ShareResult(FChatstates);
}

MENSORA_DEFINE_RECORD_INFO(TChatClass, TClassPadraoList<TMessagesClass>, MENSORA_FIELDS_TChatClass)

TChatClass::TChatClass(const QString& pAJsonString, TJsonOptions PJsonOption)
    : FLastReceivedKey(std::make_unique<TLastReceivedKeyClass>(QString()))
    , FContact(std::make_unique<TContactClass>(QString()))
    , FGroupMetadata(std::make_unique<TGroupMetadataClass>(QString())) {
    // Holds only while Construct runs; the chain below always replaces it.
    FKindTypeNumber = TypUndefined;
    Construct(pAJsonString, PJsonOption);
    // The comparison ignores case: "Chat" gives TypContact, "GROUP" gives TypGroup, and any other
    // text, such as "broadcast", gives TypList.
    if (FKind.compare(u"chat"_s, Qt::CaseInsensitive) == 0)
        FKindTypeNumber = TypContact;
    else if (FKind.compare(u"group"_s, Qt::CaseInsensitive) == 0)
        FKindTypeNumber = TypGroup;
    else
        FKindTypeNumber = TypList;
}
