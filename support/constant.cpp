/*
 * Maps each TTypeHeader ordinal to the text of its own enumerator name, which header matching and
 * logs read. The table is indexed by ordinal, so its entries must keep the enumeration's order and
 * count.
 */
#include "support/constant.h"

#include <array>

namespace {
// Sized LmaxCount + 1 so that every ordinal from Th_None to Th_GetIncomingCall has a slot, and a
// new enumerator needs its name inserted here at the same position.
constexpr std::array<const char*, LmaxCount + 1> kTypeHeaderNames = {
    "Th_None",
    "Th_GetAllContacts",
    "Th_GetAllChats",
    "Th_GetUnreadMessages",
    "Th_getUnreadMessagesFromMe",
    "Th_GetAllGroupContacts",
    "Th_GetBatteryLevel",
    "Th_GetQrCodeForm",
    "Th_GetQrCodeWEB",
    "Th_GetMyNumber",
    "Th_OnChangeConnect",
    "Th_getIsDelivered",
    "Th_SendConfirmation",
    "Th_SentMessageCheck",
    "Th_ScriptError",
    "Th_GetReserv5",
    "Th_GetReserv6",
    "Th_GetReserv7",
    "Th_GetCheckIsValidNumber",
    "Th_GetCheckIsConnected",
    "Th_GetProfilePicThumb",
    "Th_getAllGroups",
    "Th_getAllGroupAdmins",
    "Th_Disconnected",
    "Th_Disconnecting",
    "Th_Connected",
    "Th_ConnectedDown",
    "Th_Connecting",
    "Th_ConnectingFt_Desktop",
    "Th_ConnectingFt_HTTP",
    "Th_ConnectingNoPhone",
    "Th_Destroy",
    "Th_Destroying",
    "Th_NewSyncContact",
    "Th_Initializing",
    "Th_Initialized",
    "Th_Abort",
    "Th_ForceDisconnect",
    "Th_AlterConfig",
    "Th_GetStatusMessage",
    "Th_GetGroupInviteLink",
    "Th_GetMe",
    "Th_NewCheckIsValidNumber",
    "Th_GetIncomingCall",
};
} // namespace

QString TypeHeaderName(TTypeHeader value) {
    const int i = static_cast<int>(value);
    // An int cast into TTypeHeader may lie outside the table; such values give an empty string
    // instead of a read past its end.
    if (i < 0 || i > LmaxCount)
        return QString();
    return QString::fromLatin1(kTypeHeaderNames[static_cast<size_t>(i)]);
}
