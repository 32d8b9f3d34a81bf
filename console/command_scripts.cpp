/*
 * Builds the JavaScript snippets the console runs in its page and sends them there. A constant
 * table holds one row per TCommand, in enum order, with a template containing "<#...#>"
 * placeholders and, for each placeholder, how its value is escaped. Each row also says whether a
 * connection is required, whether the script runs directly or queued, its Th_ value and its
 * request flag. Each CommandScripts function passes its arguments to Fill in the row's placeholder
 * order and gets back the command with its filled text. RunCommand looks up the same row to check
 * the connection, block a repeat of a flagged request, and hand the text to ExecuteJS.
 */
#include "console/command_scripts.h"

#include "console/classes.h"
#include "support/diversos.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QStringList>

#include <cassert>
#include <initializer_list>
#include <memory>

namespace {

using enum TScriptArg;
// Short names for the two execution modes and the empty flag keep each table row compact.
constexpr TCommandExec Direct = TCommandExec::Direct;
constexpr TCommandExec Queued = TCommandExec::Queued;
constexpr TRequestFlag NoFlag = TRequestFlag::None;

// The templates and their rows, in the order of TCommand.
constexpr std::array<TCommandRow, 42> kCommands = {{
    {TCommand::Send,
     "Send",
     R"js(window.WAPI.sendMessageToID("<#MSG_PHONE#>","<#MSG_CORPO#>"))js",
     {{{"#MSG_PHONE#", Literal}, {"#MSG_CORPO#", Web}}},
     true,
     Direct,
     Th_SendConfirmation,
     NoFlag},
    {TCommand::SendBase64,
     "SendBase64",
     R"js(window.WAPI.sendImage("<#MSG_BASE64#>","<#MSG_PHONE#>", "<#MSG_NOMEARQUIVO#>", "<#MSG_CORPO#>"))js",
     {{{"#MSG_PHONE#", Literal},
       {"#MSG_NOMEARQUIVO#", Literal},
       {"#MSG_CORPO#", Web},
       {"#MSG_BASE64#", Literal}}},
     true,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::SendButtons,
     "SendButtons",
     R"js(window.WAPI.sendButtons("<#MSG_PHONE#>","<#MSG_TITLE#>",<#MSG_BUTTONS#>,"<#MSG_FOOTER#>"))js",
     {{{"#MSG_PHONE#", Literal},
       {"#MSG_TITLE#", Web},
       {"#MSG_BUTTONS#", Expression},
       {"#MSG_FOOTER#", Literal}}},
     true,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::SendButtonList,
     "SendButtonList",
     R"js(window.WAPI.sendOptions("<#MSG_PHONE#>","<#MSG_TITLE1#>","","<#MSG_TITLE2#>","<#MSG_TITLEBUTTON#>",<#MSG_OPTIONS#>))js",
     {{{"#MSG_PHONE#", Literal},
       {"#MSG_TITLE1#", Web},
       {"#MSG_TITLE2#", Web},
       {"#MSG_TITLEBUTTON#", Web},
       {"#MSG_OPTIONS#", Expression}}},
     true,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::SendContact,
     "SendContact",
     R"js(window.WAPI.sendContact("<#MSG_PHONE_DEST#>", "<#MSG_PHONE#>"))js",
     {{{"#MSG_PHONE_DEST#", Literal}, {"#MSG_PHONE#", Literal}}},
     true,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::SendLinkPreview,
     "SendLinkPreview",
     R"js(window.WAPI.sendLinkWithAutoPreview("<#MSG_PHONE#>", "<#MSG_LINK#>", "<#MSG_CORPO#>"))js",
     {{{"#MSG_PHONE#", Literal}, {"#MSG_LINK#", Literal}, {"#MSG_CORPO#", Web}}},
     true,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::SendLocation,
     "SendLocation",
     R"js(window.WAPI.sendLocation("<#MSG_PHONE#>",{lat:"<#MSG_LAT#>",lng:"<#MSG_LNG#>",name:"<#MSG_NAME#>",address:"<#MSG_ADDRESS#>",});)js",
     {{{"#MSG_PHONE#", Literal},
       {"#MSG_LAT#", Literal},
       {"#MSG_LNG#", Literal},
       {"#MSG_NAME#", Web},
       {"#MSG_ADDRESS#", Web}}},
     true,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::SendPool,
     "SendPool",
     R"js(window.WAPI.sendPool("<#MSG_GROUPID#>","<#MSG_TITLE#>", <#MSG_SURVEY#>))js",
     {{{"#MSG_GROUPID#", Literal}, {"#MSG_TITLE#", Web}, {"#MSG_SURVEY#", Expression}}},
     false,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::GetAllContacts,
     "GetAllContacts",
     "window.WAPI.getAllContacts();",
     {},
     false,
     Queued,
     Th_GetAllContacts,
     TRequestFlag::GettingContact},
    {TCommand::GetAllGroups,
     "GetAllGroups",
     "window.WAPI.getAllGroups();",
     {},
     false,
     Queued,
     Th_getAllGroups,
     NoFlag},
    {TCommand::GetAllChats,
     "GetAllChats",
     "window.WAPI.getAllChats();",
     {},
     false,
     Queued,
     Th_GetAllChats,
     TRequestFlag::GettingChats},
    {TCommand::GetUnreadMessages,
     "GetUnreadMessages",
     R"js(window.WAPI.getUnreadMessages(includeMe="True", includeNotifications="True", use_unread_count="True");)js",
     {},
     false,
     Queued,
     Th_GetUnreadMessages,
     NoFlag},
    {TCommand::GetBatteryLevel,
     "GetBatteryLevel",
     "window.WAPI.getBatteryLevel();",
     {},
     false,
     Queued,
     Th_GetBatteryLevel,
     NoFlag},
    {TCommand::GetMyNumber, "GetMyNumber", "getMyNumber();", {}, false, Queued, Th_GetMyNumber, NoFlag},
    {TCommand::GetProfilePicThumbURL,
     "GetProfilePicThumbURL",
     R"js(window.WAPI.teste("<#PROFILE_PICTHUMB_URL#>");)js",
     {{{"#PROFILE_PICTHUMB_URL#", Literal}}},
     false,
     Queued,
     Th_GetProfilePicThumb,
     NoFlag},
    {TCommand::ReadMessages,
     "ReadMessages",
     R"js(window.WAPI.sendSeen("<#MSG_PHONE#>"))js",
     {{{"#MSG_PHONE#", Literal}}},
     false,
     Queued,
     Th_None,
     NoFlag},
    {TCommand::DeleteMessages,
     "DeleteMessages",
     R"js(window.WAPI.deleteConversation("<#MSG_PHONE#>"))js",
     {{{"#MSG_PHONE#", Literal}}},
     false,
     Queued,
     Th_None,
     NoFlag},
    {TCommand::CheckIsValidNumber,
     "CheckIsValidNumber",
     R"js(window.WAPI.isValidNumber("<#MSG_PHONE#>").then(result => SetConsoleMessage("GetCheckIsValidNumber", JSON.stringify(result))).catch(error => SetConsoleMessage("GetCheckIsValidNumber", JSON.stringify(error)));)js",
     {{{"#MSG_PHONE#", Literal}}},
     true,
     Queued,
     Th_GetCheckIsValidNumber,
     NoFlag},
    {TCommand::NewCheckIsValidNumber,
     "NewCheckIsValidNumber",
     R"js(window.WAPI.checkNumberStatus("<#PHONE#>");)js",
     {{{"#PHONE#", Literal}}},
     true,
     Queued,
     Th_NewCheckIsValidNumber,
     NoFlag},
    {TCommand::CheckSentMessage,
     "CheckSentMessage",
     R"js(window.WAPI.checkSentMessage("<#MSG_PHONE#>","<#MSG_CORPO#>",<#MSG_DESDE#>);)js",
     {{{"#MSG_PHONE#", Literal}, {"#MSG_CORPO#", Web}, {"#MSG_DESDE#", Expression}}},
     true,
     Queued,
     Th_SentMessageCheck,
     NoFlag},
    {TCommand::CheckDelivered,
     "CheckDelivered",
     "window.WAPI.getDelivered();",
     {},
     false,
     Queued,
     Th_getIsDelivered,
     NoFlag},
    {TCommand::CheckIsConnected,
     "CheckIsConnected",
     "window.WAPI.isConnected();",
     {},
     false,
     Queued,
     Th_GetCheckIsConnected,
     NoFlag},
    // Its reply is recognised by its own name (a connection state), not through a header here.
    {TCommand::ISLoggedin, "ISLoggedin", "WAPI.isLoggedIn();", {}, false, Queued, Th_None, NoFlag},
    {TCommand::GroupAddParticipant,
     "GroupAddParticipant",
     R"js(window.WAPI.addParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupParticipantIDs("<#GROUP_ID#>"); }, 3000);)js",
     {{{"#GROUP_ID#", Literal}, {"#PARTICIPANT_NUMBER#", Literal}}},
     true,
     Direct,
     Th_GetAllGroupContacts,
     NoFlag},
    {TCommand::GroupRemoveParticipant,
     "GroupRemoveParticipant",
     R"js(window.WAPI.removeParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupParticipantIDs("<#GROUP_ID#>"); }, 3000);)js",
     {{{"#GROUP_ID#", Literal}, {"#PARTICIPANT_NUMBER#", Literal}}},
     true,
     Direct,
     Th_GetAllGroupContacts,
     NoFlag},
    {TCommand::GroupPromoteParticipant,
     "GroupPromoteParticipant",
     R"js(window.WAPI.promoteParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupAdmins("<#GROUP_ID#>"); }, 3000);)js",
     {{{"#GROUP_ID#", Literal}, {"#PARTICIPANT_NUMBER#", Literal}}},
     true,
     Direct,
     Th_getAllGroupAdmins,
     NoFlag},
    {TCommand::GroupDemoteParticipant,
     "GroupDemoteParticipant",
     R"js(window.WAPI.demoteParticipant("<#GROUP_ID#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getGroupAdmins("<#GROUP_ID#>"); }, 3000);)js",
     {{{"#GROUP_ID#", Literal}, {"#PARTICIPANT_NUMBER#", Literal}}},
     true,
     Direct,
     Th_getAllGroupAdmins,
     NoFlag},
    {TCommand::GroupLeave,
     "GroupLeave",
     R"js(window.WAPI.leaveGroup("<#GROUP_ID#>");)js",
     {{{"#GROUP_ID#", Literal}}},
     true,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::GroupDelete,
     "GroupDelete",
     R"js(window.WAPI.deleteConversation("<#GROUP_ID#>");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)js",
     {{{"#GROUP_ID#", Literal}}},
     true,
     Direct,
     Th_getAllGroups,
     NoFlag},
    {TCommand::GroupJoinViaLink,
     "GroupJoinViaLink",
     R"js(window.WAPI.joinGroupViaLink("<#GROUP_LINK#>");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)js",
     {{{"#GROUP_LINK#", Literal}}},
     true,
     Direct,
     Th_getAllGroups,
     NoFlag},
    {TCommand::CreateGroup,
     "CreateGroup",
     R"js(window.WAPI.createGroup("<#GROUP_NAME#>", "<#PARTICIPANT_NUMBER#>");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)js",
     {{{"#GROUP_NAME#", Literal}, {"#PARTICIPANT_NUMBER#", Literal}}},
     true,
     Direct,
     Th_getAllGroups,
     NoFlag},
    {TCommand::listGroupAdmins,
     "listGroupAdmins",
     R"js(window.WAPI.getGroupAdmins("<#GROUP_ID#>");)js",
     {{{"#GROUP_ID#", Literal}}},
     false,
     Direct,
     Th_getAllGroupAdmins,
     NoFlag},
    {TCommand::listGroupContacts,
     "listGroupContacts",
     R"js(window.WAPI.getGroupParticipantIDs("<#GROUP_ID#>");)js",
     {{{"#GROUP_ID#", Literal}}},
     false,
     Direct,
     Th_GetAllGroupContacts,
     NoFlag},
    {TCommand::getGroupInviteLink,
     "getGroupInviteLink",
     R"js(window.WAPI.getGroupInviteLink("<#GROUP_ID#>");)js",
     {{{"#GROUP_ID#", Literal}}},
     false,
     Direct,
     Th_GetGroupInviteLink,
     NoFlag},
    {TCommand::revokeGroupInviteLink,
     "revokeGroupInviteLink",
     R"js(window.WAPI.revokeGroupInviteLink("<#GROUP_ID#>");)js",
     {{{"#GROUP_ID#", Literal}}},
     false,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::setNewName,
     "setNewName",
     R"js(window.WAPI.setMyName("<#NEW_NAME#>");)js",
     {{{"#NEW_NAME#", Literal}}},
     false,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::setNewStatus,
     "setNewStatus",
     R"js(window.WAPI.setMyStatus("<#NEW_STATUS#>");)js",
     {{{"#NEW_STATUS#", Literal}}},
     false,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::getStatus,
     "getStatus",
     R"js(window.WAPI.getStatus("<#PHONE#>");)js",
     {{{"#PHONE#", Literal}}},
     false,
     Direct,
     Th_GetStatusMessage,
     NoFlag},
    {TCommand::CleanChat,
     "CleanChat",
     R"js(window.WAPI.clearChat("<#PHONE#>");)js",
     {{{"#PHONE#", Literal}}},
     false,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::fGetMe, "fGetMe", "window.WAPI.getMe();", {}, false, Direct, Th_GetMe, NoFlag},
    {TCommand::Logout,
     "Logout",
     "localStorage.clear(); location.reload();",
     {},
     false,
     Direct,
     Th_None,
     NoFlag},
    {TCommand::consoleClear, "consoleClear", "console.clear();", {}, false, Direct, Th_None, NoFlag},
}};

// Checked at compile time: row i must hold command i, and consoleClear's value plus one must equal
// the row count of 42. If both hold, CommandRow can index the table directly by the enum value. If
// a row is moved or added without its enumerator, the static_assert below stops the build.
constexpr bool TableFollowsEnum() {
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (static_cast<std::size_t>(kCommands[i].command) != i)
            return false;
    }
    return static_cast<std::size_t>(TCommand::consoleClear) + 1 == kCommands.size();
}
static_assert(TableFollowsEnum(), "one row per command, in the order of TCommand");

// Blanks and control characters at either end go, as the console always trimmed its arguments.
QString TrimBlanks(const QString& text, bool keepLineBreaks) {
    // Any character at or below U+0020 is blank, which covers space, tab and every control
    // character. CR and LF are exempt when keepLineBreaks is set. Example: "\n hi \r\n" is
    // returned whole with keepLineBreaks true, because its outer characters are line breaks, and
    // as "hi" with it false.
    const auto blank = [keepLineBreaks](QChar c) {
        return c.unicode() <= u' ' && !(keepLineBreaks && (c == u'\r' || c == u'\n'));
    };
    qsizetype begin = 0;
    qsizetype end = text.size();
    // The two indexes close in from both ends; empty or all-blank text leaves begin equal to end
    // and returns an empty string.
    while (begin < end && blank(text.at(begin)))
        ++begin;
    while (end > begin && blank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Unlike the Web path, this also strips leading and trailing CR and LF.
QString Trim(const QString& text) {
    return TrimBlanks(text, false);
}

// The value as it goes into its placeholder. Values inside a literal cannot end it, and their
// "<#" is written as an escape: a later placeholder can then never be filled inside an earlier
// literal, which would put a caller's expression (buttons, options, survey) into a string.
QString PlaceholderValue(const QString& value, TScriptArg arg) {
    QString text;
    switch (arg) {
    // An expression is inserted raw as JavaScript, only trimmed, and returns before the "<#"
    // escape below, so the caller must pass valid script text.
    case Expression:
        return Trim(value);
    case Literal:
        // The value is trimmed before JsStringLiteralBody escapes it, so surrounding blanks never
        // reach the string.
        text = JsStringLiteralBody(Trim(value));
        break;
    case Web:
        // Trimmed as the escaped text: an ending line break stays a backslash-n.
        text = Trim(CaractersWeb(TrimBlanks(value, true)));
        break;
    }
    // In a JavaScript string, \x3C is the escape for "<", so the page still receives the caller's
    // exact text. Example: "a<#MSG_CORPO#>" is inserted as "a\x3C#MSG_CORPO#>", which no later
    // placeholder search can match.
    return text.replace(u"<#"_qs, u"\\x3C#"_qs);
}

// Fills the command's template: its arguments are given in the row's placeholder order.
TCommandScript Fill(TCommand command, std::initializer_list<QString> args) {
    // Copies the row's Latin-1 template, then substitutes one argument per placeholder, in row
    // order rather than in the order placeholders appear in the script.
    const TCommandRow& row = CommandRow(command);
    QString text = QString::fromLatin1(row.script);
    auto arg = args.begin();
    for (const TCommandPlaceholder& placeholder : row.placeholders) {
        // Unused placeholder slots in a row have a null name, so the first null ends the list;
        // rows built with {} have no placeholders and return the template unchanged.
        if (placeholder.name == nullptr)
            break;
        // Debug builds check that exactly one argument is passed per named placeholder, neither
        // fewer here nor more at the end.
        assert(arg != args.end());
        FrmConsole_JS_AlterVar(text, QString::fromLatin1(placeholder.name),
                               PlaceholderValue(*arg++, placeholder.arg));
    }
    assert(arg == args.end());
    return {command, text};
}

// Everything after the last path separator or drive colon.
QString FileNamePart(const QString& path) {
    // lastIndexOf gives -1 when a character is absent, so a bare name keeps everything from index
    // 0. Example: "C:\docs\a.pdf" has its last backslash at 7 and yields "a.pdf"; "C:a.pdf" cuts
    // at the colon and also yields "a.pdf".
    const qsizetype cut = std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
    return path.mid(cut + 1);
}

QString OneLine(const QString& text) {
    // Every CR and LF is removed, not just those at the ends, so text wrapped over several lines
    // becomes one line.
    QString line = text;
    line.remove(u'\r');
    line.remove(u'\n');
    return line;
}

} // namespace

// A view of the whole static table, valid for the life of the program.
std::span<const TCommandRow> CommandTable() {
    return kCommands;
}

const TCommandRow& CommandRow(TCommand command) {
    // at() throws std::out_of_range for a value outside the 42 rows instead of reading past the
    // array.
    return kCommands.at(static_cast<std::size_t>(command));
}

namespace CommandScripts {

// The number is a Literal and is escaped as a string body; the text is Web and goes through
// CaractersWeb.
TCommandScript Send(const QString& vNum, const QString& vText) {
    return Fill(TCommand::Send, {vNum, vText});
}

TCommandScript SendBase64(const QString& vBase64, const QString& vNum, const QString& vFileName,
                          const QString& vText) {
    // Arguments follow the row's placeholder order (phone, file name, text, data), not this
    // function's parameter order. The path is reduced to its file name, and the data loses all
    // line breaks so it fits on one line in the string.
    return Fill(TCommand::SendBase64, {vNum, FileNamePart(vFileName), vText, OneLine(vBase64)});
}

TCommandScript SendButtons(const QString& phoneNumber, const QString& titleText, const QString& buttons,
                           const QString& footerText) {
    // buttons fills an Expression slot and is inserted unescaped, so it must already be a
    // JavaScript value such as an array.
    return Fill(TCommand::SendButtons, {phoneNumber, titleText, buttons, footerText});
}

TCommandScript SendButtonList(const QString& phoneNumber, const QString& titleText1,
                              const QString& titleText2, const QString& titleButton, const QString& options) {
    // options is inserted as raw script; the three titles are Web-escaped text.
    return Fill(TCommand::SendButtonList, {phoneNumber, titleText1, titleText2, titleButton, options});
}

TCommandScript SendContact(const QString& vNumDest, const QString& vNum) {
    return Fill(TCommand::SendContact, {vNumDest, vNum});
}

TCommandScript SendLinkPreview(const QString& vNum, const QString& vLinkPreview, const QString& vText) {
    return Fill(TCommand::SendLinkPreview, {vNum, vLinkPreview, vText});
}

TCommandScript SendLocation(const QString& vNum, const QString& vLat, const QString& vLng,
                            const QString& vName, const QString& vAddress) {
    return Fill(TCommand::SendLocation, {vNum, vLat, vLng, vName, vAddress});
}

TCommandScript SendPool(const QString& vGroupID, const QString& vTitle, const QString& vSurvey) {
    // vSurvey is an Expression and goes in unescaped; the group id and title are string contents.
    return Fill(TCommand::SendPool, {vGroupID, vTitle, vSurvey});
}

TCommandScript GetAllContacts() {
    // The no-argument getters pass an empty list and return their fixed template as is.
    return Fill(TCommand::GetAllContacts, {});
}
TCommandScript GetAllGroups() {
    return Fill(TCommand::GetAllGroups, {});
}
TCommandScript GetAllChats() {
    return Fill(TCommand::GetAllChats, {});
}
TCommandScript GetUnreadMessages() {
    return Fill(TCommand::GetUnreadMessages, {});
}
TCommandScript GetBatteryLevel() {
    return Fill(TCommand::GetBatteryLevel, {});
}
TCommandScript GetMyNumber() {
    return Fill(TCommand::GetMyNumber, {});
}

TCommandScript GetProfilePicThumbURL(const QString& AProfilePicThumbURL) {
    // The URL is escaped as a string literal body inside the call's quotes.
    return Fill(TCommand::GetProfilePicThumbURL, {AProfilePicThumbURL});
}

TCommandScript ReadMessages(const QString& vID) {
    return Fill(TCommand::ReadMessages, {vID});
}
TCommandScript DeleteMessages(const QString& vID) {
    return Fill(TCommand::DeleteMessages, {vID});
}
TCommandScript CheckIsValidNumber(const QString& vNumber) {
    return Fill(TCommand::CheckIsValidNumber, {vNumber});
}

TCommandScript NewCheckIsValidNumber(const QString& vNumber) {
    return Fill(TCommand::NewCheckIsValidNumber, {vNumber});
}

TCommandScript CheckSentMessage(const QString& vNum, const QString& vText, qint64 vSince) {
    // vSince becomes a decimal number in an Expression slot, so it reaches the script as a numeric
    // value, not a string.
    return Fill(TCommand::CheckSentMessage, {vNum, vText, QString::number(vSince)});
}
TCommandScript CheckDelivered() {
    return Fill(TCommand::CheckDelivered, {});
}
TCommandScript CheckIsConnected() {
    return Fill(TCommand::CheckIsConnected, {});
}
TCommandScript ISLoggedin() {
    return Fill(TCommand::ISLoggedin, {});
}

TCommandScript GroupAddParticipant(const QString& vIDGroup, const QString& vNumber) {
    return Fill(TCommand::GroupAddParticipant, {vIDGroup, vNumber});
}

TCommandScript GroupRemoveParticipant(const QString& vIDGroup, const QString& vNumber) {
    return Fill(TCommand::GroupRemoveParticipant, {vIDGroup, vNumber});
}

TCommandScript GroupPromoteParticipant(const QString& vIDGroup, const QString& vNumber) {
    return Fill(TCommand::GroupPromoteParticipant, {vIDGroup, vNumber});
}

TCommandScript GroupDemoteParticipant(const QString& vIDGroup, const QString& vNumber) {
    return Fill(TCommand::GroupDemoteParticipant, {vIDGroup, vNumber});
}

TCommandScript GroupLeave(const QString& vIDGroup) {
    return Fill(TCommand::GroupLeave, {vIDGroup});
}
TCommandScript GroupDelete(const QString& vIDGroup) {
    return Fill(TCommand::GroupDelete, {vIDGroup});
}
TCommandScript GroupJoinViaLink(const QString& vLinkGroup) {
    // The link is escaped as a literal; the script then reloads the group list after three
    // seconds.
    return Fill(TCommand::GroupJoinViaLink, {vLinkGroup});
}

TCommandScript CreateGroup(const QString& vGroupName, const QString& PParticipantNumber) {
    // One participant string fills the single participant placeholder; the group name is a
    // Literal, not Web-escaped.
    return Fill(TCommand::CreateGroup, {vGroupName, PParticipantNumber});
}

TCommandScript listGroupAdmins(const QString& vIDGroup) {
    return Fill(TCommand::listGroupAdmins, {vIDGroup});
}
TCommandScript listGroupContacts(const QString& vIDGroup) {
    return Fill(TCommand::listGroupContacts, {vIDGroup});
}
TCommandScript getGroupInviteLink(const QString& vIDGroup) {
    return Fill(TCommand::getGroupInviteLink, {vIDGroup});
}

TCommandScript revokeGroupInviteLink(const QString& vIDGroup) {
    return Fill(TCommand::revokeGroupInviteLink, {vIDGroup});
}

TCommandScript setNewName(const QString& newName) {
    return Fill(TCommand::setNewName, {newName});
}
TCommandScript setNewStatus(const QString& newStatus) {
    return Fill(TCommand::setNewStatus, {newStatus});
}
TCommandScript getStatus(const QString& vTelefone) {
    // The phone is a Literal; getStatus has no connection check and runs directly.
    return Fill(TCommand::getStatus, {vTelefone});
}
TCommandScript CleanChat(const QString& vTelefone) {
    return Fill(TCommand::CleanChat, {vTelefone});
}
TCommandScript fGetMe() {
    return Fill(TCommand::fGetMe, {});
}
TCommandScript Logout() {
    // The template clears local storage and reloads the page; it takes no arguments.
    return Fill(TCommand::Logout, {});
}
TCommandScript consoleClear() {
    return Fill(TCommand::consoleClear, {});
}

} // namespace CommandScripts

// The row is looked up by the script's command, so a script from any CommandScripts function
// carries its own rules here.
void RunCommand(TCommandConsole& console, const TCommandScript& script) {
    const TCommandRow& row = CommandRow(script.command);
    // When a connection is required and missing, nothing is run and EZAvozizError is thrown with
    // the localised not-connected text.
    if (row.checksConnection && !console.Conectado())
        throw EZAvozizError(Txt(Txt_Console_NotConnected));
    // Direct rows pass true and Queued rows pass false, together with the fixed "about:blank" and
    // 0.
    const bool direct = row.exec == TCommandExec::Direct;
    // Commands without a flag run on every call, with no guard against repeats.
    if (row.flag == TRequestFlag::None) {
        console.ExecuteJS(script.text, direct, u"about:blank"_qs, 0);
        return;
    }
    // The flag is a reference into the console, so setting it here is seen by later calls for the
    // same flag. While it is set, a repeat returns silently. Example: a second GetAllContacts
    // before the flag is cleared sends nothing. This function never clears the flag after a
    // successful send.
    bool& inProgress = console.RequestFlag(row.flag);
    if (inProgress)
        return;
    inProgress = true;
    try {
        console.ExecuteJS(script.text, direct, u"about:blank"_qs, 0);
    } catch (...) {
        // A request that never left must not block every later one.
        inProgress = false;
        // The flag is reset first and the original exception is then passed on unchanged to the
        // caller.
        throw;
    }
}

void ReadMessagesAndDelete(TCommandConsole& console, const QString& vID) {
    // The id is trimmed once here; the Literal placeholders would trim it again anyway.
    const QString id = Trim(vID);
    // Marks the chat as seen first, then deletes the conversation. If the first RunCommand throws,
    // the delete is not sent.
    RunCommand(console, CommandScripts::ReadMessages(id));
    RunCommand(console, CommandScripts::DeleteMessages(id));
}

void ProcessPhoneBook(const QString& PCommand,
                      const std::function<void(TRetornoAllContacts&)>& OnGetAllContactList) {
    // The record is built from the raw command text and destroyed when this function returns. A
    // callback must therefore copy what it needs rather than keep the reference. Without a
    // callback, the record is still built and then discarded.
    const auto record = std::make_unique<TRetornoAllContacts>(PCommand);
    if (OnGetAllContactList)
        OnGetAllContactList(*record);
}
