/*
 * Tests how console JSON records decode: each test builds records from JSON text and checks their
 * fields, type headers, stored JSON and what reaches the engine log. TestLog sends the engine log
 * into a temporary folder for the fixture's lifetime, so every test sees only what it wrote
 * itself. The cases cover records built directly versus made by the key rule, keys in any letter
 * case, scalar conversion, mismatches that stop a decode, options that drop empty values, writing
 * back to JSON and stripping objects. The QR-code record depends on a remembered last code, which
 * is cleared before and after its test.
 */
#include "console/classes.h"
#include "support/diversos.h"

#include <QBuffer>
#include <QDir>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The engine log, written into a temporary folder for the test's duration.
class TestLog final : public TEngineLogTarget {
public:
    // The target is set through a free function, so it is registered for this object's lifetime
    // and cleared in the destructor, which runs before the temporary folder is removed.
    TestLog() { SetEngineLogTarget(this); }
    ~TestLog() override { SetEngineLogTarget(nullptr); }
    QString LogConsole() const override { return m_dir.path() + u'/'; }
    bool LogConsoleActive() const override { return true; }

    // Joins every file in the folder in name order, read as Latin-1. An empty result means nothing
    // was logged, which several tests check.
    QString Text() const {
        QString text;
        const QDir dir(m_dir.path());
        for (const QString& name : dir.entryList(QDir::Files, QDir::Name)) {
            QFile file(dir.filePath(name));
            if (file.open(QIODevice::ReadOnly))
                text += QString::fromLatin1(file.readAll());
        }
        return text;
    }
    // Headings appear as "[dd/mm/yy hh:nn:ss - HEADING]".
    bool HasHeading(const QString& heading) const { return Text().contains(u" - "_s + heading + u']'); }

private:
    QTemporaryDir m_dir;
};

class RecordsTest : public ::testing::Test {
protected:
    TestLog log;
};

// The list is built directly, but its chats and messages come from the key rule. They keep
// KindTypeNumber TypUndefined and a null Contact and Sender, yet members present in the JSON, such
// as mediaData, are still decoded.
TEST_F(RecordsTest, ChatListHoldsChatsAndMessagesMadeByTheKeyRule) {
    const TChatList list(
        uR"({"result":[{"id":"5511912345678@c.us","kind":"chat",)"
        uR"("messages":[{"body":"hi","mediaData":{"type":"image","preview":{"body":"p"}}}]}]})"_s);
    ASSERT_EQ(list.result().size(), 1u);
    const TChatClass& chat = *list.result()[0];
    EXPECT_EQ(chat.Id(), u"5511912345678@c.us"_s);
    // Records made by the key rule skip their own construction steps.
    EXPECT_EQ(chat.KindTypeNumber(), TypUndefined);
    EXPECT_EQ(chat.Contact(), nullptr);
    ASSERT_EQ(chat.Messages().size(), 1u);
    const TMessagesClass& message = *chat.Messages()[0];
    EXPECT_EQ(message.Body(), u"hi"_s);
    EXPECT_EQ(message.Sender(), nullptr);
    ASSERT_NE(message.MediaData(), nullptr);
    EXPECT_EQ(message.MediaData()->preview()->body(), u"p"_s);
    EXPECT_FALSE(list.JsonString().isEmpty());
    EXPECT_TRUE(log.HasHeading(u"TChatList"_s));
    EXPECT_FALSE(log.HasHeading(u"ERROR TChatList"_s));
}

// Kind matches in any letter case: "Group" gives TypGroup, "CHAT" gives TypContact, and anything
// else, an empty text included, falls to TypList.
TEST_F(RecordsTest, ChatBuiltDirectlyClassifiesItsKind) {
    const struct {
        QString json;
        TTypeNumber kind;
    } cases[] = {
        {uR"({"kind":"Group"})"_s, TypGroup},
        {uR"({"kind":"CHAT"})"_s, TypContact},
        {uR"({"kind":"broadcast"})"_s, TypList},
        {QString(), TypList},
    };
    for (const auto& c : cases) {
        const TChatClass chat(c.json);
        EXPECT_EQ(chat.KindTypeNumber(), c.kind) << c.json.toStdString();
        // Built by its own construction: the nested records exist even when empty.
        ASSERT_NE(chat.Contact(), nullptr);
        EXPECT_NE(chat.Contact()->ProfilePicThumbObj(), nullptr);
        EXPECT_NE(chat.LastReceivedKey(), nullptr);
        EXPECT_NE(chat.GroupMetadata(), nullptr);
        EXPECT_EQ(chat.Presence(), nullptr);
    }
}

TEST_F(RecordsTest, KeysMatchInAnyLetterCase) {
    EXPECT_TRUE(TOnChangeConnect(uR"({"RESULT":true})"_s).Result());
    const TReturnCheckNumber check(uR"({"ID":"5511@c.us","Valid":true})"_s);
    EXPECT_EQ(check.id(), u"5511@c.us"_s);
    EXPECT_TRUE(check.valid());
    EXPECT_EQ(TLastReceivedKeyClass(uR"({"_SERIALIZED":"k"})"_s)._serialized(), u"k"_s);
}

// The derived record's Name or Result takes the value, and the base-class copy stays empty.
// TypeHeader follows the "name" member: without one it is Th_None, and "getBatteryLevel" gives
// Th_GetBatteryLevel.
TEST_F(RecordsTest, OwnFieldWinsOverTheBaseFieldWithTheSameKey) {
    const TContactClass contact(uR"({"name":"Ana"})"_s);
    EXPECT_EQ(contact.Name(), u"Ana"_s);
    EXPECT_TRUE(static_cast<const TClassPadrao&>(contact).Name().isEmpty());
    EXPECT_EQ(contact.TypeHeader(), Th_None);

    const TResponseConsoleMessage envelope(uR"({"name":"getBatteryLevel","result":"85"})"_s);
    EXPECT_EQ(envelope.Result(), u"85"_s);
    EXPECT_TRUE(static_cast<const TClassPadraoString&>(envelope).Result().isEmpty());
    EXPECT_EQ(envelope.TypeHeader(), Th_GetBatteryLevel);
}

// An object where the field expects text is skipped without error: Result stays empty, JsonString
// keeps the input and nothing is logged, unlike the array case below.
TEST_F(RecordsTest, EnvelopeWithAnObjectResultDecodesAndIsNotLogged) {
    const QString line = uR"({"name":"getQrCodeWEB","result":{"AQrCode":"data:x"}})"_s;
    const TResponseConsoleMessage envelope(line);
    EXPECT_EQ(envelope.Name(), u"getQrCodeWEB"_s);
    EXPECT_EQ(envelope.TypeHeader(), Th_GetQrCodeWEB);
    EXPECT_TRUE(envelope.Result().isEmpty());
    EXPECT_EQ(envelope.JsonString(), line);
    EXPECT_TRUE(log.Text().isEmpty());
}

// An array for a text field is a mismatch, so the header and stored JSON are dropped and an error
// heading is logged.
TEST_F(RecordsTest, EnvelopeWithAnArrayResultFailsAndKeepsNoHeader) {
    const TResponseConsoleMessage envelope(uR"({"name":"getMyNumber","result":[1,2]})"_s);
    EXPECT_EQ(envelope.TypeHeader(), Th_None);
    EXPECT_TRUE(envelope.JsonString().isEmpty());
    EXPECT_TRUE(log.HasHeading(u"ERROR TResponseConsoleMessage"_s));
}

// Numbers and booleans become text for a text field, so 85.5 gives "85.5" and true gives "true",
// while an empty string or an object gives an empty text. The other way round, "42" fills an int
// field and "True" fills a bool.
TEST_F(RecordsTest, ScalarsConvertToTheFieldType) {
    const struct {
        QString json;
        QString battery;
    } batteries[] = {
        {uR"({"result":"85"})"_s, u"85"_s},      {uR"({"result":85})"_s, u"85"_s},
        {uR"({"result":85.5})"_s, u"85.5"_s},    {uR"({"result":1700000000123})"_s, u"1700000000123"_s},
        {uR"({"result":true})"_s, u"true"_s},    {uR"({"result":""})"_s, QString()},
        {uR"({"result":{"x":1}})"_s, QString()},
    };
    for (const auto& c : batteries)
        EXPECT_EQ(TResponseBattery(c.json).Result(), c.battery) << c.json.toStdString();

    const TGetMeClass me(uR"({"battery":"42","plugged":"True","phone":{"wa_version":2.21}})"_s);
    EXPECT_EQ(me.battery(), 42);
    EXPECT_TRUE(me.plugged());
    EXPECT_EQ(me.phone()->wa_version(), u"2.21"_s);
    EXPECT_NE(me.status(), nullptr);
}

// QJsonObject keeps its keys sorted, which gives the order name, number, result. The failure at
// result leaves the two earlier fields set, while Result stays false and the header and JSON are
// cleared.
TEST_F(RecordsTest, MismatchedMemberStopsTheDecodeKeepingEarlierFields) {
    // Members are visited in key order: name, number, then the mismatched result.
    const TResponseCheckIsValidNumber check(uR"({"name":"getMe","number":"5511","result":[true]})"_s);
    EXPECT_EQ(check.Name(), u"getMe"_s);
    EXPECT_EQ(check.Number(), u"5511"_s);
    EXPECT_FALSE(check.Result());
    EXPECT_EQ(check.TypeHeader(), Th_None);
    EXPECT_TRUE(check.JsonString().isEmpty());
    EXPECT_TRUE(log.HasHeading(u"ERROR TResponseCheckIsValidNumber"_s));
}

TEST_F(RecordsTest, MismatchesAreDecodingErrors) {
    const QString cases[] = {
        uR"({"result":[{"messages":[{"sender":"x"}]}]})"_s, // text for a nested record
        uR"({"result":[{"messages":{"a":1}}, 5]})"_s,       // an array element that is no object
        uR"({"result":[{"t":"soon"}]})"_s,                  // text that is no number
        uR"({"result":[{"id":["a"]}]})"_s,                  // array for a text
        uR"([{"id":"a"}])"_s,                               // a list that is no object
    };
    for (const QString& json : cases) {
        const TChatList list(json);
        EXPECT_EQ(list.TypeHeader(), Th_None) << json.toStdString();
        EXPECT_TRUE(list.JsonString().isEmpty()) << json.toStdString();
    }
    // Counting occurrences shows that each failing decode writes exactly one error heading: five
    // cases, five headings.
    EXPECT_EQ(log.Text().count(u"ERROR TChatList"_s), std::size(cases));
    // A fractional number for an int field is also a mismatch, so battery stays 0.
    const TGetMeClass me(uR"({"battery":3.5})"_s);
    EXPECT_EQ(me.battery(), 0);
    EXPECT_TRUE(log.HasHeading(u"ERROR TGetMeClass"_s));
}

// With the default options, an empty "sender" text and empty arrays are dropped before decoding,
// so Sender stays null and no error is logged. Passing only TJsonOption::DateIsUtc keeps them, and
// the empty text given for a record field then fails the decode.
TEST_F(RecordsTest, OptionsRemoveEmptyStringsAndArraysAtEveryDepth) {
    const QString json = uR"({"result":[{"id":"c","messages":[{"sender":"","buttons":[],"t":""}]}]})"_s;
    const TChatList list(json);
    ASSERT_EQ(list.result().size(), 1u);
    ASSERT_EQ(list.result()[0]->Messages().size(), 1u);
    EXPECT_EQ(list.result()[0]->Messages()[0]->Sender(), nullptr);
    EXPECT_FALSE(log.HasHeading(u"ERROR TChatList"_s));

    const TChatList strict(json, TJsonOption::DateIsUtc);
    EXPECT_TRUE(strict.JsonString().isEmpty());
    EXPECT_TRUE(log.HasHeading(u"ERROR TChatList"_s));
}

// Direct construction allocates Sender, Chat and MediaData with its preview, and the empty Chat
// gets TypList. A "sender" member replaces the allocated sender with one decoded by the key rule.
TEST_F(RecordsTest, MessageBuiltDirectlyAlwaysHasASender) {
    const TMessagesClass without(uR"({"body":"x"})"_s);
    ASSERT_NE(without.Sender(), nullptr);
    EXPECT_TRUE(without.Sender()->Id().isEmpty());
    EXPECT_NE(without.Sender()->ProfilePicThumbObj(), nullptr);
    ASSERT_NE(without.Chat(), nullptr);
    EXPECT_EQ(without.Chat()->KindTypeNumber(), TypList);
    EXPECT_NE(without.MediaData()->preview(), nullptr);

    const TMessagesClass with(uR"({"sender":{"id":"5511@c.us","pushname":"Ana"}})"_s);
    EXPECT_EQ(with.Sender()->Id(), u"5511@c.us"_s);
    EXPECT_EQ(with.Sender()->Pushname(), u"Ana"_s);
    // Replaced by the key rule: the decoded sender skips the empty picture object.
    EXPECT_EQ(with.Sender()->ProfilePicThumbObj(), nullptr);
}

// The text before '@' is kept. A value without '@', such as "12345", gives an empty Result.
TEST_F(RecordsTest, MyNumberIsThePartBeforeTheAt) {
    EXPECT_EQ(TResponseMyNumber(uR"({"result":"5511912345678@c.us"})"_s).Result(), u"5511912345678"_s);
    EXPECT_TRUE(TResponseMyNumber(uR"({"result":"12345"})"_s).Result().isEmpty());
}

// A flat array and an array nested one level deep give the same flat list of numbers.
TEST_F(RecordsTest, GroupNumbersAreCutOutOfTheText) {
    const TRetornoAllGroups groups(uR"({"result":["120363@g.us","120364@g.us"]})"_s);
    EXPECT_EQ(groups.Numbers(), QStringList({u"120363@g.us"_s, u"120364@g.us"_s}));

    const TRetornoAllGroupAdmins admins(uR"({"result":[["5511@c.us","5512@c.us"]]})"_s);
    EXPECT_EQ(admins.Numbers(), QStringList({u"5511@c.us"_s, u"5512@c.us"_s}));
}

// Plain text, an empty text, a bare number and cut-off JSON all leave the record empty with
// Th_None. Unlike a mismatch, they write no log at all.
TEST_F(RecordsTest, TextThatIsNotJsonGivesAnEmptyRecordAndNoLog) {
    for (const QString& text : {u"Carregando qrcode web"_s, QString(), u"85"_s, u"{\"result\":"_s}) {
        const TResponseBattery battery(text);
        EXPECT_TRUE(battery.JsonString().isEmpty());
        EXPECT_EQ(battery.TypeHeader(), Th_None);
        EXPECT_TRUE(TChatList(text).result().empty());
    }
    EXPECT_TRUE(log.Text().isEmpty());
}

// The text is read by position, between the first 33 characters and the trailing "\"}". So 33 'h'
// plus QUJD"} gives "QUJD", 33 'h' plus "} gives an empty text, and a text too short for the cut
// gives an empty text without logging.
TEST_F(RecordsTest, ProfilePictureIsAFixedCut) {
    const QString head(33, u'h');
    EXPECT_EQ(TResponseGetProfilePicThumb(head + u"QUJD\"}"_s).Base64(), u"QUJD"_s);
    EXPECT_EQ(TResponseGetProfilePicThumb(head + u"Q\"}"_s).Base64(), u"Q"_s);
    EXPECT_TRUE(TResponseGetProfilePicThumb(head + u"\"}"_s).Base64().isEmpty());
    EXPECT_TRUE(TResponseGetProfilePicThumb(u"x"_s).Base64().isEmpty());
    EXPECT_TRUE(log.Text().isEmpty());
}

// Only a "result" member fills Contact. Another key, a bare array, junk or an empty text each
// leave it empty, with no header and no log.
TEST_F(RecordsTest, IncomingCallReadsItsResultOrStaysEmpty) {
    EXPECT_EQ(TReturnIncomingCall(uR"({"result":"5511@c.us"})"_s).Contact(), u"5511@c.us"_s);
    for (const QString& text : {uR"({"other":1})"_s, u"[1]"_s, u"junk"_s, QString()}) {
        const TReturnIncomingCall call(text);
        EXPECT_TRUE(call.Contact().isEmpty());
        EXPECT_EQ(call.TypeHeader(), Th_None);
    }
    EXPECT_TRUE(log.Text().isEmpty());
}

// result and Chatstates are the same array object, and it holds the two chatstates entries; the
// single "result" entry is not kept.
TEST_F(RecordsTest, PresenceSharesOneArrayBetweenResultAndChatstates) {
    const TPresenceClass presence(
        uR"({"chatstates":[{"teste":"a"},{"teste":"b"}],"result":[{"teste":"x"}]})"_s);
    EXPECT_EQ(&presence.result(), &presence.Chatstates());
    ASSERT_EQ(presence.result().size(), 2u);
    EXPECT_EQ(presence.result()[1]->Teste(), u"b"_s);
}

// result() returns a const reference, so the test casts const away to pass the array to
// ClearArray. Each slot becomes null, but the size stays 3.
TEST_F(RecordsTest, ClearArrayEmptiesEverySlotAndKeepsTheLength) {
    TChatList list(uR"({"result":[{"id":"a"},{"id":"b"},{"id":"c"}]})"_s);
    auto& chats = const_cast<TRecordArray<TChatClass>&>(list.result());
    list.ClearArray(chats);
    ASSERT_EQ(chats.size(), 3u);
    for (const auto& chat : chats)
        EXPECT_EQ(chat, nullptr);
}

// ToJsonString also writes derived fields: the header as its enum name, kindTypeNumber,
// jsonString, and null for a record that was never allocated. Keys follow the field names, so the
// button id is written as "iD". Decoding that output back works because keys match in any letter
// case.
TEST_F(RecordsTest, ToJsonStringWritesEveryFieldAndDecodesBack) {
    const TChatList list(uR"({"name":"getAllChats","result":[{"id":"c","t":17.5,"messages":[{"body":"hi",)"
                         uR"("labels":["l1"],"buttons":[{"id":"b1"}]}]}]})"_s);
    const QJsonObject json = QJsonDocument::fromJson(list.ToJsonString().toUtf8()).object();
    EXPECT_EQ(json.value("name"_L1).toString(), u"getAllChats"_s);
    EXPECT_EQ(json.value("typeHeader"_L1).toString(), u"Th_GetAllChats"_s);
    EXPECT_EQ(json.value("jsonString"_L1).toString(), list.JsonString());
    const QJsonObject chat = json.value("result"_L1).toArray().at(0).toObject();
    EXPECT_EQ(chat.value("kindTypeNumber"_L1).toString(), u"TypUndefined"_s);
    EXPECT_TRUE(chat.value("contact"_L1).isNull());
    const QJsonObject message = chat.value("messages"_L1).toArray().at(0).toObject();
    EXPECT_EQ(message.value("buttons"_L1).toArray().at(0).toObject().value("iD"_L1).toString(), u"b1"_s);

    const TChatList again(list.ToJsonString());
    ASSERT_EQ(again.result().size(), 1u);
    EXPECT_EQ(again.result()[0]->T(), 17.5);
    EXPECT_EQ(again.result()[0]->Messages()[0]->Labels(), QStringList{u"l1"_s});
    EXPECT_EQ(again.result()[0]->Messages()[0]->Buttons()[0]->ID(), u"b1"_s);
}

// Chats lose tcToken, and messages lose their mediaData and chat members, leaving {"body":"b"}. A
// const list is enough because the call edits the given object, not the record.
TEST_F(RecordsTest, RemoveObjectsFromJsonStripsChatsAndMessages) {
    const TChatList list{QString()};
    QJsonObject json =
        QJsonDocument::fromJson(
            R"({"result":[{"id":"c","tcToken":"t","messages":[{"body":"b","mediaData":{},"chat":{}}]}]})")
            .object();
    list.RemoveObjectsFromJson(json);
    const QJsonObject chat = json.value("result"_L1).toArray().at(0).toObject();
    EXPECT_FALSE(chat.contains("tcToken"_L1));
    EXPECT_EQ(chat.value("messages"_L1).toArray().at(0).toObject(), QJsonObject({{"body"_L1, u"b"_s}}));
    EXPECT_FALSE(log.HasHeading(u"ERROR TChatList"_s));

    // A malformed list keeps what was done before the fault.
    json = QJsonDocument::fromJson(R"({"result":[{"tcToken":"t"},7,{"tcToken":"u"}]})").object();
    // The non-object 7 stops the walk: the first chat is stripped, the third keeps tcToken, and an
    // error heading is logged.
    list.RemoveObjectsFromJson(json);
    const QJsonArray chats = json.value("result"_L1).toArray();
    EXPECT_FALSE(chats.at(0).toObject().contains("tcToken"_L1));
    EXPECT_TRUE(chats.at(2).toObject().contains("tcToken"_L1));
    EXPECT_TRUE(log.HasHeading(u"ERROR TChatList"_s));
}

// The text result is logged under a success heading, and ToJsonString writes back only that
// member.
TEST_F(RecordsTest, AllGroupContactsDecodesLogsAndSerialises) {
    const TClassAllGroupContacts contacts(uR"({"result":"5511@c.us,5512@c.us"})"_s);
    EXPECT_EQ(contacts.result(), u"5511@c.us,5512@c.us"_s);
    EXPECT_TRUE(log.HasHeading(u"TClassAllGroupContacts"_s));
    EXPECT_EQ(contacts.ToJsonString(), uR"({"result":"5511@c.us,5512@c.us"})"_s);

    // Without the ignore options an empty list is a mismatch for the text.
    EXPECT_TRUE(TClassAllGroupContacts::FromJsonString(uR"({"result":"x"})"_s)->result() == u"x"_s);
    EXPECT_FALSE(log.HasHeading(u"ERROR TClassAllGroupContacts"_s));
    // An empty array for the text field counts as a mismatch here, so an error is logged.
    EXPECT_TRUE(TClassAllGroupContacts::FromJsonString(uR"({"result":[]})"_s)->result().isEmpty());
    EXPECT_TRUE(log.HasHeading(u"ERROR TClassAllGroupContacts"_s));
}

// A PNG data address long enough to count as a code.
QString PngDataAddress() {
    // Random pixels keep PNG compression from shrinking the file, so the base64 text stays long.
    // 120 by 120 is the size the QR test expects to get back.
    QImage image(120, 120, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random->generate());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return u"data:image/png;base64,"_s + QString::fromLatin1(buffer.data().toBase64());
}

QString QrMessage(const QString& name, const QString& code) {
    // The code is inserted without escaping, which only works for texts without quotes or
    // backslashes, such as the data addresses used here.
    return uR"({"name":")"_s + name + uR"(","result":{"AQrCode":")"_s + code + uR"("}})"_s;
}

TEST_F(RecordsTest, QrCodeMessageDecodesItsImageOnce) {
    // Clearing the remembered last code makes the first decode count as new wherever this test
    // runs. The call at the end keeps this code from reaching later tests. The name "getQrCode"
    // gives Th_GetQrCodeForm, and the new image sets the TQR_Data tag.
    ClearLastQrcodeCtr();
    const QString code = PngDataAddress();
    const TQrCodeClass first(QrMessage(u"getQrCode"_s, code), JsonOptionClassPadrao, {});
    EXPECT_EQ(first.Tags(), TQrCodeRets(TQR_Data));
    EXPECT_EQ(first.TypeHeader(), Th_GetQrCodeForm);
    ASSERT_NE(first.Result(), nullptr);
    EXPECT_TRUE(first.Result()->AQrCodeSucess());
    EXPECT_TRUE(first.Result()->AQrCodeQuestion());
    EXPECT_EQ(first.Result()->AQrCodeImage().size(), QSize(120, 120));

    // The same code again is not new; the longer name moves the value off the tag position.
    const TQrCodeClass again(QrMessage(u"getQrCodeWEB"_s, code), JsonOptionClassPadrao, {});
    EXPECT_EQ(again.Tags(), TQrCodeRets());
    EXPECT_FALSE(again.Result()->AImageDif());
    EXPECT_FALSE(again.Result()->AQrCodeQuestion());

    // A short code still differs from the last one, but it does not count as a successful QR code.
    const TQrCodeClass shortCode(QrMessage(u"getQrCode"_s, u"data:image/png;base64,AAAA"_s));
    EXPECT_TRUE(shortCode.Result()->AImageDif());
    EXPECT_FALSE(shortCode.Result()->AQrCodeSucess());

    // With TQR_Data required, a text that is no image fails: the stored JSON is cleared and no tag
    // is set.
    const TQrCodeClass required(QrMessage(u"getQrCode"_s, u"http://x"_s), JsonOptionClassPadrao, TQR_Data);
    EXPECT_TRUE(required.JsonString().isEmpty());
    EXPECT_EQ(required.Tags(), TQrCodeRets());
    ClearLastQrcodeCtr();
}

} // namespace
