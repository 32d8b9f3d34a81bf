#include "app/dispatch_journal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kErp = QStringLiteral("db:3306/erp");

TDispatchJournal::Entry EntryFor(int codigo) {
    return {kErp,
            1,
            codigo,
            QStringLiteral("5511912340001@c.us"),
            TDispatchJournal::TextHash(QStringLiteral("t")),
            1700000000 + codigo};
}

TEST(DispatchJournal, AnEntryStaysOpenUntilClosedAndSurvivesAReopen) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("envios.sqlite"));
    {
        TDispatchJournal journal(file);
        ASSERT_TRUE(journal.Open());
        ASSERT_TRUE(journal.Begin(EntryFor(1)));
        ASSERT_TRUE(journal.Begin(EntryFor(2)));
        ASSERT_TRUE(journal.Begin(EntryFor(2))); // a resend replaces the notice's open entry
        ASSERT_TRUE(journal.Close(kErp, 1, 1, QStringLiteral("F"), QStringLiteral("m1")));
    }
    TDispatchJournal journal(file);
    ASSERT_TRUE(journal.Open());
    EXPECT_EQ(journal.OpenCount(), 1);
    EXPECT_FALSE(journal.OpenEntry(kErp, 1, 1));
    const auto open = journal.OpenEntry(kErp, 1, 2);
    ASSERT_TRUE(open);
    EXPECT_EQ(open->number, QStringLiteral("5511912340001@c.us"));
    EXPECT_EQ(open->time, 1700000002);
    // The same code in another database or company is another notice.
    EXPECT_FALSE(journal.OpenEntry(QStringLiteral("other:3306/erp"), 1, 2));
    EXPECT_FALSE(journal.OpenEntry(kErp, 2, 2));
}

// Which of the messages found in a chat is not yet another notice's.
TEST(DispatchJournal, AMessageHeldByASentNoticeIsClaimed) {
    QTemporaryDir dir;
    TDispatchJournal journal(dir.filePath(QStringLiteral("envios.sqlite")));
    ASSERT_TRUE(journal.Open());
    for (int codigo : {1, 2, 3, 4})
        ASSERT_TRUE(journal.Begin(EntryFor(codigo)));
    ASSERT_TRUE(journal.Close(kErp, 1, 1, QStringLiteral("F"), QStringLiteral("m1")));
    ASSERT_TRUE(journal.Close(kErp, 1, 2, QStringLiteral("C"), QStringLiteral("m2")));
    ASSERT_TRUE(journal.Close(kErp, 1, 3, QStringLiteral("F"), QStringLiteral(""))); // confirmed, empty id
    const struct {
        QStringList found;
        std::optional<QString> unclaimed;
    } cases[] = {
        {{}, std::nullopt},
        {{QStringLiteral("m1")}, std::nullopt},
        {{QStringLiteral("m1"), QStringLiteral("m4")}, QStringLiteral("m4")},
        {{QStringLiteral("m4"), QStringLiteral("m1")}, QStringLiteral("m4")},
        {{QStringLiteral("m2")}, QStringLiteral("m2")}, // a cancelled notice holds no message
        {{QString()}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.found.join(u',').toStdString());
        EXPECT_EQ(journal.Unclaimed(c.found), c.unclaimed);
    }
}

// Whatever lies in the journal's place, start-up goes on with a new journal and keeps the
// old file aside.
TEST(DispatchJournal, AnUnreadableFileIsSetAsideAndANewJournalStarted) {
    struct Case {
        const char* label;
        QByteArray content;
    };
    QByteArray valid;
    {
        QTemporaryDir scratch;
        const QString file = scratch.filePath(QStringLiteral("j"));
        {
            TDispatchJournal journal(file);
            ASSERT_TRUE(journal.Open());
            for (int i = 0; i < 50; ++i)
                journal.Begin(EntryFor(i));
        }
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        valid = f.readAll();
    }
    QByteArray scrambled = valid;
    for (qsizetype i = 100; i < scrambled.size(); i += 7)
        scrambled[i] = char(scrambled[i] ^ 0x5a);
    const QList<Case> cases{
        {"garbage", QByteArray("this is no database\n").repeated(100)},
        {"cut in the middle", valid.left(valid.size() / 2 + 100)},
        {"pages scrambled", scrambled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("envios.sqlite"));
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        const qint64 replacedAfter = QDateTime::currentSecsSinceEpoch();
        TDispatchJournal journal(file);
        ASSERT_TRUE(journal.Open());
        EXPECT_TRUE(journal.Begin(EntryFor(7)));
        EXPECT_TRUE(journal.OpenEntry(kErp, 1, 7));
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("envios.sqlite.damaged-*")}).size(), 1);

        // The lost entries are unknown: a notice queued before the replacement may have gone
        // out, until it has an entry of its own; one queued later has no past to look for.
        const qint64 queued = replacedAfter - 3600;
        EXPECT_EQ(journal.MaybeSentSince(kErp, 1, 8, queued), queued);
        EXPECT_EQ(journal.MaybeSentSince(kErp, 1, 7, queued), EntryFor(7).time);
        ASSERT_TRUE(journal.Close(kErp, 1, 7, QStringLiteral("F")));
        EXPECT_EQ(journal.MaybeSentSince(kErp, 1, 7, queued), std::nullopt);
        EXPECT_EQ(journal.MaybeSentSince(kErp, 1, 8, QDateTime::currentSecsSinceEpoch() + 86400),
                  std::nullopt);
        // ... also after a restart.
        TDispatchJournal reopened(file);
        ASSERT_TRUE(reopened.Open());
        EXPECT_EQ(reopened.MaybeSentSince(kErp, 1, 8, queued), queued);
    }
}

// A journal that cannot be read at the moment (held by another writer) is not damaged: it is
// kept with its open entries, and nothing is sent until it can be written.
TEST(DispatchJournal, ABusyFileIsKeptNotReplaced) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("envios.sqlite"));
    {
        TDispatchJournal journal(file);
        ASSERT_TRUE(journal.Open());
        ASSERT_TRUE(journal.Begin(EntryFor(3)));
    }
    {
        QSqlDatabase holder = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        holder.setDatabaseName(file);
        ASSERT_TRUE(holder.open());
        QSqlQuery lock(holder);
        ASSERT_TRUE(lock.exec(QStringLiteral("begin exclusive")));
        TDispatchJournal journal(file);
        EXPECT_FALSE(journal.Open());
        EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
        ASSERT_TRUE(lock.exec(QStringLiteral("rollback")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
    TDispatchJournal journal(file);
    ASSERT_TRUE(journal.Open());
    EXPECT_TRUE(journal.OpenEntry(kErp, 1, 3));
}

// A writer killed at any moment, also in the middle of a commit: every entry it saw
// committed is there and open at the next start, and the start never fails.
TEST(DispatchJournal, AKillDuringACommitLosesNoCommittedEntry) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("envios.sqlite"));
    int next = 0;
    for (int round = 0; round < 25; ++round) {
        int pipeFds[2];
        ASSERT_EQ(::pipe(pipeFds), 0);
        const int first = next;
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(pipeFds[0]);
            TDispatchJournal journal(file);
            if (!journal.Open())
                ::_exit(3);
            for (int codigo = first;; ++codigo) {
                if (!journal.Begin(EntryFor(codigo)))
                    ::_exit(4);
                // Reported only once the commit returned.
                if (::write(pipeFds[1], &codigo, sizeof codigo) != sizeof codigo)
                    ::_exit(5);
            }
        }
        ::close(pipeFds[1]);
        // Let it commit a varying number of entries, then kill it wherever it is.
        const int wanted = 1 + round % 7;
        int committed = first - 1;
        for (int got = 0; got < wanted;) {
            int codigo = 0;
            if (::read(pipeFds[0], &codigo, sizeof codigo) != sizeof codigo)
                break;
            committed = codigo;
            ++got;
        }
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        int codigo = 0;
        while (::read(pipeFds[0], &codigo, sizeof codigo) == sizeof codigo)
            committed = codigo;
        ::close(pipeFds[0]);
        ASSERT_TRUE(WIFSIGNALED(status)) << "writer ended by itself: " << WEXITSTATUS(status);

        TDispatchJournal journal(file);
        ASSERT_TRUE(journal.Open()) << "round " << round;
        for (int c = first; c <= committed; ++c)
            ASSERT_TRUE(journal.OpenEntry(kErp, 1, c)) << "round " << round << " lost entry " << c;
        next = committed + 1;
    }
    TDispatchJournal journal(file);
    ASSERT_TRUE(journal.Open());
    EXPECT_GE(journal.OpenCount(), next);
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}).isEmpty());
}

} // namespace
