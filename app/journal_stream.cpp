/*
 * Tells whether standard error goes to the systemd journal by matching JOURNAL_STREAM against
 * stderr's device and inode, and formats one-line records with a syslog priority prefix.
 */
#include "app/journal_stream.h"

#include <QList>
#include <sys/stat.h>
#include <unistd.h>

bool IsJournalStream(const QByteArray& journalStream, quint64 device, quint64 inode) {
    const QList<QByteArray> parts = journalStream.split(':');
    // Anything but exactly two colon-separated parts is rejected, and so is a non-number on either
    // side.
    if (parts.size() != 2)
        return false;
    bool deviceOk = false;
    bool inodeOk = false;
    const quint64 streamDevice = parts[0].toULongLong(&deviceOk);
    const quint64 streamInode = parts[1].toULongLong(&inodeOk);
    return deviceOk && inodeOk && streamDevice == device && streamInode == inode;
}

std::FILE* JournalOrNull() {
    const QByteArray journalStream = qgetenv("JOURNAL_STREAM");
    struct stat status {};
    if (journalStream.isEmpty() || ::fstat(STDERR_FILENO, &status) != 0)
        return nullptr;
    return IsJournalStream(journalStream, status.st_dev, status.st_ino) ? stderr : nullptr;
}

QString OneLine(const QString& text) {
    QString line = text;
    // For example, "a\r\nb" becomes "a  b", with two blanks.
    return line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
}

QByteArray JournalLine(JournalPriority priority, const QString& text) {
    // For example, Warning with "disk full" gives "<4>disk full" followed by a newline.
    return '<' + QByteArray::number(static_cast<int>(priority)) + '>' + OneLine(text).toUtf8() + '\n';
}
