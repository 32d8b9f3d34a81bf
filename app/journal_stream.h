#pragma once

#include <QByteArray>
#include <QString>
#include <cstdio>

// Under systemd the standard error stream of a service goes to the journal, which reads a
// leading "<N>" as the line's priority (the syslog levels).
enum class JournalPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// True when JOURNAL_STREAM ("<device>:<inode>", set by systemd) names the given stream: a
// child that inherited the variable but writes elsewhere must not prefix its lines.
bool IsJournalStream(const QByteArray& journalStream, quint64 device, quint64 inode);

// Standard error when it is connected to the journal, else null.
std::FILE* JournalOrNull();

// The text with its line breaks turned into blanks: one record is one line.
QString OneLine(const QString& text);

// One journal line: the priority prefix, the text on one line, the newline.
QByteArray JournalLine(JournalPriority priority, const QString& text);
