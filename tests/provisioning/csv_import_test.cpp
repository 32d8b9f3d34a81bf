/*
 * Tests TCSVImport, which reads semicolon-separated text whose first line names the columns, from
 * a string or a file. A parameterised table checks the column names and every record value.
 * Separate tests cover case-insensitive lookup, the column width limit, rejected texts, reading
 * from a file and TextToLines.
 */
#include "provisioning/csv_import.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// `name` becomes the test name suffix. Each record lists its values in the same order as `fields`.
struct Row {
    const char* name;
    const char* text;
    QStringList fields;
    QList<QStringList> records;
};

class CsvImportTable : public ::testing::TestWithParam<Row> {};

// Values are looked up by column name, so each case also exercises FieldByName.
TEST_P(CsvImportTable, ReadsColumnsAndRecords) {
    const Row& row = GetParam();
    TCSVImport csv;
    ASSERT_TRUE(csv.ImportarCSV_viaTexto(QString::fromUtf8(row.text)));
    EXPECT_EQ(csv.FieldNames(), row.fields);
    ASSERT_EQ(csv.RecordCount(), row.records.size());
    for (qsizetype r = 0; r < row.records.size(); ++r)
        for (qsizetype c = 0; c < row.fields.size(); ++c)
            EXPECT_EQ(csv.FieldByName(r, row.fields.at(c)), row.records.at(r).at(c)) << r << "/" << c;
}

// Blank fields keep their column position. Names lose leading blanks, and values are trimmed on
// both sides. Values past the last column are dropped, and missing ones read as empty. Double
// quotes are plain characters, so a quoted ';' still splits the field. A header alone gives zero
// records.
INSTANTIATE_TEST_SUITE_P(
    Texts, CsvImportTable,
    ::testing::Values(
        Row{"EmptyMiddleFieldKeepsItsPlace", "A;B;C\r\na;;c", {"A", "B", "C"}, {{"a", "", "c"}}},
        Row{"SeveralEmptyFieldsInARow", "A;B;C;D\na;;;d", {"A", "B", "C", "D"}, {{"a", "", "", "d"}}},
        Row{"LeadingBlanksOfNamesSkippedValuesTrimmed", "  A; B\n  x ;  y  \n", {"A", "B"}, {{"x", "y"}}},
        Row{"ExtraValuesIgnoredMissingOnesEmpty", "A;B\n1;2;3\n4", {"A", "B"}, {{"1", "2"}, {"4", ""}}},
        Row{"QuotesAreOrdinaryCharacters", "A;B\n\"x;y\"", {"A", "B"}, {{"\"x", "y\""}}},
        Row{"HeaderOnly", "A;B", {"A", "B"}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// FieldByName returns an empty optional both for an unknown column and for record index 1, which
// lies past the single record.
TEST(CsvImport, LookupIgnoresCaseAndMissingColumnsAreReported) {
    TCSVImport csv;
    ASSERT_TRUE(csv.ImportarCSV_viaTexto(QStringLiteral("Version_JS;Other\n1.2;x")));
    EXPECT_EQ(csv.FieldByName(0, QStringLiteral("version_js")), QStringLiteral("1.2"));
    EXPECT_FALSE(csv.FieldByName(0, QStringLiteral("Missing")).has_value());
    EXPECT_FALSE(csv.FieldByName(1, QStringLiteral("Other")).has_value());
}

// A 150-character value is stored cut to ColumnWidth characters.
TEST(CsvImport, ValuesAreCutToTheColumnWidth) {
    TCSVImport csv;
    ASSERT_TRUE(csv.ImportarCSV_viaTexto(QStringLiteral("A\n") + QString(150, QLatin1Char('v'))));
    EXPECT_EQ(csv.FieldByName(0, QStringLiteral("A"))->size(), TCSVImport::ColumnWidth);
}

TEST(CsvImport, RejectsTextsWithoutUsableHeaderOrRecords) {
    const char* const bad[] = {
        "",           // no lines
        ";;;\nx",     // a header without names
        "A;a\n1;2",   // the same column twice
        "A;B\n1;2\n;" // a record without any piece empties the whole table
    };
    // A fresh importer per text, so each rejection comes from that text alone, and every rejection
    // leaves zero records.
    for (const char* text : bad) {
        TCSVImport csv;
        EXPECT_FALSE(csv.ImportarCSV_viaTexto(QString::fromUtf8(text))) << text;
        EXPECT_EQ(csv.RecordCount(), 0) << text;
    }
}

// The file uses CRLF breaks and UTF-8 accents. A later failed read of a missing file also drops
// the records loaded before.
TEST(CsvImport, ReadsAFileAndRefusesAMissingOne) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Nome;Cidade\r\nJosé;São Paulo\r\n");
    file.close();

    TCSVImport csv;
    ASSERT_TRUE(csv.ImportarCSV_viaArquivo(path));
    EXPECT_EQ(csv.FieldByName(0, QStringLiteral("Cidade")), QStringLiteral("São Paulo"));
    EXPECT_FALSE(csv.ImportarCSV_viaArquivo(dir.filePath(QStringLiteral("none.csv"))));
    EXPECT_EQ(csv.RecordCount(), 0);
}

// CRLF counts as a single break, a trailing break adds no empty line, and empty lines in the
// middle are kept.
TEST(TextToLines, SplitsAtEveryKindOfLineBreak) {
    EXPECT_EQ(
        TextToLines(QStringLiteral("a\r\nb\nc\rd\n")),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_EQ(TextToLines(QStringLiteral("a\n\nb")),
              (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_TRUE(TextToLines(QString()).isEmpty());
}

} // namespace
