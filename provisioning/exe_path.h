#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QString>

// Finds the injected script by a depth-first search of the program's directory tree, for
// an engine that is being designed. The search gives up after a time limit.
class TDadosApp final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TDadosApp)

public:
    static constexpr qint64 MsMaxFindJSinDesigner = 15000;

    // Searches the program's directory at once. PDesigning: the owner is being designed, so
    // running out of time is told to the developer.
    explicit TDadosApp(QObject* Owner, bool PDesigning = false, qint64 PMsMax = MsMaxFindJSinDesigner);

    // The path of the first file named PFile (letter case ignored) under ADirRoot, or empty.
    QString FindDirs(const QString& ADirRoot, const QString& PFile);

    QString PathFound() const { return FPathFound; }
    QString DirRoot() const { return FDirRoot; }

private:
    QString FindInterno(const QString& PDir, const QString& PName);
    bool OutOfTime(const QString& PName);
    static QString TrazNomeJs();

    const bool FDesigning;
    const qint64 FMsMax;
    QElapsedTimer FTickStart;
    bool FStopped = false;
    QString FPathFound;
    QString FDirRoot;
};
