/*
 * Tests the operator log and the error-notice gate directly. OperatorLog writes one line per
 * record into a size-bounded file that rotates into numbered siblings, and can copy each line,
 * with a priority prefix, to a journal stream. IsJournalStream and JournalOrNull decide from
 * JOURNAL_STREAM whether standard error is that journal. ErrorNoticeGate takes an injected clock
 * and a quiet period and decides when an error is shown again. Every test works in its own
 * QTemporaryDir, so the files vanish with it.
 */
#include "app/error_notice_gate.h"
#include "app/operator_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// An unreadable or missing file gives an empty string, so contains() checks on it simply fail.
QString ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(OperatorLogTest, RotatesWithinItsBound) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mensora.log"));
    // Each record is 9 bytes, 'linha NN' plus a newline, so 40 records make 360 bytes, well over
    // one 200-byte file; with at most 3 files the test sees lines shifted into .1 and .2 and the
    // oldest dropped.
    constexpr qint64 kMax = 200;
    OperatorLog log(path, kMax, 3);
    for (int i = 0; i < 40; ++i)
        log.Write(QStringLiteral("linha %1").arg(i, 2, 10, QLatin1Char('0')));

    const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files, (QStringList{QStringLiteral("mensora.log"), QStringLiteral("mensora.log.1"),
                                  QStringLiteral("mensora.log.2")}));
    for (const QString& name : files)
        EXPECT_LE(QFileInfo(dir.filePath(name)).size(), kMax) << name.toStdString();
    // The newest line is in the current file, the older ones shifted up, the oldest dropped.
    EXPECT_TRUE(ReadAll(path).contains(QStringLiteral("linha 39\n")));
    EXPECT_FALSE(ReadAll(path + QStringLiteral(".2")).contains(QStringLiteral("linha 00")));
    // Takes the record number at the start of .2 and of .1; the higher suffix must hold the older
    // records.
    EXPECT_LT(ReadAll(path + QStringLiteral(".2")).section(QLatin1Char('\n'), 0, 0).right(2).toInt(),
              ReadAll(path + QStringLiteral(".1")).section(QLatin1Char('\n'), 0, 0).right(2).toInt());
}

TEST(OperatorLogTest, OneLinePerRecordAndNoFailureWithoutAFolder) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mensora.log"));
    // Embedded '\n' and '\r' each become a space, so the record stays one line; the trailing '\r'
    // is why a space comes before the final newline.
    OperatorLog(path).Write(QStringLiteral("erro: linha 1\nlinha 2\r"));
    EXPECT_EQ(ReadAll(path).count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(ReadAll(path).endsWith(QStringLiteral("erro: linha 1 linha 2 \n")));

    // A path in a missing folder must be tolerated: the test passes as long as Write returns.
    OperatorLog(dir.filePath(QStringLiteral("missing/mensora.log"))).Write(QStringLiteral("x"));
}

// Under systemd the lines also go to the journal with their priority; the file keeps them all.
TEST(OperatorLogTest, CopiesEachLineToTheJournalWithItsPriority) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mensora.log"));
    // The journal is an anonymous temporary file, rewound and read back after the writes.
    std::FILE* journal = std::tmpfile();
    ASSERT_NE(journal, nullptr);
    OperatorLog log(path, OperatorLog::kDefaultMaxBytes, OperatorLog::kDefaultFiles, journal);
    log.Write(QStringLiteral("erro: sem banco\nlinha 2"), JournalPriority::Error);
    log.Write(QStringLiteral("aviso 7: C - fone curto"), JournalPriority::Warning);
    log.Write(QStringLiteral("aviso 8: F - enviado"));

    std::rewind(journal);
    QByteArray written(4096, '\0');
    written.resize(static_cast<qsizetype>(std::fread(written.data(), 1, written.size(), journal)));
    std::fclose(journal);
    // Priorities appear as syslog-style prefixes: Error gives <3>, Warning <4>, and a Write with
    // no priority gives <6>; newlines are flattened here too.
    EXPECT_EQ(
        written,
        QByteArray("<3>erro: sem banco linha 2\n<4>aviso 7: C - fone curto\n<6>aviso 8: F - enviado\n"));
    // The file keeps all three records, whatever their priority.
    EXPECT_EQ(ReadAll(path).count(QLatin1Char('\n')), 3);
}

// JOURNAL_STREAM counts only when it names the stream standard error really is.
TEST(OperatorLogTest, JournalOnlyWhenJournalStreamNamesStandardError) {
    const struct {
        const char* value;
        bool journal;
    } cases[] = {
        {"8:1234", true}, {"8:1235", false}, {"9:1234", false},   {"", false},
        {"8", false},     {"8:", false},     {"8:1234:1", false}, {"x:1234", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsJournalStream(c.value, 8, 1234), c.journal) << c.value;

    struct stat status {};
    ASSERT_EQ(::fstat(STDERR_FILENO, &status), 0);
    // Builds the value from the real device and inode of descriptor 2, so JournalOrNull must
    // return stderr.
    const QByteArray own =
        QByteArray::number(quint64(status.st_dev)) + ':' + QByteArray::number(quint64(status.st_ino));
    qputenv("JOURNAL_STREAM", own);
    EXPECT_EQ(JournalOrNull(), stderr);
    // Appending '0' changes the inode, so the match fails and the result is null.
    qputenv("JOURNAL_STREAM", own + '0');
    EXPECT_EQ(JournalOrNull(), nullptr);
    // With the variable unset there is no journal either.
    qunsetenv("JOURNAL_STREAM");
    EXPECT_EQ(JournalOrNull(), nullptr);
}

TEST(ErrorNoticeGateTest, RepeatsOnlyWhenChangedOrAfterQuiet) {
    qint64 now = 0;
    // The clock reads `now`, so each step sets the time exactly; the quiet period is 1000 ms.
    ErrorNoticeGate gate([&now] { return now; }, 1000);
    const struct {
        qint64 at;
        const char* error; // nullptr: the work went through
        bool shown;
    } steps[] = {
        {0, "a", true},        {10, "a", false},
        {999, "a", false},     {1000, "a", true},      // quiet period over
        {1001, "b", true},     {1002, "a", true},      // changed
        {1003, nullptr, true}, {1004, nullptr, false}, // solved, once
        {1005, "a", true},                             // back again
    };
    for (const auto& step : steps) {
        now = step.at;
        // A null error calls Solved(), any other calls Show() with the text.
        const bool shown = step.error ? gate.Show(QString::fromLatin1(step.error)) : gate.Solved();
        EXPECT_EQ(shown, step.shown) << "at " << step.at;
    }
}

} // namespace
