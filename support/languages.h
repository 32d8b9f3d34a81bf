#pragma once

#include "support/constant.h"

#include <QString>

// Keys of the process-wide message catalogue. Every text the engine and its windows show or raise
// is read through one of these at the moment it is needed, in the language applied last.
enum TTextKey {
    Txt_Runtime_AfterInit,
    Txt_Runtime_ConnectError,
    Txt_Console_BrowserCreateError,
    Txt_Console_NotConnected,
    Txt_Engine_ScriptNotLoaded,
    Txt_Runtime_BrowserVersion,
    Txt_Config_LowBatteryRange,
    Txt_Engine_AfterInit,
    Txt_Script_EngineVersion,
    Txt_Script_DownloadError,
    Txt_Engine_RepeatedCommand,
    Txt_Console_UnrecognisedReply,
    Txt_QrCode_NoHandler,
    Txt_Engine_Finishing,
    Txt_Engine_FinishingThreads,
    Txt_Engine_ConfirmClose,
    Txt_QrCode_Loading,
    Txt_QrCode_PointPhone,
    Txt_QrCode_ConfirmCancel,
    Txt_Number_Invalid,
    Txt_Script_DesignMode,
    Txt_Engine_MethodAfterInit,
    Txt_Contacts_NoneToExport,
    Txt_Contacts_SaveError,
    Txt_Runtime_FormNotFound,
    Txt_Path_Invalid,
    Txt_Console_RuntimeMissing,
    Txt_Engine_Closing,
    Txt_File_Error,
    Txt_Error_Unspecified,
    Txt_Console_Caption,
    Txt_Engine_Initializing,
    Txt_Console_UnrecognisedClass,
    Txt_Download_SslMissing,
    Txt_Contacts_ExportedBy,
    Txt_Contact_Muted,
    Txt_Contacts_CapturedAt,
    Txt_Engine_PreviousSession,
    Txt_Status_Initialized,
    Txt_Status_Initializing,
    Txt_Status_Disconnected,
    Txt_Status_Disconnecting,
    Txt_Status_Connected,
    Txt_Status_ConnectedDown,
    Txt_Status_Connecting,
    Txt_Status_NoPhone,
    Txt_Status_ReadingCode,
    Txt_Status_TimeOut,
    Txt_Status_Destroying,
    Txt_Status_Destroyed,
    Txt_Message_NoContent,
    Txt_Object_TypeMismatch,
    Txt_DataSet_NoConnection,
    Txt_Connection_NotLinked,
    Txt_Assignment_InUse,
    Txt_Developer_Notice,
    Txt_Attachment_Folder,
    Txt_Attachment_FolderError,
    Txt_Attachment_SaveError,
    Txt_Engine_RuntimeNotStarted,
    Txt_Memory_Used,
    Txt_Memory_Total,
    Txt_Memory_Available,
    Txt_Memory_Load,
    Txt_Network_Title,
    Txt_Network_Type,
    Txt_Network_Protocol,
    Txt_Network_Server,
    Txt_Network_Port,
    Txt_Network_User,
    Txt_Network_Password,
    Txt_Network_AutoScript,
    Txt_Network_Bypass,
    Txt_Network_MaxConnections,
    Txt_Network_Headers,
    Txt_Network_HeaderName,
    Txt_Network_HeaderValue,
    Txt_Network_Save,
    Txt_Network_Cancel,
    Txt_Network_ConfirmApply,
};

inline constexpr int TextKeyCount = Txt_Network_ConfirmApply + 1;

// Current text of an entry. Safe on any thread, also while another thread switches the language.
QString Txt(TTextKey key);

// The key's own name ("Txt_Number_Invalid"), for logs and test messages.
QString TextKeyName(TTextKey key);

// Switches the catalogue's language. The catalogue is shared by the whole process, so every
// instance acts on the same texts and the last language applied holds for all of them.
class TTranslatorInject final {
public:
    // Rewrites every entry: first the Portuguese texts, then those of PLanguage. Entries a language
    // lacks keep their Portuguese text; Farsi has none of its own. Qt's own texts follow.
    void SetTranslator(TLanguageInject PLanguage);

    // Replaces the current text of one entry, until the next SetTranslator.
    void SetResourceString(TTextKey xOldResourceString, const QString& xValueChanged);
};
