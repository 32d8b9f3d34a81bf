/*
 * Unit tests pin down the support helpers: placeholder substitution in scripts, escaping of text
 * for JavaScript string literals, data-URL headers chosen from a file extension, version
 * comparison, header-name lookup, digit extraction and JSON pretty-printing. They also cover the
 * developer warning, the hourly console log and the event-pumping sleep. Most tests are
 * table-driven and stream the input with each failure. The log tests point the engine's log target
 * at a temporary folder through a fake and clear the target again afterwards.
 */
#include "support/diversos.h"

#include "support/languages.h"
#include "tests/common/qt_printers.h"
#include "tests/common/scripted_dialogs.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJSEngine>
#include <QJsonDocument>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

struct TextCase {
    QString input;
    QString expected;
};

// The name may be given with or without the angle brackets and matches in any letter case. Every
// occurrence is replaced in one pass, so a value that contains the placeholder is left as
// inserted. An empty name changes nothing. The function edits the script in place and also returns
// it.
TEST(FrmConsoleJsAlterVar, ReplacesPlaceholdersIgnoringCase) {
    struct Case {
        QString script, name, value, expected;
    };
    const QString send = uR"(window.WAPI.sendMessageToID("<#MSG_PHONE#>","<#MSG_CORPO#>"))"_s;
    const Case cases[] = {
        {send, u"#msg_phone#"_s, u"5511@c.us"_s,
         uR"(window.WAPI.sendMessageToID("5511@c.us","<#MSG_CORPO#>"))"_s},
        {u"<#A#>-<#a#>-<#A#>"_s, u"#A#"_s, u"x"_s, u"x-x-x"_s},
        // A value holding the placeholder is not substituted again.
        {u"<#A#>"_s, u"#A#"_s, u"<#A#><#a#>"_s, u"<#A#><#a#>"_s},
        {u"<#A#>"_s, u"<#A#>"_s, u"v"_s, u"v"_s},
        {send, QString(), u"v"_s, send},
    };
    for (const Case& c : cases) {
        QString script = c.script;
        EXPECT_EQ(FrmConsole_JS_AlterVar(script, c.name, c.value), c.expected) << c.script.toStdString();
        EXPECT_EQ(script, c.expected) << c.script.toStdString();
    }
}

TEST(CaractersWeb, ReplacementsAndEscapes) {
    const TextCase cases[] = {
        {u"a\r\nb"_s, uR"(a\nb)"_s},
        {u"a\nb"_s, uR"(a \nb)"_s},
        {u"a\rb"_s, u"ab"_s},
        {uR"(say "hi")"_s, uR"(say \"hi\")"_s},
        {u"x<br/>y"_s, uR"(x \ny)"_s},
        {u"x<br />y"_s, uR"(x \ny)"_s},
        {u"x<br>y"_s, uR"(x \ny)"_s},
        {u"x<BR>y"_s, u"x<BR>y"_s},
        {uR"(C:\reports)"_s, u"C:eports"_s},
        {uR"(one\ntwo)"_s, uR"(one\ntwo)"_s},
        {u"it's"_s, u"it's"_s},
        // Backslashes of the text itself no longer act as escapes.
        {uR"(a\b)"_s, uR"(a\\b)"_s},
        {uR"(a\"b)"_s, uR"(a\\\"b)"_s},
        {uR"(end\)"_s, uR"(end\\)"_s},
        {u"a\u2028b\u2029c"_s, uR"(a\u2028b\u2029c)"_s},
        {u"a\tb"_s, uR"(a\u0009b)"_s},
        {u"</script>"_s, uR"(<\/script>)"_s},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(CaractersWeb(c.input), c.expected) << c.input.toStdString();
}

// Hostile texts placed in a command script the way the console places them: an id through
// JsStringLiteralBody, a message body through CaractersWeb. The page must receive the
// intended strings and run nothing else.
TEST(ScriptLiterals, HostileTextsStayInsideTheirLiteral) {
    const QString lf = u"\n"_s;
    // A valid surrogate pair followed by lone high and low surrogates must pass through both
    // helpers unchanged.
    const QString surrogates = u"😀"_s + QChar(0xD800) + u"x"_s + QChar(0xDC00);
    // Tab, other C0 controls, DEL and ESC are included alongside printable text.
    const QString controls = u"a\tb"_s + QChar(0x01) + u"c"_s + QChar(0x7F) + QChar(0x1B);
    // Text, and what CaractersWeb's literal must evaluate to (its replacements, with
    // backslash-n as a line break).
    const TextCase cases[] = {
        {uR"("+(pwned=1)+")"_s, uR"("+(pwned=1)+")"_s},
        {uR"(\"+(pwned=1)+\")"_s, uR"(\"+(pwned=1)+\")"_s},
        {uR"(\"+(pwned=1));//)"_s, uR"(\"+(pwned=1));//)"_s},
        {uR"(\\"+(pwned=1)//)"_s, uR"(\\"+(pwned=1)//)"_s},
        {uR"(abc\)"_s, uR"(abc\)"_s},
        {uR"(a\nb)"_s, u"a"_s + lf + u"b"_s},
        {u"a\r\nb"_s, u"a"_s + lf + u"b"_s},
        {u"a\nb"_s, u"a "_s + lf + u"b"_s},
        {u"a\\\r\nb"_s, u"a\\"_s + lf + u"b"_s},
        {uR"(a\\nb)"_s, u"a\\"_s + lf + u"b"_s},
        {u"a\u2028b\u2029c"_s, u"a\u2028b\u2029c"_s},
        {u"</script><script>pwned=1</script>"_s, u"</script><script>pwned=1</script>"_s},
        {uR"(\u0041\x41\0\'\)"_s, uR"(\u0041\x41\0\'\)"_s},
        {controls, controls},
        {surrogates, surrogates},
        {u"x<br/>y<br />z<BR>w"_s, u"x "_s + lf + u"y "_s + lf + u"z<BR>w"_s},
        {uR"(C:\reports\new)"_s, u"C:eports"_s + lf + u"ew"_s},
    };
    // The script collects the two arguments its send call receives. The id slot is filled through
    // JsStringLiteralBody and must round-trip the text exactly, while the body slot is filled
    // through CaractersWeb and must evaluate to the expected text. Each case must leave no 'pwned'
    // global, raise no error and yield exactly two strings.
    for (const TextCase& c : cases) {
        QString script =
            uR"(var got = []; function send(a, b) { got.push(a, b); } send("<#ID#>","<#BODY#>"); got)"_s;
        FrmConsole_JS_AlterVar(script, u"#ID#"_s, JsStringLiteralBody(c.input));
        FrmConsole_JS_AlterVar(script, u"#BODY#"_s, CaractersWeb(c.input));
        QJSEngine engine;
        const QJSValue got = engine.evaluate(script);
        EXPECT_FALSE(engine.globalObject().hasProperty(u"pwned"_s)) << c.input.toStdString();
        EXPECT_FALSE(got.isError()) << got.toString().toStdString() << " for " << c.input.toStdString();
        EXPECT_EQ(got.property(u"length"_s).toInt(), 2) << c.input.toStdString();
        EXPECT_EQ(got.property(0).toString(), c.input);
        EXPECT_EQ(got.property(1).toString(), c.expected);
    }
    // JsStringLiteralBody keeps CR and CRLF as they are, unlike CaractersWeb, which rewrites them.
    const QString crlf = u"a\r\nb\rc"_s;
    QJSEngine engine;
    EXPECT_EQ(engine.evaluate(u'"' + JsStringLiteralBody(crlf) + u'"').toString(), crlf);
}

// The extension is taken after the last dot and lowercased into the header. An extension found
// inside a known audio, video or image name takes that type (f, jpe and p3 included), and anything
// else falls under application. A name without an extension, including one whose only dot is in a
// directory, gives an empty subtype, and a 60-letter extension is cut to 50.
TEST(StrExtFileBase64Type, HeaderPerExtension) {
    const TextCase cases[] = {
        {u"voice.OGG"_s, u"data:audio/ogg;base64,"_s},
        {u"clip.mp4"_s, u"data:application/mp4;base64,"_s},
        {u"song.mp3"_s, u"data:audio/mp3;base64,"_s},
        {u"film.avi"_s, u"data:video/avi;base64,"_s},
        {u"film.MPEG"_s, u"data:video/mpeg;base64,"_s},
        {u"pic.jpeg"_s, u"data:image/jpeg;base64,"_s},
        {u"photo.PNG"_s, u"data:image/png;base64,"_s},
        {u"scan.jpe"_s, u"data:image/jpe;base64,"_s},
        {u"x.f"_s, u"data:image/f;base64,"_s},
        {u"note.txt"_s, u"data:application/txt;base64,"_s},
        {u"file.pdf"_s, u"data:application/pdf;base64,"_s},
        {u"sound.p3"_s, u"data:audio/p3;base64,"_s},
        // "mp" occurs in "f_bmp", which is tried before "f_mp3".
        {u"sound.mp"_s, u"data:image/mp;base64,"_s},
        {u"archive.tar.gz"_s, u"data:application/gz;base64,"_s},
        {u"README"_s, u"data:application/;base64,"_s},
        {u"dir.d/README"_s, u"data:application/;base64,"_s},
        {u"C:\\dir.d\\README"_s, u"data:application/;base64,"_s},
        {QString(), u"data:application/;base64,"_s},
        {u"x."_s + QString(60, u'a'), u"data:application/"_s + QString(50, u'a') + u";base64,"_s},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(StrExtFile_Base64Type(c.input), c.expected) << c.input.toStdString();
}

TEST(VerificaCompatibilidadeVersao, ComparesPaddedComponents) {
    struct Case {
        QString minimum, atHand;
        bool compatible;
    };
    const Case cases[] = {
        {u"4.0.3.4"_s, u"4.0.3.4"_s, true},
        {u"4.0.3.5"_s, u"4.0.3.4"_s, false},
        {u"78.3.0"_s, u"79.0.0"_s, true},
        {u"4.0.3.4"_s, u"abc"_s, false},
        {u"abc"_s, u"1.0"_s, true},
        {u"5.0"_s, u"4.0.3.4"_s, true},
        {u"4.0.2"_s, u"4.0.10"_s, false},
        {u"4,0,3,4"_s, u"4.0.3.4"_s, true},
        {u"4.1"_s, u"4..1"_s, true},
        {u"4.0.3.5"_s, u"4..0.3.4"_s, false},
        {u"1234.1"_s, u"123.1"_s, true},
        {u"1"_s, QString(), false},
        // Too long for 64 bits: reads as 0.
        {u"9.9.9.9.9.9.9"_s, u"0.1"_s, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VerificaCompatibilidadeVersao(c.minimum, c.atHand), c.compatible)
            << c.minimum.toStdString() << " <= " << c.atHand.toStdString();
}

// Surrounding whitespace is trimmed and case is ignored. An exact name, with or without the Th_
// prefix, wins over a partial match. A partial text such as 'connect' or 'CheckIsValidNumber'
// picks the first header containing it. Blank, 'none' and unknown texts give Th_None.
TEST(StrToTypeHeader, ExactNameBeforePartial) {
    const std::pair<QString, TTypeHeader> cases[] = {
        {u"  GetBatteryLevel \t"_s, Th_GetBatteryLevel},
        {u"getunreadmessagesfromme"_s, Th_getUnreadMessagesFromMe},
        {u"GETUNREADMESSAGES"_s, Th_GetUnreadMessages},
        {u"getQrCode"_s, Th_GetQrCodeForm},
        {u"getQrCodeWEB"_s, Th_GetQrCodeWEB},
        {u"connect"_s, Th_OnChangeConnect},
        // Th_Disconnected contains it and comes first, but the exact name wins.
        {u"Connected"_s, Th_Connected},
        {u"CheckIsValidNumber"_s, Th_GetCheckIsValidNumber},
        {u"NewCheckIsValidNumber"_s, Th_NewCheckIsValidNumber},
        {u"Th_GetMe"_s, Th_GetMe},
        {u"GetIncomingCall"_s, Th_GetIncomingCall},
        {u"none"_s, Th_None},
        {QString(), Th_None},
        {u"   "_s, Th_None},
        {u"xyz"_s, Th_None},
    };
    for (const auto& [text, header] : cases)
        EXPECT_EQ(StrToTypeHeader(text), header) << text.toStdString();
}

// Only ASCII 0-9 are kept; Arabic-Indic digits are dropped even though Unicode classes them as
// digits.
TEST(TrazApenasNumeros, KeepsAsciiDigits) {
    const TextCase cases[] = {
        {u"+55 (11) 9-8765"_s, u"551198765"_s},
        {QString(), QString()},
        {u"abc"_s, QString()},
        {u"١٢٣4"_s, u"4"_s},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(TrazApenasNumeros(c.input), c.expected) << c.input.toStdString();
}

// The output uses four-space indentation and parses back to the same document. Arrays, bare
// strings, truncated or empty input and non-JSON text all throw std::runtime_error.
TEST(PrettyJSON, IndentsObjectsAndRejectsTheRest) {
    const QString json = uR"({"a":1,"b":{"c":[1,2]}})"_s;
    const QString pretty = PrettyJSON(json);
    EXPECT_TRUE(pretty.startsWith(u"{\n    \"a\": 1,\n    \"b\": {\n        \"c\": ["_s))
        << pretty.toStdString();
    EXPECT_TRUE(pretty.endsWith(u"\n}"_s)) << pretty.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(pretty.toUtf8()), QJsonDocument::fromJson(json.toUtf8()));
    for (const QString& bad : {u"[1,2]"_s, u"\"text\""_s, u"{\"a\":"_s, QString(), u"nonsense"_s})
        EXPECT_THROW(PrettyJSON(bad), std::runtime_error) << bad.toStdString();
}

TEST(WarningDesenv, ShowsTheDeveloperNoticeAsWarning) {
    const ScopedScriptedDialogs dialogs;
    WarningDesenv(u"Program folder not found"_s);
    ASSERT_EQ(dialogs->shown().size(), 1);
    const ScriptedDialogs::Shown& shown = dialogs->shown().first();
    EXPECT_FALSE(shown.question);
    EXPECT_EQ(shown.icon, TDialogService::Icon::Warning);
    // The shown text is the translated developer notice, a '\r', then the message.
    EXPECT_EQ(shown.text, Txt(Txt_Developer_Notice) + u"\rProgram folder not found"_s);
}

// Each accessor returns whatever the test last set, so a test can switch logging off or move the
// folder between calls.
class FakeLogTarget final : public TEngineLogTarget {
public:
    QString LogConsole() const override { return dir; }
    bool LogConsoleActive() const override { return active; }
    QString dir;
    bool active = true;
};

class LogAddTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        target.dir = folder.path() + u'/';
        SetEngineLogTarget(&target);
    }
    // Clearing the target keeps later tests from writing into the deleted temporary folder.
    void TearDown() override { SetEngineLogTarget(nullptr); }

    QStringList files(const QString& path) const { return QDir(path).entryList(QDir::Files); }

    // The one log file written, read as bytes.
    QByteArray written() const {
        const QStringList names = files(folder.path());
        if (names.size() != 1)
            return {};
        QFile file(folder.filePath(names.first()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Builds the expected file name from ConsoleMessage, the two-digit year, month, day and hour,
    // and .log, using the C locale.
    static QString hourFile(const QDateTime& at) {
        return u"ConsoleMessage"_s + QLocale::c().toString(at, u"yyMMdd_HH"_s) + u".log"_s;
    }

    QTemporaryDir folder;
    FakeLogTarget target;
};

TEST_F(LogAddTest, WritesTheCurrentHoursFile) {
    // Names are taken before and after the call so a change of hour during it still passes.
    const QString before = hourFile(QDateTime::currentDateTime());
    LogAdd(u"entry"_s);
    const QString after = hourFile(QDateTime::currentDateTime());
    const QStringList names = files(folder.path());
    ASSERT_EQ(names.size(), 1);
    EXPECT_TRUE(names.first() == before || names.first() == after) << names.first().toStdString();
    EXPECT_TRUE(QRegularExpression(u"^ConsoleMessage\\d{6}_\\d\\d\\.log$"_s).match(names.first()).hasMatch());
}

// Each entry starts with CRLF and a bracketed dd/MM/yy HH:mm:ss stamp. A heading, when given,
// follows the stamp as ' - heading', then two spaces, and the text starts on its own line. Only
// the exact heading CONSOLE gets an extra empty line before it; 'console' does not. Text is
// written as given, bare LF included.
TEST_F(LogAddTest, HeadingLayoutsAndEmptyLineBeforeConsole) {
    LogAdd(u"script line"_s);
    LogAdd(u"{\"name\":\"x\"}"_s, u"CONSOLE"_s);
    LogAdd(u"{\n    \"a\": 1\n}"_s, u"TChatList"_s);
    LogAdd(u"ignored"_s, u"console"_s);
    const QString stamp = u"\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d"_s;
    const QString expected = u"^\r\n\\[@\\]  script line"_s
                             u"\r\n\r\n\\[@ - CONSOLE\\]  \r\n\\{\"name\":\"x\"\\}"_s
                             u"\r\n\\[@ - TChatList\\]  \r\n\\{\n    \"a\": 1\n\\}"_s
                             u"\r\n\\[@ - console\\]  \r\nignored$"_s;
    const QRegularExpression layout(QString(expected).replace(u"@"_s, stamp));
    const QString content = QString::fromLatin1(written());
    EXPECT_TRUE(layout.match(content).hasMatch()) << content.toStdString();

    // Either today or yesterday is accepted, in case the day changes between writing and checking.
    const QString today = QLocale::c().toString(QDate::currentDate(), u"dd/MM/yy"_s);
    const QString yesterday = QLocale::c().toString(QDate::currentDate().addDays(-1), u"dd/MM/yy"_s);
    EXPECT_TRUE(content.contains(u'[' + today) || content.contains(u'[' + yesterday));
}

// Each non-ASCII UTF-16 unit becomes one '?', so 'ç', 'ã' and '✓' give one each and the emoji, a
// surrogate pair, gives two. The heading is converted the same way, and every written byte stays
// below 128.
TEST_F(LogAddTest, NonAsciiBecomesQuestionMarks) {
    LogAdd(u"ação ✓ 😀"_s, u"ERROR Ação"_s);
    const QByteArray content = written();
    EXPECT_TRUE(content.endsWith(" - ERROR A??o]  \r\na??o ? ??")) << content.toStdString();
    for (const char byte : content)
        EXPECT_GE(byte, 0);
}

// Nothing is written while logging is inactive, when the folder does not exist (it is not
// created), when the folder path names an existing file, when the folder is empty, or when there
// is no target at all.
TEST_F(LogAddTest, SilentWhenOffOrUnwritableOrWithoutTarget) {
    target.active = false;
    LogAdd(u"off"_s);
    EXPECT_TRUE(files(folder.path()).isEmpty());

    target.active = true;
    target.dir = folder.filePath(u"missing/"_s);
    LogAdd(u"no folder"_s);
    EXPECT_FALSE(QDir(folder.filePath(u"missing"_s)).exists());

    // The log folder is an existing file.
    QFile blocker(folder.filePath(u"blocker"_s));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    target.dir = blocker.fileName() + u'/';
    LogAdd(u"blocked"_s);
    EXPECT_EQ(files(folder.path()), QStringList{u"blocker"_s});

    // An empty folder must not mean the current directory.
    const QString previousCurrent = QDir::currentPath();
    // The current directory is moved into the temporary folder so any write relative to it would
    // show up in the file list, and it is restored before the check.
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    target.dir.clear();
    LogAdd(u"no folder set"_s);
    SetEngineLogTarget(nullptr);
    LogAdd(u"no target"_s);
    QDir::setCurrent(previousCurrent);
    EXPECT_EQ(files(folder.path()), QStringList{u"blocker"_s});
}

// The sleep keeps the event loop running: a 5 ms timer and a queued call both run during a 60 ms
// sleep, and a zero sleep still lasts at least one millisecond.
TEST(SleepNoFreeze, RunsTimersAndPostedEventsAndWaitsItsTime) {
    QObject context;
    bool timerRan = false;
    bool postedRan = false;
    QTimer::singleShot(5, &context, [&] { timerRan = true; });
    QMetaObject::invokeMethod(
        &context, [&] { postedRan = true; }, Qt::QueuedConnection);
    QElapsedTimer clock;
    clock.start();
    SleepNoFreeze(60);
    EXPECT_GE(clock.elapsed(), 60);
    EXPECT_TRUE(timerRan);
    EXPECT_TRUE(postedRan);

    clock.restart();
    SleepNoFreeze(0);
    EXPECT_GE(clock.nsecsElapsed(), 1'000'000);
}

// A sleep started from a timer handler inside another sleep must complete, and the outer call
// returns only once it has.
TEST(SleepNoFreeze, MayBeCalledFromAHandlerRunInsideAWait) {
    QObject context;
    bool innerDone = false;
    QTimer::singleShot(0, &context, [&] {
        SleepNoFreeze(20);
        innerDone = true;
    });
    SleepNoFreeze(40);
    EXPECT_TRUE(innerDone);
}

} // namespace
