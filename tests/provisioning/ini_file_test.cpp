/*
 * Tests TIniFile, which reads a settings file when it is constructed, keeps writes in memory, and
 * only puts them on disk with UpdateFile. Section and key names are matched ignoring letter case.
 * The tests cover the exact text written, behaviour on a missing file or folder, how booleans and
 * integers are parsed, survival of malformed input, and that line breaks in written text cannot
 * create keys or sections.
 */
#include "provisioning/ini_file.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    QString PathOf(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Writes raw bytes, so a test controls the exact text the reader sees, including broken
    // encodings.
    QString WriteText(const QByteArray& text) const {
        const QString path = PathOf("text.ini");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }

    QByteArray ReadText(const QString& path) const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    QTemporaryDir dir;
};

// Writes in one scope, then checks both the raw text on disk and what a new reader gets using
// different letter case.
TEST_F(IniFileTest, RoundTripKeepsAccentsAndSpacesAndIgnoresCase) {
    const QString path = PathOf("ConfZAvoziz.ini");
    {
        TIniFile ini(path);
        ini.WriteString(u"Zavoziz Comp"_s, u"Ultima interação"_s, u"05/03/25 10:00:00"_s);
        ini.WriteString(u"Zavoziz Comp"_s, u"ZAvoziz Versão"_s, u"4.0.3.4"_s);
        ini.WriteString(u"Path Defines"_s, u"Data User"_s, u"/a b/User Data"_s);
        ini.WriteBool(u"Path Defines"_s, u"GPU"_s, true);
        ini.WriteBool(u"Path Defines"_s, u"Log Severity"_s, false);
        ini.WriteInteger(u"Config NetWork"_s, u"ProxyPort"_s, 8080);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const QByteArray text = ReadText(path);
    // Each section header is followed by key=value lines ending in '\n', with accents kept as
    // UTF-8.
    EXPECT_TRUE(text.contains("[Zavoziz Comp]\nUltima interação=05/03/25 10:00:00\n")) << text.constData();
    // Booleans are written as 1 and 0.
    EXPECT_TRUE(text.contains("GPU=1\nLog Severity=0\n")) << text.constData();

    const TIniFile ini(path);
    EXPECT_EQ(ini.ReadString(u"ZAVOZIZ COMP"_s, u"ULTIMA INTERAÇÃO"_s), u"05/03/25 10:00:00"_s);
    EXPECT_EQ(ini.ReadString(u"path defines"_s, u"data user"_s), u"/a b/User Data"_s);
    EXPECT_TRUE(ini.ReadBool(u"Path Defines"_s, u"gpu"_s));
    EXPECT_FALSE(ini.ReadBool(u"Path Defines"_s, u"Log Severity"_s, true));
    EXPECT_EQ(ini.ReadInteger(u"config network"_s, u"proxyport"_s), 8080);
    EXPECT_TRUE(ini.SectionExists(u"zavoziz comp"_s));
    // ReadSection returns the keys in the order they were written, with their original case.
    EXPECT_EQ(ini.ReadSection(u"Zavoziz Comp"_s), (QStringList{u"Ultima interação"_s, u"ZAvoziz Versão"_s}));
}

// A missing file reads as empty. Writing an empty value still creates the key, so ReadString
// returns the empty value, not the default. DeleteKey matches the key ignoring case. UpdateFile
// creates the file even when no keys are left.
TEST_F(IniFileTest, MissingFileReadsEmptyAndIsCreatedOnUpdate) {
    const QString path = PathOf("absent.ini");
    TIniFile ini(path);
    EXPECT_FALSE(ini.SectionExists(u"Informacao"_s));
    EXPECT_FALSE(ini.ValueExists(u"Informacao"_s, u"Valor True"_s));
    EXPECT_EQ(ini.ReadString(u"Informacao"_s, u"Valor True"_s, u"def"_s), u"def"_s);
    EXPECT_TRUE(ini.ReadSection(u"Informacao"_s).isEmpty());

    ini.WriteString(u"Informacao"_s, u"Valor True"_s, QString());
    EXPECT_TRUE(ini.ValueExists(u"Informacao"_s, u"Valor True"_s));
    EXPECT_EQ(ini.ReadString(u"Informacao"_s, u"Valor True"_s, u"def"_s), QString()); // present, empty
    ini.DeleteKey(u"Informacao"_s, u"valor true"_s);
    EXPECT_FALSE(ini.ValueExists(u"Informacao"_s, u"Valor True"_s));
    EXPECT_TRUE(ini.UpdateFile());
    EXPECT_TRUE(QFile::exists(path));

    // When the target folder does not exist, UpdateFile returns false instead of throwing.
    TIniFile nowhere(PathOf("no/such/folder/x.ini"));
    nowhere.WriteBool(u"S"_s, u"k"_s, true);
    EXPECT_FALSE(nowhere.UpdateFile());
}

TEST_F(IniFileTest, ReadsBooleansAndIntegersLikeTheirWriters) {
    struct Case {
        const char* text;
        bool asBool; // read with default false
        int asInt;   // read with default -7
    };
    // ReadBool is true for any non-zero integer or "true" in any case. ReadInteger trims blanks.
    // Text that is not a whole number gives the default, so "1.5" reads as -7 and as false.
    const Case cases[] = {
        {"1", true, 1},     {"0", false, 0},    {"-1", true, -1}, {"true", true, -7}, {"FALSE", false, -7},
        {" 42 ", true, 42}, {"abc", false, -7}, {"", false, -7},  {"1.5", false, -7},
    };
    // The same reader is reused for every case: each WriteString overwrites the value in memory,
    // and the reads see it without UpdateFile.
    TIniFile ini(PathOf("values.ini"));
    for (const Case& c : cases) {
        ini.WriteString(u"S"_s, u"k"_s, QString::fromLatin1(c.text));
        EXPECT_EQ(ini.ReadBool(u"S"_s, u"k"_s, false), c.asBool) << c.text;
        EXPECT_EQ(ini.ReadInteger(u"S"_s, u"k"_s, -7), c.asInt) << c.text;
    }
    EXPECT_TRUE(ini.ReadBool(u"S"_s, u"absent"_s, true));
}

TEST_F(IniFileTest, MalformedTextNeitherCrashesNorHidesGoodLines) {
    const QByteArray junk[] = {
        QByteArray("[unclosed\nk=v\n"),
        QByteArray("=no key\n[]\n[[odd]]\nonly a key\n"),
        QByteArray::fromHex("fffe006700610072000a"), // UTF-16 with NUL bytes
        QByteArray("\xef\xbb\xbf"),
        QByteArray("k=\xc3\x28\xa0\xa1 broken utf-8\n"),
        QByteArray(100000, '['),
        QByteArray("a=b\0c=d\n", 8),
        QByteArray("k=<<<END\nnot closed\n"),
    };
    // Each junk prefix is followed by a good section. The file is read, updated and reread, and
    // the key written through the first reader must come back.
    for (const QByteArray& head : junk) {
        const QString path = WriteText(head + "\n[Good]\nkey=value\n");
        TIniFile ini(path);
        (void)ini.ReadSection(u"unclosed"_s);
        (void)ini.ReadString(QString(), u"k"_s);
        ini.WriteString(u"Good"_s, u"other"_s, u"x"_s);
        EXPECT_TRUE(ini.UpdateFile());
        const TIniFile reread(path);
        EXPECT_EQ(reread.ReadString(u"Good"_s, u"other"_s), u"x"_s) << head.left(20).toHex().constData();
    }
    // Text without NUL bytes or a runaway section keeps the good section readable.
    const TIniFile ini(WriteText("[unclosed\n=x\n[Good]\nkey=value\n"));
    EXPECT_EQ(ini.ReadString(u"Good"_s, u"key"_s), u"value"_s);
}

// Line breaks in a value, a section name or a key must not produce extra sections when reread, and
// section S must end up with the single key k.
TEST_F(IniFileTest, LineBreaksInWrittenTextCannotAddKeysOrSections) {
    const QString path = PathOf("inject.ini");
    {
        TIniFile ini(path);
        ini.WriteString(u"S"_s, u"k"_s, u"a\r\n[Evil]\nx=1"_s);
        ini.WriteString(u"S\n[Evil2]"_s, u"k\nx"_s, u"v"_s);
        ASSERT_TRUE(ini.UpdateFile());
    }
    const TIniFile ini(path);
    EXPECT_FALSE(ini.SectionExists(u"Evil"_s));
    EXPECT_FALSE(ini.SectionExists(u"Evil2"_s));
    EXPECT_EQ(ini.ReadSection(u"S"_s), QStringList{u"k"_s});
}

} // namespace
