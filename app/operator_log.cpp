/*
 * Appends one time-stamped, single-line record per call to a size-bounded file and rotates it
 * before a write would pass the limit. When a journal stream is given, each record is also copied
 * there with its priority.
 */
#include "app/operator_log.h"

#include "provisioning/program_dir.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcOperatorLog, "mensora.operatorlog")

OperatorLog::OperatorLog(QString path, qint64 maxBytes, int files, std::FILE* journal)
    : m_path(std::move(path))
    , m_maxBytes(maxBytes)
    , m_files(std::max(files, 1))
    , m_journal(journal) {}

QString OperatorLog::DefaultPath() {
    return ProgramDirectory() + QStringLiteral("mensora.log");
}

void OperatorLog::Write(const QString& line, JournalPriority priority) {
    if (m_journal) {
        // The journal stamps its own time.
        const QByteArray entry = JournalLine(priority, line);
        std::fwrite(entry.constData(), 1, entry.size(), m_journal);
        std::fflush(m_journal);
    }
    // One record per line, whatever the text carries (a database message, an ERP value).
    const QString text =
        QDateTime::currentDateTime().toString(Qt::ISODate) + QLatin1Char(' ') + OneLine(line);
    const QByteArray bytes = text.toUtf8() + '\n';
    const qint64 size = QFileInfo(m_path).size();
    // An empty file never rotates, so a single line longer than the limit still goes into a fresh
    // file instead of rotating on every write.
    if (size > 0 && size + bytes.size() > m_maxBytes)
        Rotate();
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append) && file.write(bytes) == bytes.size())
        return;
    // Warns once per object; later write failures stay silent, and dispatching goes on.
    if (!m_warned)
        qCWarning(lcOperatorLog) << "cannot write the operator log" << m_path << file.errorString();
    m_warned = true;
}

void OperatorLog::Rotate() {
    auto name = [this](int index) {
        return index == 0 ? m_path : m_path + QLatin1Char('.') + QString::number(index);
    };
    // QFile::rename does not replace an existing file, so the oldest goes first. With 3 files:
    // ".2" is removed, ".1" becomes ".2" and the log becomes ".1".
    QFile::remove(name(m_files - 1));
    for (int index = m_files - 2; index >= 0; --index)
        QFile::rename(name(index), name(index + 1));
}
