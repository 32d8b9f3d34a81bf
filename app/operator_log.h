#pragma once

#include "app/journal_stream.h"

#include <QString>
#include <cstdio>

// The operator's record of what the monitor did: one line per notice outcome and per error,
// always on, in the data folder. Bounded: when the file would pass its size it becomes
// "<name>.1" (the older ones shift up to "<name>.<files - 1>", the oldest is dropped).
// Writing never fails loudly; a log that cannot be written must not stop dispatching.
// Under systemd each line also goes to the journal, with its priority.
class OperatorLog final {
public:
    static constexpr qint64 kDefaultMaxBytes = 1024 * 1024;
    static constexpr int kDefaultFiles = 3;

    // journal: where the lines are copied with their priority prefix; null for none.
    explicit OperatorLog(QString path, qint64 maxBytes = kDefaultMaxBytes, int files = kDefaultFiles,
                         std::FILE* journal = JournalOrNull());

    // "mensora.log" in the program's data folder.
    static QString DefaultPath();

    QString Path() const { return m_path; }
    // Appends the line with the local date and time in front.
    void Write(const QString& line, JournalPriority priority = JournalPriority::Info);

private:
    void Rotate();

    QString m_path;
    qint64 m_maxBytes;
    int m_files;
    std::FILE* m_journal;
    bool m_warned = false;
};
