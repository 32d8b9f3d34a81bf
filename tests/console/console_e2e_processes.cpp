/*
 * Reads Linux /proc to learn a process's name, state and parent, and uses one snapshot of all
 * processes to walk a process's descendants. ReadProcess is the base of every other function here;
 * DescendantsOf groups its records by parent, and Describe formats any list of them for failure
 * messages.
 */
#include "tests/console/console_e2e_processes.h"

#include <QDir>
#include <QFile>
#include <QMultiMap>
#include <QStringList>

ProcessInfo ReadProcess(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    // "pid (name) state parent ...": the name may hold blanks and parentheses, so the fields
    // after it start behind the last ')'.
    const QByteArray text = stat.readAll();
    const qsizetype open = text.indexOf('(');
    const qsizetype close = text.lastIndexOf(')');
    if (open < 0 || close < open)
        return {};
    // Skipping two bytes past the last ')' drops ") ", so for "12 (a b) S 1 ..." the fields start
    // "S", "1": state, then parent.
    const QList<QByteArray> fields = text.mid(close + 2).split(' ');
    if (fields.size() < 2 || fields.at(0).isEmpty())
        return {};
    ProcessInfo info;
    info.pid = pid;
    info.command = QString::fromLocal8Bit(text.mid(open + 1, close - open - 1));
    info.state = QChar::fromLatin1(fields.at(0).at(0));
    info.parent = fields.at(1).toLongLong();
    return info;
}

QList<ProcessInfo> DescendantsOf(qint64 pid) {
    QMultiMap<qint64, ProcessInfo> byParent;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        const qint64 id = entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        // A process that exits between the listing and the read gives the empty record and is left
        // out.
        if (const ProcessInfo info = ReadProcess(id); info.pid != 0)
            byParent.insert(info.parent, info);
    }
    QList<ProcessInfo> found;
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        // takeLast makes the walk depth-first; each pid is expanded once, as the snapshot's parent
        // links form a tree.
        for (const ProcessInfo& child : byParent.values(pending.takeLast())) {
            found.append(child);
            pending.append(child.pid);
        }
    }
    return found;
}

bool ProcessRunning(qint64 pid) {
    const ProcessInfo info = ReadProcess(pid);
    // A zombie still has a /proc entry but counts as ended here.
    return info.pid != 0 && info.Running();
}

QString Describe(const QList<ProcessInfo>& processes) {
    QStringList text;
    for (const ProcessInfo& process : processes)
        text << QStringLiteral("%1 %2 %3").arg(process.pid).arg(process.command, process.state);
    return text.join(QStringLiteral(", "));
}
