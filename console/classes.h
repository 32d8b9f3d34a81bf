#pragma once

#include "console/records_base.h"
#include "console/records_chat.h"
#include "console/records_qrcode.h"

#include <functional>

// The records every console answer decodes into, and the notification callback that hands
// them on. Including this header gives all of them.

// The notification callback of the console, the engine and the settings: a header, a text and
// a record or none (any record: the group contacts are no TClassPadrao). The record belongs to
// the caller and lives only for the call.
using TNotificationCenter =
    std::function<void(TTypeHeader PTypeHeader, const QString& PValue, TJsonRecord* PReturnClass)>;

// The envelope of every console message: {"name": ..., "result": ...}. Result is empty when
// the payload is not a text.
#define MENSORA_FIELDS_TResponseConsoleMessage(X) X(QString, FResult, Result)

class TResponseConsoleMessage : public TClassPadraoString {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseConsoleMessage)
public:
    TResponseConsoleMessage() = default;
    // Decoded only from valid JSON, always with the default options; the envelope is not logged
    // here (the console logs the raw line).
    explicit TResponseConsoleMessage(const QString& pAJsonString,
                                     TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// The account's own number: Result is the part before the "@" (empty without one).
class TResponseMyNumber : public TClassPadraoString {
    MENSORA_RECORD(MENSORA_NO_FIELDS)
public:
    TResponseMyNumber() = default;
    explicit TResponseMyNumber(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

class TResponseIsDelivered : public TClassPadraoString {
    MENSORA_RECORD(MENSORA_NO_FIELDS)
public:
    TResponseIsDelivered() = default;
    explicit TResponseIsDelivered(const QString& pAJsonString,
                                  TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TResponseBattery(X) X(QString, FResult, Result)

class TResponseBattery : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseBattery)
public:
    TResponseBattery() = default;
    explicit TResponseBattery(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TResponseCheckIsValidNumber(X)                                                        \
    X(bool, FResult, Result)                                                                                 \
    X(QString, fNumber, Number)

class TResponseCheckIsValidNumber : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseCheckIsValidNumber)
public:
    TResponseCheckIsValidNumber() = default;
    explicit TResponseCheckIsValidNumber(const QString& pAJsonString,
                                         TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TResponseCheckIsConnected(X) X(bool, FResult, Result)

class TResponseCheckIsConnected : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseCheckIsConnected)
public:
    TResponseCheckIsConnected() = default;
    explicit TResponseCheckIsConnected(const QString& pAJsonString,
                                       TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TOnChangeConnect(X) X(bool, FResult, Result)

class TOnChangeConnect : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TOnChangeConnect)
public:
    TOnChangeConnect() = default;
    explicit TOnChangeConnect(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TResponseGetProfilePicThumb(X) X(QString, fBase64, Base64)

// Not decoded: Base64 is the text without its 33-character head and 2-character tail.
class TResponseGetProfilePicThumb : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseGetProfilePicThumb)
public:
    TResponseGetProfilePicThumb() = default;
    explicit TResponseGetProfilePicThumb(const QString& pAJsonString,
                                         TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TResponseStatusMessage(X)                                                             \
    X(QString, Fid, id)                                                                                      \
    X(QString, FStatus, Status)

class TResponseStatusMessage : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseStatusMessage)
public:
    TResponseStatusMessage() = default;
    explicit TResponseStatusMessage(const QString& pAJsonString,
                                    TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TReturnCheckNumber(X)                                                                 \
    X(QString, Fid, id)                                                                                      \
    X(bool, Fvalid, valid)

class TReturnCheckNumber : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TReturnCheckNumber)
public:
    TReturnCheckNumber() = default;
    explicit TReturnCheckNumber(const QString& pAJsonString,
                                TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

// The answers to a send and to a sent-message check carry their fields in an object, either
// as the envelope's "result" itself or as a text holding {"result":{...}} like the other
// answers; both shapes decode the same.
#define MENSORA_FIELDS_TResponseSendConfirmation(X)                                                          \
    X(QString, Fid, id)                                                                                      \
    X(QString, FmessageId, messageId)                                                                        \
    X(bool, Fsent, sent)                                                                                     \
    X(QString, Ferror, error)

// The service took a message (sent) or refused it (error says why); id is the chat as given.
class TResponseSendConfirmation : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseSendConfirmation)
public:
    TResponseSendConfirmation() = default;
    // pAJsonString: the whole console line.
    explicit TResponseSendConfirmation(const QString& pAJsonString,
                                       TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TResponseSentMessageCheck(X)                                                          \
    X(QString, Fid, id)                                                                                      \
    X(double, Fsince, since)                                                                                 \
    X(bool, Ffound, found)                                                                                   \
    X(QString, FmessageId, messageId)                                                                        \
    X(QStringList, FmessageIds, messageIds)

// Whether a message with a given text went to a chat since a time (unix seconds): every such
// message's id, oldest first; messageId is the first of them.
class TResponseSentMessageCheck : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseSentMessageCheck)
public:
    TResponseSentMessageCheck() = default;
    // pAJsonString: the whole console line.
    explicit TResponseSentMessageCheck(const QString& pAJsonString,
                                       TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TResponseScriptError(X)                                                               \
    X(QString, Fcommand, command)                                                                            \
    X(QString, Fid, id)                                                                                      \
    X(QString, Ferror, error)

// Something the page cannot do (a feature the chat service dropped): which command, about which
// chat or group (may be empty), and why.
class TResponseScriptError : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TResponseScriptError)
public:
    TResponseScriptError() = default;
    // pAJsonString: the whole console line.
    explicit TResponseScriptError(const QString& pAJsonString,
                                  TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TReturnIncomingCall(X) X(QString, FContact, Contact)

// Contact is the text of the top-level member "result"; empty when there is none.
class TReturnIncomingCall : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TReturnIncomingCall)
public:
    TReturnIncomingCall() = default;
    explicit TReturnIncomingCall(const QString& pAJsonString,
                                 TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TPhoneClass(X)                                                                        \
    X(QString, Fdevice_manufacturer, device_manufacturer)                                                    \
    X(QString, Fdevice_model, device_model)                                                                  \
    X(QString, Fos_build_number, os_build_number)                                                            \
    X(QString, Fos_version, os_version)                                                                      \
    X(QString, Fmnc, mnc)                                                                                    \
    X(QString, Fmcc, mcc)                                                                                    \
    X(QString, Fwa_version, wa_version)

class TPhoneClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TPhoneClass)
public:
    TPhoneClass() = default;
    explicit TPhoneClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TGetMeClass(X)                                                                        \
    X(qint32, Fbattery, battery)                                                                             \
    X(QString, Flocate, locate)                                                                              \
    X(QString, Flc, lc)                                                                                      \
    X(QString, FserverToken, serverToken)                                                                    \
    X(bool, Fplugged, plugged)                                                                               \
    X(QString, Fpushname, pushname)                                                                          \
    X(QString, Flg, lg)                                                                                      \
    X(QString, Fme, me)                                                                                      \
    X(std::unique_ptr<TPhoneClass>, Fphone, phone)                                                           \
    X(std::unique_ptr<TResponseStatusMessage>, Fstatus, status)

class TGetMeClass : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TGetMeClass)
public:
    TGetMeClass() = default;
    // Starts with an empty phone and status; always decodes with the default options.
    explicit TGetMeClass(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TRetornoAllGroups(X) X(QStringList, FNumbers, Numbers)

// Numbers: one group identifier per entry, cut out of the record's JSON text.
class TRetornoAllGroups : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TRetornoAllGroups)
public:
    TRetornoAllGroups() = default;
    explicit TRetornoAllGroups(const QString& pAJsonString, TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TRetornoAllGroupAdmins(X) X(QStringList, FNumbers, Numbers)

// Numbers: one participant identifier per entry; nested arrays come out flattened.
class TRetornoAllGroupAdmins : public TClassPadrao {
    MENSORA_RECORD(MENSORA_FIELDS_TRetornoAllGroupAdmins)
public:
    TRetornoAllGroupAdmins() = default;
    explicit TRetornoAllGroupAdmins(const QString& pAJsonString,
                                    TJsonOptions PJsonOption = JsonOptionClassPadrao);
};

#define MENSORA_FIELDS_TClassAllGroupContacts(X) X(QString, FResult, result)

// The participants of a group. Not a TClassPadrao: no JSON text, no name, no header.
class TClassAllGroupContacts : public TJsonRecord {
    MENSORA_RECORD(MENSORA_FIELDS_TClassAllGroupContacts)
public:
    TClassAllGroupContacts() = default;
    explicit TClassAllGroupContacts(const QString& pAJsonString,
                                    TJsonOptions PJsonOption = JsonOptionClassPadrao);

    // A new instance decoded with the date options only (empty members are not removed).
    static std::unique_ptr<TClassAllGroupContacts> FromJsonString(const QString& AJsonString);
};
