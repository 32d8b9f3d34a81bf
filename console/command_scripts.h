#pragma once

#include "support/constant.h"

#include <QString>

#include <array>
#include <functional>
#include <span>

class TRetornoAllContacts;

// The command scripts the console runs in the chat page: one fixed template per command, its
// placeholders filled in a fixed order, and how the console executes it.

enum class TCommand {
    Send,
    SendBase64,
    SendButtons,
    SendButtonList,
    SendContact,
    SendLinkPreview,
    SendLocation,
    SendPool,
    GetAllContacts,
    GetAllGroups,
    GetAllChats,
    GetUnreadMessages,
    GetBatteryLevel,
    GetMyNumber,
    GetProfilePicThumbURL,
    ReadMessages,
    DeleteMessages,
    CheckIsValidNumber,
    NewCheckIsValidNumber,
    CheckSentMessage,
    CheckDelivered,
    CheckIsConnected,
    ISLoggedin,
    GroupAddParticipant,
    GroupRemoveParticipant,
    GroupPromoteParticipant,
    GroupDemoteParticipant,
    GroupLeave,
    GroupDelete,
    GroupJoinViaLink,
    CreateGroup,
    listGroupAdmins,
    listGroupContacts,
    getGroupInviteLink,
    revokeGroupInviteLink,
    setNewName,
    setNewStatus,
    getStatus,
    CleanChat,
    fGetMe,
    Logout,
    consoleClear,
};

// How an argument goes into its placeholder. Every value is trimmed first.
enum class TScriptArg {
    Web,        // message body, caption, title or link text: CaractersWeb, inside a "..." literal
    Literal,    // id, number, name, link, footer: inside a "..." literal, exactly as given
    Expression, // a JavaScript expression by contract (buttons, options, survey): as given
};

enum class TCommandExec { Direct, Queued };

// The console's request-in-progress flag a command sets (and is skipped by while it is set).
enum class TRequestFlag { None, GettingContact, GettingChats };

struct TCommandPlaceholder {
    const char* name = nullptr; // "#MSG_PHONE#"; nullptr ends the list
    TScriptArg arg = TScriptArg::Literal;
};

struct TCommandRow {
    TCommand command;
    const char* method;                              // the console's method name
    const char* script;                              // the template, character for character
    std::array<TCommandPlaceholder, 5> placeholders; // in filling order
    bool checksConnection; // the command itself refuses to build while not connected
    TCommandExec exec;
    TTypeHeader reply; // header of the answer the page is expected to write; Th_None: none
    TRequestFlag flag;
};

// Every command, in the order of TCommand.
std::span<const TCommandRow> CommandTable();
const TCommandRow& CommandRow(TCommand command);

// A filled command script, ready for the console.
struct TCommandScript {
    TCommand command;
    QString text;
};

// One builder per console command, named after it; the arguments in the console's order.
namespace CommandScripts {
TCommandScript Send(const QString& vNum, const QString& vText);
TCommandScript SendBase64(const QString& vBase64, const QString& vNum, const QString& vFileName,
                          const QString& vText);
TCommandScript SendButtons(const QString& phoneNumber, const QString& titleText, const QString& buttons,
                           const QString& footerText);
TCommandScript SendButtonList(const QString& phoneNumber, const QString& titleText1,
                              const QString& titleText2, const QString& titleButton, const QString& options);
TCommandScript SendContact(const QString& vNumDest, const QString& vNum);
TCommandScript SendLinkPreview(const QString& vNum, const QString& vLinkPreview, const QString& vText);
TCommandScript SendLocation(const QString& vNum, const QString& vLat, const QString& vLng,
                            const QString& vName, const QString& vAddress);
TCommandScript SendPool(const QString& vGroupID, const QString& vTitle, const QString& vSurvey);
TCommandScript GetAllContacts();
TCommandScript GetAllGroups();
TCommandScript GetAllChats();
TCommandScript GetUnreadMessages();
TCommandScript GetBatteryLevel();
TCommandScript GetMyNumber();
TCommandScript GetProfilePicThumbURL(const QString& AProfilePicThumbURL);
TCommandScript ReadMessages(const QString& vID);
TCommandScript DeleteMessages(const QString& vID);
TCommandScript CheckIsValidNumber(const QString& vNumber);
TCommandScript NewCheckIsValidNumber(const QString& vNumber);
// The text goes in exactly as Send puts it, so the page compares what a send of it sent.
TCommandScript CheckSentMessage(const QString& vNum, const QString& vText, qint64 vSince);
TCommandScript CheckDelivered();
TCommandScript CheckIsConnected();
TCommandScript ISLoggedin();
TCommandScript GroupAddParticipant(const QString& vIDGroup, const QString& vNumber);
TCommandScript GroupRemoveParticipant(const QString& vIDGroup, const QString& vNumber);
TCommandScript GroupPromoteParticipant(const QString& vIDGroup, const QString& vNumber);
TCommandScript GroupDemoteParticipant(const QString& vIDGroup, const QString& vNumber);
TCommandScript GroupLeave(const QString& vIDGroup);
TCommandScript GroupDelete(const QString& vIDGroup);
TCommandScript GroupJoinViaLink(const QString& vLinkGroup);
TCommandScript CreateGroup(const QString& vGroupName, const QString& PParticipantNumber);
TCommandScript listGroupAdmins(const QString& vIDGroup);
TCommandScript listGroupContacts(const QString& vIDGroup);
TCommandScript getGroupInviteLink(const QString& vIDGroup);
TCommandScript revokeGroupInviteLink(const QString& vIDGroup);
TCommandScript setNewName(const QString& newName);
TCommandScript setNewStatus(const QString& newStatus);
TCommandScript getStatus(const QString& vTelefone);
TCommandScript CleanChat(const QString& vTelefone);
TCommandScript fGetMe();
TCommandScript Logout();
TCommandScript consoleClear();
} // namespace CommandScripts

// What running a command needs of the console.
class TCommandConsole {
public:
    virtual ~TCommandConsole() = default;
    virtual bool Conectado() const = 0;
    virtual void ExecuteJS(const QString& PScript, bool PDirect, const QString& Purl, int pStartline) = 0;
    // FgettingContact or FgettingChats.
    virtual bool& RequestFlag(TRequestFlag flag) = 0;
};

// Runs a filled command as its row says: the connection test of the commands that make it
// themselves (EZAvozizError with the catalogue's not-connected text), the in-progress flag
// (skipped while set, set when sent, cleared again when the console refuses the script), then
// ExecuteJS in the row's mode with "about:blank" and line 0.
void RunCommand(TCommandConsole& console, const TCommandScript& script);

// Marks the messages of a chat as read, then deletes the chat: two queued scripts.
void ReadMessagesAndDelete(TCommandConsole& console, const QString& vID);

// Decodes a contact-list reply and hands it to the engine's OnGetAllContactList (when
// assigned). The record lives only for that call, also when the callback throws.
void ProcessPhoneBook(const QString& PCommand,
                      const std::function<void(TRetornoAllContacts&)>& OnGetAllContactList);
