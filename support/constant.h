#pragma once

#include <QString>

// Shared enumerations of the engine. Their order is part of the protocol: name matching of
// console answers walks TTypeHeader from first to last, and ordinals are stored and compared.

enum TTypeHeader {
    Th_None,
    Th_GetAllContacts,
    Th_GetAllChats,
    Th_GetUnreadMessages,
    Th_getUnreadMessagesFromMe,
    Th_GetAllGroupContacts,
    Th_GetBatteryLevel,
    Th_GetQrCodeForm,
    Th_GetQrCodeWEB,
    Th_GetMyNumber,
    Th_OnChangeConnect,
    Th_getIsDelivered,
    Th_SendConfirmation,
    Th_SentMessageCheck,
    Th_ScriptError,
    Th_GetReserv5,
    Th_GetReserv6,
    Th_GetReserv7,
    Th_GetCheckIsValidNumber,
    Th_GetCheckIsConnected,
    Th_GetProfilePicThumb,
    Th_getAllGroups,
    Th_getAllGroupAdmins,
    Th_Disconnected,
    Th_Disconnecting,
    Th_Connected,
    Th_ConnectedDown,
    Th_Connecting,
    Th_ConnectingFt_Desktop,
    Th_ConnectingFt_HTTP,
    Th_ConnectingNoPhone,
    Th_Destroy,
    Th_Destroying,
    Th_NewSyncContact,
    Th_Initializing,
    Th_Initialized,
    Th_Abort,
    Th_ForceDisconnect,
    Th_AlterConfig,
    Th_GetStatusMessage,
    Th_GetGroupInviteLink,
    Th_GetMe,
    Th_NewCheckIsValidNumber,
    Th_GetIncomingCall,
};

// Highest ordinal of TTypeHeader.
inline constexpr int LmaxCount = Th_GetIncomingCall;

// Places each component of a dotted version takes in its comparable integer ("4.0.3" reads as
// 400000300): components are padded on the right to this width and cut to it.
inline constexpr int Versao0porCasas = 3;

enum TStatusType {
    Inject_Initialized,
    Inject_Initializing,
    Inject_Destroying,
    Inject_Destroy,
    Server_Disconnected,
    Server_Disconnecting,
    Server_Connected,
    Server_ConnectedDown,
    Server_Connecting,
    Server_ConnectingNoPhone,
    Server_ConnectingReaderCode,
    Server_TimeOut,
};

enum TFormQrCodeType { Ft_Desktop, Ft_Http, Ft_None };

enum TLanguageInject { TL_Portugues_BR, TL_English, TL_Espanol, TL_Farsi };

enum TTypeNumber { TypUndefined, TypContact, TypGroup, TypList };

// The enumeration value's own name ("Th_GetMe"), as matching and logs need it.
QString TypeHeaderName(TTypeHeader value);
