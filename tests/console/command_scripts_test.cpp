#include "console/command_scripts.h"

#include "console/classes.h"
#include "support/languages.h"
#include "support/zavoziz_error.h"

#include <QJSEngine>
#include <QStringList>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace {

using Builder = std::function<TCommandScript(const QStringList&)>;

// A page stand-in: every window.WAPI function and helper of the injected script records its
// name and arguments; timers run at once.
constexpr auto kPage = R"js(
var calls = [];
function rec(name) {
    return function() {
        calls.push({name: name, args: Array.prototype.slice.call(arguments)});
        return {then: function() { return this; }, catch: function() { return this; }};
    };
}
var window = {WAPI: new Proxy({}, {get: function(t, name) { return rec(String(name)); }})};
var WAPI = window.WAPI;
var getMyNumber = rec("getMyNumber");
var SetConsoleMessage = rec("SetConsoleMessage");
var setTimeout = function(f) { f(); };
var localStorage = {clear: rec("localStorage.clear")};
var location = {reload: rec("location.reload")};
var console = {clear: rec("console.clear")};
)js";

// Filled from the page's calls array after the script runs. error stays empty when evaluate
// returned no error value.
struct PageRun {
    QString error;       // empty when the script ran
    bool pwned = false;  // injected code ran
    QStringList names;   // functions called, in order
    QStringList strings; // every text argument, object members included
};

// A new engine for each run keeps calls and pwned from one script out of the next. The page is
// evaluated first so the script finds window.WAPI, the helpers and the immediate setTimeout. The
// page never defines pwned, so only injected code can set it.
PageRun RunInPage(const QString& script) {
    QJSEngine engine;
    engine.evaluate(QString::fromLatin1(kPage));
    PageRun run;
    const QJSValue result = engine.evaluate(script);
    if (result.isError())
        run.error = result.toString();
    run.pwned = engine.globalObject().hasProperty(u"pwned"_qs);
    const QJSValue calls = engine.globalObject().property(u"calls"_qs);
    const int count = calls.property(u"length"_qs).toInt();
    for (int i = 0; i < count; ++i) {
        const QJSValue call = calls.property(i);
        run.names << call.property(u"name"_qs).toString();
        const QJSValue args = call.property(u"args"_qs);
        for (int a = 0; a < args.property(u"length"_qs).toInt(); ++a) {
            const QJSValue arg = args.property(a);
            if (arg.isString())
                run.strings << arg.toString();
            else if (arg.isObject() && !arg.isArray()) {
                for (const char* key : {"lat", "lng", "name", "address"})
                    run.strings << arg.property(QString::fromLatin1(key)).toString();
            }
        }
    }
    return run;
}

// Builders taking their arguments in the order of the row's placeholders.
const std::map<TCommand, Builder>& Builders() {
    using namespace CommandScripts;
    // Built once. at() throws std::out_of_range for a command without a builder. SendBase64
    // reorders its arguments: the row's order is phone, file, caption, data, and the builder takes
    // the data first. For CheckSentMessage, toLongLong gives 0 for text that is no integer.
    static const std::map<TCommand, Builder> builders = {
        {TCommand::Send, [](const QStringList& a) { return Send(a[0], a[1]); }},
        {TCommand::SendBase64, [](const QStringList& a) { return SendBase64(a[3], a[0], a[1], a[2]); }},
        {TCommand::SendButtons, [](const QStringList& a) { return SendButtons(a[0], a[1], a[2], a[3]); }},
        {TCommand::SendButtonList,
         [](const QStringList& a) { return SendButtonList(a[0], a[1], a[2], a[3], a[4]); }},
        {TCommand::SendContact, [](const QStringList& a) { return SendContact(a[0], a[1]); }},
        {TCommand::SendLinkPreview, [](const QStringList& a) { return SendLinkPreview(a[0], a[1], a[2]); }},
        {TCommand::SendLocation,
         [](const QStringList& a) { return SendLocation(a[0], a[1], a[2], a[3], a[4]); }},
        {TCommand::SendPool, [](const QStringList& a) { return SendPool(a[0], a[1], a[2]); }},
        {TCommand::GetAllContacts, [](const QStringList&) { return GetAllContacts(); }},
        {TCommand::GetAllGroups, [](const QStringList&) { return GetAllGroups(); }},
        {TCommand::GetAllChats, [](const QStringList&) { return GetAllChats(); }},
        {TCommand::GetUnreadMessages, [](const QStringList&) { return GetUnreadMessages(); }},
        {TCommand::GetBatteryLevel, [](const QStringList&) { return GetBatteryLevel(); }},
        {TCommand::GetMyNumber, [](const QStringList&) { return GetMyNumber(); }},
        {TCommand::GetProfilePicThumbURL, [](const QStringList& a) { return GetProfilePicThumbURL(a[0]); }},
        {TCommand::ReadMessages, [](const QStringList& a) { return ReadMessages(a[0]); }},
        {TCommand::DeleteMessages, [](const QStringList& a) { return DeleteMessages(a[0]); }},
        {TCommand::CheckIsValidNumber, [](const QStringList& a) { return CheckIsValidNumber(a[0]); }},
        {TCommand::NewCheckIsValidNumber, [](const QStringList& a) { return NewCheckIsValidNumber(a[0]); }},
        {TCommand::CheckSentMessage,
         [](const QStringList& a) { return CheckSentMessage(a[0], a[1], a[2].toLongLong()); }},
        {TCommand::CheckDelivered, [](const QStringList&) { return CheckDelivered(); }},
        {TCommand::CheckIsConnected, [](const QStringList&) { return CheckIsConnected(); }},
        {TCommand::ISLoggedin, [](const QStringList&) { return ISLoggedin(); }},
        {TCommand::GroupAddParticipant, [](const QStringList& a) { return GroupAddParticipant(a[0], a[1]); }},
        {TCommand::GroupRemoveParticipant,
         [](const QStringList& a) { return GroupRemoveParticipant(a[0], a[1]); }},
        {TCommand::GroupPromoteParticipant,
         [](const QStringList& a) { return GroupPromoteParticipant(a[0], a[1]); }},
        {TCommand::GroupDemoteParticipant,
         [](const QStringList& a) { return GroupDemoteParticipant(a[0], a[1]); }},
        {TCommand::GroupLeave, [](const QStringList& a) { return GroupLeave(a[0]); }},
        {TCommand::GroupDelete, [](const QStringList& a) { return GroupDelete(a[0]); }},
        {TCommand::GroupJoinViaLink, [](const QStringList& a) { return GroupJoinViaLink(a[0]); }},
        {TCommand::CreateGroup, [](const QStringList& a) { return CreateGroup(a[0], a[1]); }},
        {TCommand::listGroupAdmins, [](const QStringList& a) { return listGroupAdmins(a[0]); }},
        {TCommand::listGroupContacts, [](const QStringList& a) { return listGroupContacts(a[0]); }},
        {TCommand::getGroupInviteLink, [](const QStringList& a) { return getGroupInviteLink(a[0]); }},
        {TCommand::revokeGroupInviteLink, [](const QStringList& a) { return revokeGroupInviteLink(a[0]); }},
        {TCommand::setNewName, [](const QStringList& a) { return setNewName(a[0]); }},
        {TCommand::setNewStatus, [](const QStringList& a) { return setNewStatus(a[0]); }},
        {TCommand::getStatus, [](const QStringList& a) { return getStatus(a[0]); }},
        {TCommand::CleanChat, [](const QStringList& a) { return CleanChat(a[0]); }},
        {TCommand::fGetMe, [](const QStringList&) { return fGetMe(); }},
        {TCommand::Logout, [](const QStringList&) { return Logout(); }},
        {TCommand::consoleClear, [](const QStringList&) { return consoleClear(); }},
    };
    return builders;
}

// Short names keep the case rows compact: Yes and No for conn, D and Q for exec.
constexpr bool Yes = true;
constexpr bool No = false;
constexpr TCommandExec D = TCommandExec::Direct;
constexpr TCommandExec Q = TCommandExec::Queued;

// conn and exec are compared with the row's checksConnection and exec. expected is the exact
// script, as UTF-8.
struct ScriptCase {
    TCommand command;
    QStringList args; // in placeholder order
    const char* expected;
    bool conn;
    TCommandExec exec;
};

const QString kPhone = u" 5511999@c.us "_qs;
const QString kGroup = u"\t123-456@g.us \n"_qs;

// Web-escaped arguments turn line breaks and break tags into backslash-n; literal ones keep a
// "<br>" as text and escape what the literal needs; expressions go in as given. Every argument
// is trimmed of blanks and control characters.
const std::vector<ScriptCase>& ScriptCases() {
    // For Send, " Diz \"oi\"\r\nfim<br> " is trimmed, the CR LF becomes a backslash-n escape,
    // "<br>" becomes a space plus backslash-n, and the quotes are escaped. SendBase64 keeps only
    // the name after the last slash, backslash or colon ("foto 1.png", "relatorio.pdf") and drops
    // the line breaks inside the data. The SendButtons footer keeps "<br>" as text, and setNewName
    // loses its leading and trailing control characters.
    static const std::vector<ScriptCase> cases = {
        {TCommand::Send,
         {kPhone, u" Diz \"oi\"\r\nfim<br> "_qs},
         R"js(window.WAPI.sendMessageToID("5511999@c.us","Diz \"oi\"\nfim \n"))js",
         Yes,
         D},
        {TCommand::SendBase64,
         {kPhone, u" C:\\docs\\sub/foto 1.png "_qs, u" legenda\r\n "_qs, u" iVBOR\r\nw0KG\ngo= "_qs},
         R"js(window.WAPI.sendImage("iVBORw0KGgo=","5511999@c.us", "foto 1.png", "legenda\n"))js",
         Yes,
         D},
        {TCommand::SendBase64,
         {kPhone, u"D:relatorio.pdf"_qs, u""_qs, u"QUJD"_qs},
         R"js(window.WAPI.sendImage("QUJD","5511999@c.us", "relatorio.pdf", ""))js",
         Yes,
         D},
        {TCommand::SendButtons,
         {kPhone, u" Título \"A\"<br> "_qs, u" [{id:1,text:\"Sim\"}] "_qs, u" rodapé \"B\"<br> "_qs},
         R"js(window.WAPI.sendButtons("5511999@c.us","Título \"A\" \n",[{id:1,text:"Sim"}],"rodapé \"B\"<br>"))js",
         Yes,
         D},
        {TCommand::SendButtonList,
         {kPhone, u" T1\r\n "_qs, u" T2 "_qs, u"Escolha\""_qs, u" [{title:\"s\",rows:[]}] "_qs},
         R"js(window.WAPI.sendOptions("5511999@c.us","T1\n","","T2","Escolha\"",[{title:"s",rows:[]}]))js",
         Yes,
         D},
        {TCommand::SendContact,
         {kPhone, u" 5522\"@c.us "_qs},
         R"js(window.WAPI.sendContact("5511999@c.us", "5522\"@c.us"))js",
         Yes,
         D},
        {TCommand::SendLinkPreview,
         {kPhone, u" https://x.y/a?b=\"c\" "_qs, u" Veja<br/>isto "_qs},
         R"js(window.WAPI.sendLinkWithAutoPreview("5511999@c.us", "https://x.y/a?b=\"c\"", "Veja \nisto"))js",
         Yes,
         D},
        {TCommand::SendLocation,
         {kPhone, u" -23.5 "_qs, u" -46.6 "_qs, u" Loja \"1\" "_qs, u" Rua A\r\nSP "_qs},
         R"js(window.WAPI.sendLocation("5511999@c.us",{lat:"-23.5",lng:"-46.6",name:"Loja \"1\"",address:"Rua A\nSP",});)js",
         Yes,
         D},
        {TCommand::SendPool,
         {kGroup, u" Qual?<br /> "_qs, u" [\"a\",\"b\"] "_qs},
         R"js(window.WAPI.sendPool("123-456@g.us","Qual? \n", ["a","b"]))js",
         No,
         D},
        {TCommand::GetAllContacts, {}, "window.WAPI.getAllContacts();", No, Q},
        {TCommand::GetAllGroups, {}, "window.WAPI.getAllGroups();", No, Q},
        {TCommand::GetAllChats, {}, "window.WAPI.getAllChats();", No, Q},
        {TCommand::GetUnreadMessages,
         {},
         R"js(window.WAPI.getUnreadMessages(includeMe="True", includeNotifications="True", use_unread_count="True");)js",
         No,
         Q},
        {TCommand::GetBatteryLevel, {}, "window.WAPI.getBatteryLevel();", No, Q},
        {TCommand::GetMyNumber, {}, "getMyNumber();", No, Q},
        {TCommand::GetProfilePicThumbURL,
         {u" https://p/x.jpg "_qs},
         R"js(window.WAPI.teste("https://p/x.jpg");)js",
         No,
         Q},
        {TCommand::ReadMessages, {kPhone}, R"js(window.WAPI.sendSeen("5511999@c.us"))js", No, Q},
        {TCommand::DeleteMessages, {kPhone}, R"js(window.WAPI.deleteConversation("5511999@c.us"))js", No, Q},
        {TCommand::CheckIsValidNumber,
         {kPhone},
         R"js(window.WAPI.isValidNumber("5511999@c.us").then(result => SetConsoleMessage("GetCheckIsValidNumber", JSON.stringify(result))).catch(error => SetConsoleMessage("GetCheckIsValidNumber", JSON.stringify(error)));)js",
         Yes,
         Q},
        {TCommand::NewCheckIsValidNumber,
         {kPhone},
         R"js(window.WAPI.checkNumberStatus("5511999@c.us");)js",
         Yes,
         Q},
        // The text as Send writes it (line breaks as escapes, quotes unable to end the literal),
        // the time as a plain integer.
        {TCommand::CheckSentMessage,
         {kPhone, u" Olá \"Ana\"\r\nfim "_qs, u"1700000000"_qs},
         R"js(window.WAPI.checkSentMessage("5511999@c.us","Olá \"Ana\"\nfim",1700000000);)js",
         Yes,
         Q},
        {TCommand::CheckDelivered, {}, "window.WAPI.getDelivered();", No, Q},
        {TCommand::CheckIsConnected, {}, "window.WAPI.isConnected();", No, Q},
        {TCommand::ISLoggedin, {}, "WAPI.isLoggedIn();", No, Q},
        {TCommand::GroupAddParticipant,
         {kGroup, kPhone},
         R"js(window.WAPI.addParticipant("123-456@g.us", "5511999@c.us");setTimeout(function(){ window.WAPI.getGroupParticipantIDs("123-456@g.us"); }, 3000);)js",
         Yes,
         D},
        {TCommand::GroupRemoveParticipant,
         {kGroup, kPhone},
         R"js(window.WAPI.removeParticipant("123-456@g.us", "5511999@c.us");setTimeout(function(){ window.WAPI.getGroupParticipantIDs("123-456@g.us"); }, 3000);)js",
         Yes,
         D},
        {TCommand::GroupPromoteParticipant,
         {kGroup, kPhone},
         R"js(window.WAPI.promoteParticipant("123-456@g.us", "5511999@c.us");setTimeout(function(){ window.WAPI.getGroupAdmins("123-456@g.us"); }, 3000);)js",
         Yes,
         D},
        {TCommand::GroupDemoteParticipant,
         {kGroup, kPhone},
         R"js(window.WAPI.demoteParticipant("123-456@g.us", "5511999@c.us");setTimeout(function(){ window.WAPI.getGroupAdmins("123-456@g.us"); }, 3000);)js",
         Yes,
         D},
        {TCommand::GroupLeave, {kGroup}, R"js(window.WAPI.leaveGroup("123-456@g.us");)js", Yes, D},
        {TCommand::GroupDelete,
         {kGroup},
         R"js(window.WAPI.deleteConversation("123-456@g.us");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)js",
         Yes,
         D},
        {TCommand::GroupJoinViaLink,
         {u" https://chat.x/AbC "_qs},
         R"js(window.WAPI.joinGroupViaLink("https://chat.x/AbC");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)js",
         Yes,
         D},
        {TCommand::CreateGroup,
         {u" Família \"Silva\" "_qs, kPhone},
         R"js(window.WAPI.createGroup("Família \"Silva\"", "5511999@c.us");setTimeout(function(){ window.WAPI.getAllGroups(); }, 3000);)js",
         Yes,
         D},
        {TCommand::listGroupAdmins, {kGroup}, R"js(window.WAPI.getGroupAdmins("123-456@g.us");)js", No, D},
        {TCommand::listGroupContacts,
         {kGroup},
         R"js(window.WAPI.getGroupParticipantIDs("123-456@g.us");)js",
         No,
         D},
        {TCommand::getGroupInviteLink,
         {kGroup},
         R"js(window.WAPI.getGroupInviteLink("123-456@g.us");)js",
         No,
         D},
        {TCommand::revokeGroupInviteLink,
         {kGroup},
         R"js(window.WAPI.revokeGroupInviteLink("123-456@g.us");)js",
         No,
         D},
        {TCommand::setNewName,
         {u"\t\u0001 Zé<br>\u0002\n"_qs},
         R"js(window.WAPI.setMyName("Zé<br>");)js",
         No,
         D},
        {TCommand::setNewStatus,
         {u" Em \"férias\"\r\n"_qs},
         R"js(window.WAPI.setMyStatus("Em \"férias\"");)js",
         No,
         D},
        {TCommand::getStatus, {kPhone}, R"js(window.WAPI.getStatus("5511999@c.us");)js", No, D},
        {TCommand::CleanChat, {kPhone}, R"js(window.WAPI.clearChat("5511999@c.us");)js", No, D},
        {TCommand::fGetMe, {}, "window.WAPI.getMe();", No, D},
        {TCommand::Logout, {}, "localStorage.clear(); location.reload();", No, D},
        {TCommand::consoleClear, {}, "console.clear();", No, D},
        // A value holding a later placeholder stays what it is: a literal's "<#" is written as
        // an escape, so nothing can be filled into it afterwards.
        {TCommand::SendButtons,
         {u"<#MSG_BUTTONS#>"_qs, u"<#msg_footer#>"_qs, u"[]"_qs, u"f"_qs},
         R"js(window.WAPI.sendButtons("\x3C#MSG_BUTTONS#>","\x3C#msg_footer#>",[],"f"))js",
         Yes,
         D},
    };
    return cases;
}

// For each case the test checks the exact text, the row flags, and a clean run in the page with at
// least one call. covered is a set, so the second SendButtons case counts once. Comparing its size
// with CommandTable() fails when a table command has no case.
TEST(CommandScripts, EveryCommandBuildsItsExactScriptAndRunsInThePage) {
    std::set<TCommand> covered;
    for (const ScriptCase& c : ScriptCases()) {
        const TCommandRow& row = CommandRow(c.command);
        SCOPED_TRACE(row.method);
        covered.insert(c.command);
        const TCommandScript script = Builders().at(c.command)(c.args);
        EXPECT_EQ(script.command, c.command);
        EXPECT_EQ(script.text, QString::fromUtf8(c.expected));
        EXPECT_EQ(row.checksConnection, c.conn);
        EXPECT_EQ(row.exec, c.exec);
        const PageRun run = RunInPage(script.text);
        EXPECT_TRUE(run.error.isEmpty()) << run.error.toStdString();
        EXPECT_FALSE(run.names.isEmpty());
    }
    EXPECT_EQ(covered.size(), CommandTable().size());
}

// The page's setTimeout runs its function at once, so the follow-up participant query is recorded
// right after addParticipant, with the group id passed a second time.
TEST(CommandScripts, TheFollowUpsReachThePageAfterTheChange) {
    const PageRun run = RunInPage(CommandScripts::GroupAddParticipant(kGroup, kPhone).text);
    EXPECT_EQ(run.names, (QStringList{u"addParticipant"_qs, u"getGroupParticipantIDs"_qs}));
    EXPECT_EQ(run.strings, (QStringList{u"123-456@g.us"_qs, u"5511999@c.us"_qs, u"123-456@g.us"_qs}));
}

// Values that try to end their literal, escape its closing quote, end the line, close a script
// element or smuggle in a placeholder of a later argument.
const QStringList& HostileValues() {
    // One value holds U+2028 and U+2029, which JavaScript source treats as line terminators.
    // Another holds NUL and ESC.
    static const QStringList values = {
        u"x\"); pwned = true; (\""_qs,
        u"x\\\"); pwned = true; //"_qs,
        u"x\\"_qs,
        u"x'); pwned = true; ('"_qs,
        u"</script><script>pwned = true</script>"_qs,
        u"a\u2028pwned = true;\u2029b"_qs,
        u"a\u0000b\u001bc"_qs,
        u"<#MSG_BUTTONS#><#MSG_OPTIONS#><#MSG_SURVEY#><#MSG_CORPO#><#MSG_BASE64#><#GROUP_ID#>"_qs,
        u"${pwned = true}"_qs,
    };
    return values;
}

// What the page receives for a hostile text (which holds no line break, break tag or
// backslash-r, so message-body escaping gives it back unchanged too).
QString Received(TCommand command, int placeholder, const QString& value) {
    // For the file name the builder sends only the part after the last '/', '\\' or ':', so
    // "</script><script>pwned = true</script>" arrives as "script>". When none of the three
    // occurs, max gives -1 and mid(0) keeps the whole value.
    if (command == TCommand::SendBase64 && placeholder == 1) // only the file-name part is sent
        return value.mid(
            std::max({value.lastIndexOf(u'/'), value.lastIndexOf(u'\\'), value.lastIndexOf(u':')}) + 1);
    return value;
}

// Each non-expression placeholder of every table row gets each hostile value in turn, while the
// other placeholders get harmless fillers. The run must parse, must not set pwned, and must pass
// the value to the page unchanged, or only its file-name part for SendBase64.
TEST(CommandScripts, HostileTextsStayInsideTheirLiteral) {
    for (const TCommandRow& row : CommandTable()) {
        int count = 0;
        // The used entries of placeholders come first, and the first entry with a null name ends
        // them.
        while (count < int(row.placeholders.size()) && row.placeholders[count].name != nullptr)
            ++count;
        for (int target = 0; target < count; ++target) {
            // Expression placeholders are inserted as code, so only literal placeholders get
            // hostile text.
            if (row.placeholders[target].arg == TScriptArg::Expression)
                continue;
            for (const QString& hostile : HostileValues()) {
                SCOPED_TRACE(std::string(row.method) + " #" + std::to_string(target) + " " +
                             hostile.toStdString());
                QStringList args;
                for (int i = 0; i < count; ++i)
                    args << (row.placeholders[i].arg == TScriptArg::Expression ? u"[1]"_qs : u"ok"_qs);
                args[target] = hostile;
                const TCommandScript script = Builders().at(row.command)(args);
                const PageRun run = RunInPage(script.text);
                EXPECT_TRUE(run.error.isEmpty()) << run.error.toStdString() << "\n"
                                                 << script.text.toStdString();
                EXPECT_FALSE(run.pwned) << script.text.toStdString();
                EXPECT_TRUE(run.strings.contains(Received(row.command, target, hostile)))
                    << script.text.toStdString();
            }
        }
    }
}

// A sent-message check compares with what a send gave the page: the same text must arrive.
TEST(CommandScripts, SentMessageCheckGivesThePageTheTextASendGivesIt) {
    // Each script passes exactly two strings to the page, the phone and the text. The
    // CheckSentMessage time is a number, so it is not collected. The extra texts carry CR LF,
    // "<br>", a literal backslash-r and a literal backslash-n, so both builders' escaping is
    // compared.
    QStringList texts = HostileValues();
    texts << u" linha 1\r\nlinha 2<br>\\r fim \r\n"_qs << u"\\n literal"_qs;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const PageRun sent = RunInPage(CommandScripts::Send(kPhone, text).text);
        const PageRun checked = RunInPage(CommandScripts::CheckSentMessage(kPhone, text, 1).text);
        ASSERT_EQ(sent.strings.size(), 2);
        ASSERT_EQ(checked.strings.size(), 2);
        EXPECT_EQ(checked.strings, sent.strings);
    }
}

// A console stand-in that records what it is asked to execute.
class RecordingConsole final : public TCommandConsole {
public:
    // One ExecuteJS call: the script, whether it ran direct, and the url and start line it was
    // given.
    struct Executed {
        QString script;
        bool direct;
        QString url;
        int line;
    };
    bool conectado = true;
    bool refuse = false; // ExecuteJS throws, as the real one does while not connected
    bool gettingContact = false;
    bool gettingChats = false;
    std::vector<Executed> executed;

    bool Conectado() const override { return conectado; }
    void ExecuteJS(const QString& PScript, bool PDirect, const QString& Purl, int pStartline) override {
        if (refuse)
            throw EZAvozizError(Txt(Txt_Console_NotConnected));
        executed.push_back({PScript, PDirect, Purl, pStartline});
    }
    // Any flag other than GettingContact maps to gettingChats. Returning a reference lets the
    // caller set and clear the flag in place.
    bool& RequestFlag(TRequestFlag flag) override {
        return flag == TRequestFlag::GettingContact ? gettingContact : gettingChats;
    }
};

TEST(CommandScripts, RunExecutesInTheRowsModeAfterItsConnectionTest) {
    RecordingConsole console;
    RunCommand(console, CommandScripts::Send(kPhone, u"oi"_qs));
    RunCommand(console, CommandScripts::ReadMessages(kPhone));
    ASSERT_EQ(console.executed.size(), 2u);
    EXPECT_TRUE(console.executed[0].direct);
    EXPECT_FALSE(console.executed[1].direct);
    EXPECT_EQ(console.executed[1].url, u"about:blank"_qs);
    EXPECT_EQ(console.executed[1].line, 0);

    console.conectado = false;
    try {
        RunCommand(console, CommandScripts::Send(kPhone, u"oi"_qs));
        ADD_FAILURE() << "a command that tests the connection ran while not connected";
    } catch (const EZAvozizError& e) {
        EXPECT_EQ(e.message(), Txt(Txt_Console_NotConnected));
    }
    EXPECT_EQ(console.executed.size(), 2u);
    // The others leave that test to ExecuteJS.
    RunCommand(console, CommandScripts::getStatus(kPhone));
    EXPECT_EQ(console.executed.size(), 3u);
}

// A second chat or contact list is skipped while its flag is set. Group lists are not held back by
// a flag, so both run, which gives 4. Clearing gettingChats, as an arriving answer would, lets the
// next chat list through.
TEST(CommandScripts, ListRequestsWaitForTheirAnswer) {
    RecordingConsole console;
    RunCommand(console, CommandScripts::GetAllChats());
    RunCommand(console, CommandScripts::GetAllChats());
    RunCommand(console, CommandScripts::GetAllContacts());
    RunCommand(console, CommandScripts::GetAllContacts());
    RunCommand(console, CommandScripts::GetAllGroups());
    RunCommand(console, CommandScripts::GetAllGroups());
    EXPECT_EQ(console.executed.size(), 4u); // one chat list, one contact list, two group lists
    EXPECT_TRUE(console.gettingChats);
    EXPECT_TRUE(console.gettingContact);

    console.gettingChats = false; // a chat-list answer arrived
    RunCommand(console, CommandScripts::GetAllChats());
    EXPECT_EQ(console.executed.size(), 5u);
}

// When ExecuteJS throws, the flag is left false, so the refused request does not block the retry.
TEST(CommandScripts, ARefusedListRequestDoesNotBlockTheNextOne) {
    RecordingConsole console;
    console.refuse = true;
    EXPECT_THROW(RunCommand(console, CommandScripts::GetAllChats()), EZAvozizError);
    EXPECT_FALSE(console.gettingChats);
    console.refuse = false;
    RunCommand(console, CommandScripts::GetAllChats());
    EXPECT_EQ(console.executed.size(), 1u);
}

// Both scripts are queued, seen before delete, with the exact texts the single commands build.
TEST(CommandScripts, ReadMessagesAndDeleteQueuesSeenThenDelete) {
    RecordingConsole console;
    ReadMessagesAndDelete(console, kPhone);
    ASSERT_EQ(console.executed.size(), 2u);
    EXPECT_EQ(console.executed[0].script, u"window.WAPI.sendSeen(\"5511999@c.us\")"_qs);
    EXPECT_EQ(console.executed[1].script, u"window.WAPI.deleteConversation(\"5511999@c.us\")"_qs);
    EXPECT_FALSE(console.executed[0].direct);
    EXPECT_FALSE(console.executed[1].direct);
}

// ProcessPhoneBook decodes the reply into TRetornoAllContacts and passes it to the handler. The
// ASSERT_EQ inside the lambda returns only from the lambda.
TEST(CommandScripts, APhoneBookReachesTheEngineAndIsFreedAfterwards) {
    const QString reply = u"{\"result\":[{\"id\":\"5511999@c.us\",\"name\":\"Ana\"}]}"_qs;
    QString seen;
    ProcessPhoneBook(reply, [&seen](TRetornoAllContacts& contacts) {
        ASSERT_EQ(contacts.result().size(), 1u);
        seen = contacts.result()[0]->Name();
    });
    EXPECT_EQ(seen, u"Ana"_qs);

    // A failing handler gets its error back; the record still goes (the sanitizer build
    // would report it otherwise).
    EXPECT_THROW(ProcessPhoneBook(reply, [](TRetornoAllContacts&) { throw EZAvozizError(u"handler"_qs); }),
                 EZAvozizError);
    // An empty std::function is accepted, and the call returns without throwing.
    ProcessPhoneBook(reply, {}); // no handler assigned
}

} // namespace
