/*
 * Decides the settings and data folders from environment variables and from where the executable
 * lies. CurrentProgramFolderInputs gathers the inputs, and ChooseProgramFolders applies the order
 * of precedence without touching the system. ProgramDirectory, SettingsDirectory and
 * MakeProgramFolders recompute both folders on each call, so a changed MENSORA_HOME counts from
 * the next call.
 */
#include "provisioning/program_dir.h"

#include <QDir>
#include <QFileInfo>

namespace {

QString WithSlash(const QString& dir) {
    // cleanPath removes a trailing slash except on the root, so "/opt/app/" becomes "/opt/app/"
    // and "/" stays "/".
    const QString clean = QDir::cleanPath(dir);
    return clean.endsWith(QLatin1Char('/')) ? clean : clean + QLatin1Char('/');
}

// The XDG rules ignore a relative value: it would depend on the working folder.
QString XdgBase(const QString& value, const QString& home, const QString& fallback) {
    return QDir::isAbsolutePath(value) ? value : home + fallback;
}

QString ProgramBinDirectory() {
    return QFileInfo(ProgramFilePath()).absolutePath();
}

} // namespace

ProgramFolders ChooseProgramFolders(const ProgramFolderInputs& inputs) {
    if (!inputs.mensoraHome.isEmpty()) {
        // A relative MENSORA_HOME is resolved against the working folder: "data" becomes "<working
        // folder>/data/". In this and the next case, settings and data share one folder.
        const QString dir = WithSlash(QDir(inputs.mensoraHome).absolutePath());
        return {dir, dir};
    }
    if (inputs.programDirWritable && !inputs.installed) {
        const QString dir = WithSlash(inputs.programDir);
        return {dir, dir};
    }
    // For example, with XDG_CONFIG_HOME unset and home "/home/u", settings go to
    // "/home/u/.config/mensora/".
    return {WithSlash(XdgBase(inputs.xdgConfigHome, inputs.home, QStringLiteral("/.config")) +
                      QStringLiteral("/mensora")),
            WithSlash(XdgBase(inputs.xdgDataHome, inputs.home, QStringLiteral("/.local/share")) +
                      QStringLiteral("/mensora"))};
}

ProgramFolderInputs CurrentProgramFolderInputs() {
    ProgramFolderInputs inputs;
    inputs.mensoraHome = qEnvironmentVariable("MENSORA_HOME");
    inputs.programDir = ProgramBinDirectory();
    inputs.programDirWritable = QFileInfo(inputs.programDir).isWritable();
    // Checked by layout, not by permission: root may write under /usr, and a program in
    // ~/.local/bin must not fill that folder with its files either.
    inputs.installed = QFileInfo(inputs.programDir).fileName() == QLatin1String("bin") &&
                       QFileInfo(InstalledDataDirectory()).isDir();
    inputs.xdgConfigHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    inputs.xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    inputs.home = QDir::homePath();
    return inputs;
}

QString ProgramDirectory() {
    return ChooseProgramFolders(CurrentProgramFolderInputs()).data;
}

QString SettingsDirectory() {
    return ChooseProgramFolders(CurrentProgramFolderInputs()).settings;
}

bool MakeProgramFolders() {
    const ProgramFolders folders = ChooseProgramFolders(CurrentProgramFolderInputs());
    // mkpath also succeeds for a folder that exists; the data folder is not attempted once the
    // settings folder fails.
    return QDir().mkpath(folders.settings) && QDir().mkpath(folders.data);
}

QString InstalledDataDirectory() {
    // cleanPath resolves the "..", so an executable in "/usr/bin" gives "/usr/share/mensora/".
    return WithSlash(ProgramBinDirectory() + QStringLiteral("/../share/mensora"));
}

QString ProgramFilePath() {
    // Works before the application object exists, unlike QCoreApplication::applicationFilePath.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}
