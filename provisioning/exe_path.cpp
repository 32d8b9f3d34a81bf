/*
 * Searches a directory tree depth-first for a file name, under a time budget. The constructor
 * starts a search for the injected script from the program's directory and keeps the result. Once
 * the budget is spent, the recursion unwinds and returns an empty path.
 */
#include "provisioning/exe_path.h"

#include "provisioning/program_dir.h"
#include "support/diversos.h"

#include <QDir>
#include <QFileInfo>

namespace {
// Past this the developer is no longer told that the search ran out of time.
constexpr qint64 kMsWarnDeveloper = 150000;
} // namespace

TDadosApp::TDadosApp(QObject* Owner, bool PDesigning, qint64 PMsMax)
    : QObject(Owner)
    , FDesigning(PDesigning)
    , FMsMax(PMsMax) {
    // FindDirs restarts this timer, so the budget counts from the search itself.
    FTickStart.start();
    FDirRoot = ProgramDirectory();
    FPathFound = FindDirs(FDirRoot, TrazNomeJs());
}

QString TDadosApp::FindDirs(const QString& ADirRoot, const QString& PFile) {
    // Each call gets the full budget and clears a timeout left by an earlier search.
    FTickStart.restart();
    FStopped = false;
    return FindInterno(ADirRoot, PFile);
}

QString TDadosApp::FindInterno(const QString& PDir, const QString& PName) {
    // Unsorted, so the "first" file found follows the file system's listing order; hidden and
    // system entries are searched too.
    const QFileInfoList entries = QDir(PDir).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // Checked before every entry, so one large directory cannot run past the limit.
        if (OutOfTime(PName))
            return {};
        // Symbolic links to directories are not followed: they could lead round in a loop.
        if (entry.isDir() && !entry.isSymLink()) {
            const QString found = FindInterno(entry.filePath(), PName);
            // FStopped makes every level return at once after a timeout instead of going on with
            // its siblings.
            if (!found.isEmpty() || FStopped)
                return found;
        } else if (entry.isFile() && entry.fileName().compare(PName, Qt::CaseInsensitive) == 0) {
            // Built from the name on disk, so its letter case may differ from PName.
            return QDir(PDir).filePath(entry.fileName());
        }
    }
    return {};
}

bool TDadosApp::OutOfTime(const QString& PName) {
    const qint64 elapsed = FTickStart.elapsed();
    if (elapsed < FMsMax)
        return false;
    // Example with the default 15000 ms limit: a timeout seen at 15200 ms is reported, while one
    // past 150000 ms stops without a warning.
    if (FDesigning && elapsed < kMsWarnDeveloper)
        WarningDesenv(PName + QStringLiteral(" -> Timeout do Search IDE atingido (") +
                      QString::number(FMsMax) + QStringLiteral(") / ") + QString::number(elapsed));
    FStopped = true;
    return true;
}

QString TDadosApp::TrazNomeJs() {
    return QStringLiteral("js.abr");
}
