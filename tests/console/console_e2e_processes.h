#pragma once

#include <QList>
#include <QString>

// What /proc tells of one process.
struct ProcessInfo {
    qint64 pid = 0;
    qint64 parent = 0;
    QChar state;     // 'Z': it has ended and waits to be reaped
    QString command; // its name, cut to 15 characters by the kernel

    bool Running() const { return state != u'Z'; }
};

// The process, or an empty record (pid 0) when it no longer exists.
ProcessInfo ReadProcess(qint64 pid);
// Every process descended from pid, children and their children on; pid itself not included.
QList<ProcessInfo> DescendantsOf(qint64 pid);
// Whether the process exists and has not ended.
bool ProcessRunning(qint64 pid);
// "pid command state, ..." for failure messages.
QString Describe(const QList<ProcessInfo>& processes);
