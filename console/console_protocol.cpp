/*
 * Turns each line the page writes to its console into engine notifications.
 * Chromium1ConsoleMessage keeps only lines that look like JSON objects, drops the two empty
 * answers, logs the rest, decodes the envelope and hands it to ExecuteCommandConsole inside a
 * catch-all. ExecuteCommandConsole drops empty or headerless envelopes, logs empty results and
 * hides the QR window for any non-QR answer. Dispatch then picks, by header, the record type the
 * payload becomes and its route: Notify, CallBack (only when a listener is assigned) or an owner
 * event directly. Records live on the stack for one notification, except the full chat list, which
 * the console keeps.
 */
#include "console/console_protocol.h"

#include "console/command_scripts.h"
#include "console/console_owner.h"
#include "support/diversos.h"

#include <exception>

namespace {

const QString kHeading = QString::fromLatin1(ConsoleLogHeading);

// Payloads of the form {"result":<value>} reduced to <value>: ten characters off the front, one
// off the end. Any other shape comes out cut at the same places.
QString Unwrap(const QString& payload) {
    // For example {"result":"ok"} gives "ok"}, then "ok" after the chop; a payload of ten
    // characters or fewer comes out empty.
    QString value = payload.mid(10);
    value.chop(1);
    return value;
}

// Builds the payload record and notifies it; the record lives for the notification only.
template <class TRecord>
void NotifyRecord(TTypeHeader header, const QString& payload, TConsoleProtocolHost& console) {
    // The record is destroyed when this returns, so a listener must not keep the pointer it
    // receives.
    TRecord record(payload);
    console.Notify(header, &record);
}

// Records that are only worth building when someone listens.
template <class TRecord>
void CallBackRecord(TTypeHeader header, const QString& payload, TConsoleProtocolHost& console) {
    // Without a callback the payload is not even parsed, so parse errors in these records only
    // surface when someone listens.
    if (!console.HasNotificationCenter())
        return;
    TRecord record(payload);
    console.CallBack(header, QString(), &record);
}

// Hands on only the record's Result() as text with a null record, so listeners of these headers
// never see the record itself.
template <class TRecord>
void CallBackResultText(TTypeHeader header, const QString& payload, TConsoleProtocolHost& console) {
    if (!console.HasNotificationCenter())
        return;
    const TRecord record(payload);
    console.CallBack(header, record.Result(), nullptr);
}

// Serves all three chat-list headers; only Th_GetAllChats replaces the list the console keeps,
// while unread lists are transient.
void HandleChatList(TTypeHeader header, const QString& payload, TConsoleProtocolHost& console) {
    if (header == Th_GetAllChats) {
        // The last chat list stays with the console: it is what GetChat reads.
        auto list = std::make_unique<TChatList>(payload);
        // The raw pointer is taken before the move, since the unique_ptr is empty afterwards; the
        // console now owns what it points to.
        TChatList* kept = list.get();
        console.SetChatList(std::move(list));
        console.Notify(header, kept);
    } else {
        NotifyRecord<TChatList>(header, payload, console);
    }
    // Runs for every chat-list header, so any of the three answers ends a pending chat request.
    console.ClearGettingChats();
}

void HandleChangeConnect(const QString& payload, TConsoleProtocolHost& console) {
    bool connected = false;
    {
        // Scoped so the record is released before the disconnect steps run.
        const TOnChangeConnect record(payload);
        connected = record.Result();
    }
    // A true result means still logged in and needs nothing; only the lost login stops timers,
    // detaches callbacks and sends Th_ForceDisconnect without a record.
    if (connected)
        return;
    console.StopTimers();
    console.ResetEvents();
    if (console.HasNotificationCenter())
        console.CallBack(Th_ForceDisconnect, QString(), nullptr);
}

void HandleQrCode(const TResponseConsoleMessage& PResponse, TConsoleProtocolHost& console) {
    {
        // The QR record reads the whole line, not the extracted result, and is released before the
        // Notify below, which therefore carries no record.
        TQrCodeClass record(PResponse.JsonString(), TJsonOptions(), TQrCodeRets());
        console.ProcessQrCode(&record);
    }
    console.Notify(Th_GetQrCodeWEB, nullptr);
}

void Dispatch(const TResponseConsoleMessage& PResponse, const QString& LResultStr, TConsoleOwner* owner,
              TConsoleProtocolHost& console) {
    const TTypeHeader header = PResponse.TypeHeader();
    switch (header) {
    case Th_GetAllContacts:
        // The contact list reaches only the owner's event; with a null owner it is parsed and
        // dropped.
        ProcessPhoneBook(LResultStr, [owner](TRetornoAllContacts& contacts) {
            if (owner)
                owner->DoGetAllContactList(&contacts);
        });
        return;
    case Th_GetAllChats:
    case Th_GetUnreadMessages:
    case Th_getUnreadMessagesFromMe:
        HandleChatList(header, LResultStr, console);
        return;
    case Th_GetAllGroupContacts:
        NotifyRecord<TClassAllGroupContacts>(header, LResultStr, console);
        return;
    case Th_GetBatteryLevel:
        CallBackResultText<TResponseBattery>(header, LResultStr, console);
        return;
    case Th_GetQrCodeForm:
    case Th_GetQrCodeWEB:
        HandleQrCode(PResponse, console);
        return;
    case Th_GetMyNumber:
        CallBackResultText<TResponseMyNumber>(header, LResultStr, console);
        return;
    case Th_OnChangeConnect:
        HandleChangeConnect(LResultStr, console);
        return;
    case Th_getIsDelivered:
        CallBackResultText<TResponseIsDelivered>(header, LResultStr, console);
        return;
    case Th_GetCheckIsValidNumber:
        CallBackRecord<TResponseCheckIsValidNumber>(header, LResultStr, console);
        return;
    case Th_GetCheckIsConnected:
        CallBackRecord<TResponseCheckIsConnected>(header, LResultStr, console);
        return;
    case Th_GetProfilePicThumb:
        CallBackRecord<TResponseGetProfilePicThumb>(header, LResultStr, console);
        return;
    case Th_getAllGroups:
        NotifyRecord<TRetornoAllGroups>(header, LResultStr, console);
        return;
    case Th_getAllGroupAdmins:
        NotifyRecord<TRetornoAllGroupAdmins>(header, LResultStr, console);
        return;
    case Th_GetStatusMessage:
        // These three headers carry a result wrapped once more in {"result":...}, which Unwrap
        // strips before the record parses it.
        NotifyRecord<TResponseStatusMessage>(header, Unwrap(LResultStr), console);
        return;
    case Th_GetGroupInviteLink:
        // The raw result text is passed on as the link, unparsed.
        if (owner)
            owner->DoGetInviteGroup(LResultStr);
        return;
    case Th_GetMe:
        NotifyRecord<TGetMeClass>(header, Unwrap(LResultStr), console);
        return;
    case Th_NewCheckIsValidNumber:
        NotifyRecord<TReturnCheckNumber>(header, Unwrap(LResultStr), console);
        return;
    case Th_GetIncomingCall:
        NotifyRecord<TReturnIncomingCall>(header, LResultStr, console);
        return;
    case Th_SendConfirmation:
        // Its payload is an object: the record reads it from the whole line.
        NotifyRecord<TResponseSendConfirmation>(header, PResponse.JsonString(), console);
        return;
    case Th_SentMessageCheck:
        NotifyRecord<TResponseSentMessageCheck>(header, PResponse.JsonString(), console);
        return;
    case Th_ScriptError:
        NotifyRecord<TResponseScriptError>(header, PResponse.JsonString(), console);
        return;
    default:
        // Reserved values and the names of the engine's own lifecycle headers: nothing.
        return;
    }
}

} // namespace

void ExecuteCommandConsole(const TResponseConsoleMessage& PResponse, TConsoleOwner* owner,
                           TConsoleProtocolHost& console) {
    const QString emptyResult = QString::fromLatin1(ConsoleEmptyResult);
    // Dropped silently: neither logged again nor dispatched.
    if (PResponse.JsonString().isEmpty() || PResponse.JsonString() == emptyResult)
        return;
    if (PResponse.TypeHeader() == Th_None)
        return;

    const QString LResultStr = PResponse.Result();
    // An envelope whose result is the empty result is logged but never dispatched.
    if (LResultStr == emptyResult) {
        LogAdd(PResponse.JsonString(), kHeading);
        return;
    }
    // Any answer other than a QR code, even an unrelated one, hides the QR window.
    if (PResponse.TypeHeader() != Th_GetQrCodeForm && PResponse.TypeHeader() != Th_GetQrCodeWEB)
        console.HideQrCodeForm();
    Dispatch(PResponse, LResultStr, owner, console);
}

void Chromium1ConsoleMessage(const QString& message, TConsoleOwner* owner, TConsoleProtocolHost& console) {
    // Lines not starting with {" are only logged under the ignored heading, never decoded.
    if (!message.startsWith(u"{\"")) {
        LogAdd(message, QString::fromLatin1(ConsoleLogIgnoredHeading));
        return;
    }
    // An exact text match: the same empty answer with different spacing passes on to decoding.
    if (message == QLatin1StringView(ConsoleEmptyUnreadLine) ||
        message == QLatin1StringView(ConsoleEmptyResult))
        return;
    LogAdd(message, kHeading);

    // The page writes what it likes: a failing action ends this line and nothing else.
    try {
        // Decoding sits inside the try too, so a malformed envelope is logged like a failing
        // action.
        const TResponseConsoleMessage response(message);
        ExecuteCommandConsole(response, owner, console);
    } catch (const std::exception& error) {
        LogAdd(QString::fromUtf8(error.what()), QStringLiteral("ERROR CONSOLE"));
    } catch (...) {
        LogAdd(QStringLiteral("unknown error"), QStringLiteral("ERROR CONSOLE"));
    }
}
