#include "provisioning/program_dir.h"

#include <QDir>
#include <QFileInfo>

QString ProgramFilePath() {
    // Works before the application object exists, unlike QCoreApplication::applicationFilePath.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

QString ProgramDirectory() {
    const QString home = qEnvironmentVariable("MENSORA_HOME");
    QString dir = home.isEmpty() ? QFileInfo(ProgramFilePath()).absolutePath() : QDir(home).absolutePath();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}
