/*
 * Declares the records for chats, their messages, contacts, senders, group data and presence, as
 * the page serialises them. Each is a TClassPadrao or a TClassPadraoList whose fields come from
 * its X-list through MENSORA_RECORD. Nesting is by owning pointers and record arrays. A chat owns
 * its key, contact, group metadata, presence and messages, and each message owns a sender, a media
 * description and a chat of its own, so the types form a cycle that the forward declaration of
 * TChatClass closes. TChatList and TRetornoAllContacts carry their chats or contacts only in the
 * inherited result array.
 */
#pragma once

#include "console/records_base.h"

// Chats, their messages and everything nested in them, as the page serialises them.
// Each X-list gives a class's fields in declaration order: type, field, property.

class TChatClass;

// Five texts and no nested records. Contacts and senders each own one of these as their profile
// picture object, beside a separate text field of similar name.
#define MENSORA_FIELDS_TProfilePicThumbObjClass(X)                                                           \
    X(QString, FEurl, Eurl)                                                                                  \
    X(QString, FId, Id)                                                                                      \
    X(QString, FImg, Img)                                                                                    \
    X(QString, FImgFull, ImgFull)                                                                            \
    X(QString, FTag, Tag)

// A leaf record. Its string constructor is one of those generated by MENSORA_DEFINE_RECORD in
// records_chat.cpp, not written by hand.
class TProfilePicThumbObjClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TProfilePicThumbObjClass)
public:
    TProfilePicThumbObjClass() = default;
    explicit TProfilePicThumbObjClass(const QString& pAJsonString,
                                      TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// Only FProfilePicThumbObj is a nested record. Fmsgs is kept as text, and FLabels holds plain
// strings, not records. FProfilePicThumb and FProfilePicThumbObj are two distinct fields: one a
// text, the other an owned object.
#define MENSORA_FIELDS_TContactClass(X)                                                                      \
    X(QString, FId, Id)                                                                                      \
    X(QString, FName, Name)                                                                                  \
    X(QString, Fpushname, pushname)                                                                          \
    X(QString, FType, Type)                                                                                  \
    X(QString, FverifiedName, verifiedName)                                                                  \
    X(QString, Fmsgs, Msgs)                                                                                  \
    X(bool, FstatusMute, statusMute)                                                                         \
    X(QString, FsectionHeader, sectionHeader)                                                                \
    X(QStringList, FLabels, Labels)                                                                          \
    X(QString, FFormattedName, FormattedName)                                                                \
    X(bool, FIsMe, IsMe)                                                                                     \
    X(bool, FIsMyContact, IsMyContact)                                                                       \
    X(bool, FIsPSA, IsPSA)                                                                                   \
    X(bool, FIsUser, IsUser)                                                                                 \
    X(bool, FIsWAContact, IsWAContact)                                                                       \
    X(QString, FProfilePicThumb, ProfilePicThumb)                                                            \
    X(std::unique_ptr<TProfilePicThumbObjClass>, FProfilePicThumbObj, ProfilePicThumbObj)

class TContactClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TContactClass)
public:
    // Leaves FProfilePicThumbObj null, while the string constructor creates it first. A contact
    // built this way needs a null check before its picture object is used.
    TContactClass() = default;
    // Starts with an empty profilePicThumbObj.
    explicit TContactClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// Close to the contact fields, but in a different order and with FIsBusiness, FIsEnterprise and
// FFromMe added. Since this order is the declaration order, the owned picture object sits between
// FLabels and FProfilePicThumb.
#define MENSORA_FIELDS_TSenderClass(X)                                                                       \
    X(QString, FFormattedName, FormattedName)                                                                \
    X(QString, FId, Id)                                                                                      \
    X(bool, FIsBusiness, IsBusiness)                                                                         \
    X(bool, FIsEnterprise, IsEnterprise)                                                                     \
    X(bool, FFromMe, FromMe)                                                                                 \
    X(bool, FIsMyContact, IsMyContact)                                                                       \
    X(bool, FIsPSA, IsPSA)                                                                                   \
    X(bool, FIsUser, IsUser)                                                                                 \
    X(bool, FIsWAContact, IsWAContact)                                                                       \
    X(QStringList, FLabels, Labels)                                                                          \
    X(std::unique_ptr<TProfilePicThumbObjClass>, FProfilePicThumbObj, ProfilePicThumbObj)                    \
    X(QString, FProfilePicThumb, ProfilePicThumb)                                                            \
    X(QString, FPushname, Pushname)                                                                          \
    X(bool, FStatusMute, StatusMute)                                                                         \
    X(QString, FType, Type)                                                                                  \
    X(QString, FName, Name)                                                                                  \
    X(QString, FverifiedName, verifiedName)

class TSenderClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TSenderClass)
public:
    // As with a contact, this leaves FProfilePicThumbObj null; only the string constructor creates
    // it.
    TSenderClass() = default;
    // Starts with an empty profilePicThumbObj.
    explicit TSenderClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// Four flat fields. TChatClass's string constructor creates an empty one before decoding, so
// FLastReceivedKey exists once that constructor starts Construct.
#define MENSORA_FIELDS_TLastReceivedKeyClass(X)                                                              \
    X(QString, F_serialized, _serialized)                                                                    \
    X(bool, FFromMe, FromMe)                                                                                 \
    X(QString, FId, Id)                                                                                      \
    X(QString, FRemote, Remote)

class TLastReceivedKeyClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TLastReceivedKeyClass)
public:
    TLastReceivedKeyClass() = default;
    explicit TLastReceivedKeyClass(const QString& pAJsonString,
                                   TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TButtonsClass(X)                                                                      \
    X(QString, FID, ID)                                                                                      \
    X(QString, FDisplayText, DisplayText)                                                                    \
    X(QString, FSubtype, Subtype)                                                                            \
    X(QString, FSelectionId, SelectionId)

// Held only through TMessagesClass::FButtons, so each button lives as long as its message's array.
class TButtonsClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TButtonsClass)
public:
    TButtonsClass() = default;
    explicit TButtonsClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// The only numeric field is the 32-bit F_retainCount. F_b64 and Fbody stay as text, so no content
// in them is decoded here.
#define MENSORA_FIELDS_TMediaDataPreviewClass(X)                                                             \
    X(qint32, F_retainCount, _retainCount)                                                                   \
    X(bool, F_inAutoreleasePool, _inAutoreleasePool)                                                         \
    X(bool, Freleased, released)                                                                             \
    X(QString, Fbody, body)                                                                                  \
    X(QString, F_b64, _b64)

// Owned by a media description as its Fpreview; the media string constructor creates an empty one.
class TMediaDataPreviewClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TMediaDataPreviewClass)
public:
    TMediaDataPreviewClass() = default;
    explicit TMediaDataPreviewClass(const QString& pAJsonString,
                                    TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// Sizes, ratios and durations are doubles, and the full dimensions are 32-bit integers. Fpreview
// is the single nested record. RemoveObjectsFromJson removes "mediaData" from each message of a
// chat list, so messages in that JSON carry no media description.
#define MENSORA_FIELDS_TMediaDataClass(X)                                                                    \
    X(QString, Ftype, type)                                                                                  \
    X(QString, FmediaStage, mediaStage)                                                                      \
    X(double, Fsize, size)                                                                                   \
    X(QString, Ffilehash, filehash)                                                                          \
    X(QString, Fmimetype, mimetype)                                                                          \
    X(QString, FmediaBlob, mediaBlob)                                                                        \
    X(qint32, FfullHeight, fullHeight)                                                                       \
    X(qint32, FfullWidth, fullWidth)                                                                         \
    X(double, FaspectRatio, aspectRatio)                                                                     \
    X(double, FanimationDuration, animationDuration)                                                         \
    X(bool, FanimatedAsNewMsg, animatedAsNewMsg)                                                             \
    X(bool, F_swStreamingSupported, _swStreamingSupported)                                                   \
    X(bool, F_listeningToSwSupport, _listeningToSwSupport)                                                   \
    X(std::unique_ptr<TMediaDataPreviewClass>, Fpreview, preview)

class TMediaDataClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TMediaDataClass)
public:
    // Leaves Fpreview null.
    TMediaDataClass() = default;
    // Only creates an empty preview: a media description is never decoded from its own text,
    // it arrives inside a message.
    explicit TMediaDataClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// Numeric values such as FT, FAck, FSize and FTimestamp are doubles. FButtons owns its button
// records, and FSender, FChat and FMediaData are owned nested records. FChat makes a message own a
// whole chat, whose messages are again TMessagesClass. RemoveObjectsFromJson drops "chat" from
// each message of a chat list, so in that JSON a message carries no nested chat.
#define MENSORA_FIELDS_TMessagesClass(X)                                                                     \
    X(QString, FId, Id)                                                                                      \
    X(QString, FBody, Body)                                                                                  \
    X(QString, FType, Type)                                                                                  \
    X(double, FT, T)                                                                                         \
    X(QString, FNotifyName, NotifyName)                                                                      \
    X(QString, FFrom, From)                                                                                  \
    X(bool, FFromMe, FromMe)                                                                                 \
    X(QString, FTo, To)                                                                                      \
    X(QString, FSelf, Self)                                                                                  \
    X(double, FAck, Ack)                                                                                     \
    X(bool, FInvis, Invis)                                                                                   \
    X(bool, FIsNewMsg, IsNewMsg)                                                                             \
    X(bool, FStar, Star)                                                                                     \
    X(bool, FRecvFresh, RecvFresh)                                                                           \
    X(double, FLat, Lat)                                                                                     \
    X(double, FLng, Lng)                                                                                     \
    X(QString, FSubType, SubType)                                                                            \
    X(QString, FCaption, Caption)                                                                            \
    X(QString, FdeprecatedMms3Url, deprecatedMms3Url)                                                        \
    X(QString, FdirectPath, directPath)                                                                      \
    X(QString, Fmimetype, mimetype)                                                                          \
    X(QString, Ffilehash, filehash)                                                                          \
    X(QString, Fuploadhash, uploadhash)                                                                      \
    X(double, FSize, Size)                                                                                   \
    X(QString, Ffilename, filename)                                                                          \
    X(QString, FmediaKey, mediaKey)                                                                          \
    X(double, FmediaKeyTimestamp, mediaKeyTimestamp)                                                         \
    X(double, FpageCount, pageCount)                                                                         \
    X(bool, FBroadcast, Broadcast)                                                                           \
    X(QStringList, FMentionedJidList, MentionedJidList)                                                      \
    X(TRecordArray<TButtonsClass>, FButtons, Buttons)                                                        \
    X(bool, FIsForwarded, IsForwarded)                                                                       \
    X(QStringList, FLabels, Labels)                                                                          \
    X(std::unique_ptr<TSenderClass>, FSender, Sender)                                                        \
    X(double, FTimestamp, Timestamp)                                                                         \
    X(QString, FContent, Content)                                                                            \
    X(bool, FIsGroupMsg, IsGroupMsg)                                                                         \
    X(bool, FIsMMS, IsMMS)                                                                                   \
    X(bool, FIsMedia, IsMedia)                                                                               \
    X(bool, FIsNotification, IsNotification)                                                                 \
    X(bool, FIsPSA, IsPSA)                                                                                   \
    X(std::unique_ptr<TChatClass>, FChat, Chat)                                                              \
    X(QString, FChatId, ChatId)                                                                              \
    X(QString, FquotedMsgObj, quotedMsgObj)                                                                  \
    X(std::unique_ptr<TMediaDataClass>, FMediaData, MediaData)                                               \
    X(QString, FprofilePicThumb, profilePicThumb)

// Derives only from TClassPadrao, so unlike a chat it has no result array; its buttons are kept in
// FButtons.
class TMessagesClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TMessagesClass)
public:
    // Leaves FSender, FChat and FMediaData null; only the string constructor creates them.
    TMessagesClass();
    // Starts with an empty sender, chat and mediaData.
    explicit TMessagesClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
    ~TMessagesClass() override;
};

// Three flat fields per participant. Group metadata keeps these in two owned arrays besides its
// inherited result.
#define MENSORA_FIELDS_TParticipantsClass(X)                                                                 \
    X(QString, FId, Id)                                                                                      \
    X(bool, FIsAdmin, IsAdmin)                                                                               \
    X(bool, FIsSuperAdmin, IsSuperAdmin)

// Its instances live in a group metadata's arrays and are released when that record goes.
class TParticipantsClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TParticipantsClass)
public:
    TParticipantsClass() = default;
    explicit TParticipantsClass(const QString& pAJsonString,
                                TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// FParticipants and FPendingParticipants are record arrays of their own, each owning its elements,
// and are separate from the inherited FResult.
#define MENSORA_FIELDS_TGroupMetadataClass(X)                                                                \
    X(double, FCreation, Creation)                                                                           \
    X(QString, FDesc, Desc)                                                                                  \
    X(QString, FDescId, DescId)                                                                              \
    X(QString, FDescOwner, DescOwner)                                                                        \
    X(double, FDescTime, DescTime)                                                                           \
    X(QString, FId, Id)                                                                                      \
    X(QString, FOwner, Owner)                                                                                \
    X(TRecordArray<TParticipantsClass>, FParticipants, Participants)                                         \
    X(TRecordArray<TParticipantsClass>, FPendingParticipants, PendingParticipants)                           \
    X(bool, FRestrict, Restrict)

// As a TClassPadraoList, its destructor also releases whatever FResult holds, last element first,
// on top of the arrays named in its field list.
class TGroupMetadataClass : public TClassPadraoList<TParticipantsClass> {
    MENSORA_RECORD(MENSORA_FIELDS_TGroupMetadataClass)
public:
    TGroupMetadataClass() = default;
    explicit TGroupMetadataClass(const QString& pAJsonString,
                                 TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// A single text field. A presence keeps these in FChatstates.
#define MENSORA_FIELDS_TChatStatesClass(X) X(QString, FTeste, Teste)

class TChatStatesClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TChatStatesClass)
public:
    TChatStatesClass() = default;
    explicit TChatStatesClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// FChatstates is an owned array of TChatStatesClass records; FId is text.
#define MENSORA_FIELDS_TPresenceClass(X)                                                                     \
    X(TRecordArray<TChatStatesClass>, FChatstates, Chatstates)                                               \
    X(QString, FId, Id)

// Inherits a result array of chat states. After the string constructor the list's own FResult is
// empty, so a reference taken from result() is valid only while this presence and its FChatstates
// live.
class TPresenceClass : public TClassPadraoList<TChatStatesClass> {
    MENSORA_RECORD(MENSORA_FIELDS_TPresenceClass)
public:
    // Here result() still shows the inherited FResult, since only the string constructor calls
    // ShareResult.
    TPresenceClass() = default;
    // Afterwards `result` is the `chatstates` array itself.
    explicit TPresenceClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// FKindTypeNumber is listed as a field, but TChatClass's string constructor sets it from FKind
// after decoding, so any value decoding left in it is replaced. FMessages is a record array
// separate from the inherited FResult. FPresence is the only owned nested record that the
// constructor does not create.
#define MENSORA_FIELDS_TChatClass(X)                                                                         \
    X(QString, FId, Id)                                                                                      \
    X(bool, FPendingMsgs, PendingMsgs)                                                                       \
    X(std::unique_ptr<TLastReceivedKeyClass>, FLastReceivedKey, LastReceivedKey)                             \
    X(double, FT, T)                                                                                         \
    X(double, FUnreadCount, UnreadCount)                                                                     \
    X(bool, FArchive, Archive)                                                                               \
    X(bool, FIsReadOnly, IsReadOnly)                                                                         \
    X(double, FModifyTag, ModifyTag)                                                                         \
    X(double, FMuteExpiration, MuteExpiration)                                                               \
    X(bool, FNotSpam, NotSpam)                                                                               \
    X(double, FPin, Pin)                                                                                     \
    X(QString, Fmsgs, msgs)                                                                                  \
    X(QString, FKind, Kind)                                                                                  \
    X(TTypeNumber, FKindTypeNumber, KindTypeNumber)                                                          \
    X(bool, FIsGroup, IsGroup)                                                                               \
    X(std::unique_ptr<TContactClass>, FContact, Contact)                                                     \
    X(std::unique_ptr<TGroupMetadataClass>, FGroupMetadata, GroupMetadata)                                   \
    X(std::unique_ptr<TPresenceClass>, FPresence, Presence)                                                  \
    X(TRecordArray<TMessagesClass>, FMessages, Messages)                                                     \
    X(bool, FIsAnnounceGrpRestrict, IsAnnounceGrpRestrict)

// Inherits a result array of messages beside its own FMessages array, and each array owns its
// elements.
class TChatClass : public TClassPadraoList<TMessagesClass> {
    MENSORA_RECORD(MENSORA_FIELDS_TChatClass)
public:
    // Leaves the nested pointers null and does not derive FKindTypeNumber from FKind.
    TChatClass() = default;
    // Starts with an empty lastReceivedKey, contact and groupMetadata; afterwards
    // KindTypeNumber tells the kind: chat, group or (anything else) list.
    explicit TChatClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// Has no fields of its own: the chats are the inherited result array, whose elements the
// TClassPadraoList destructor releases. RemoveObjectsFromJson works on this shape, a "result"
// array of chats that each hold a "messages" array.
class TChatList : public TClassPadraoList<TChatClass> {
    MENSORA_RECORD(MENSORA_NO_FIELDS)
public:
    TChatList() = default;
    explicit TChatList(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// Same form as TChatList, with contacts as the elements of result. Each contact owns one profile
// picture object.
class TRetornoAllContacts : public TClassPadraoList<TContactClass> {
    MENSORA_RECORD(MENSORA_NO_FIELDS)
public:
    TRetornoAllContacts() = default;
    explicit TRetornoAllContacts(const QString& pAJsonString,
                                 TJsonOptions PJsonOption = JsonOptionClassPadrao);
};
