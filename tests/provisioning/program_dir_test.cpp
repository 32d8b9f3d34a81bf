/*
 * Checks how the program picks its settings and data folders. MENSORA_HOME comes first, then the
 * program's own folder when it is writable and not installed, then the XDG folders under the home
 * directory. ChooseProgramFolders is tested as a pure function over ProgramFolderInputs, and the
 * directory accessors are tested against the real test executable.
 */
#include "provisioning/program_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

struct FolderCase {
    const char* name;
    ProgramFolderInputs inputs;
    QString settings;
    QString data;
};

// Fills the fields in declaration order, with a fixed home directory from which the XDG defaults
// in the table derive.
ProgramFolderInputs Inputs(QString home, QString dir, bool writable, bool installed, QString config = {},
                           QString data = {}) {
    return {std::move(home),
            std::move(dir),
            writable,
            installed,
            std::move(config),
            std::move(data),
            QStringLiteral("/home/ana")};
}

TEST(ProgramFolders, FollowMensoraHomeThenTheProgramsFolderThenTheXdgFolders) {
    const QString bin = QStringLiteral("/opt/mensora");
    const QString config = QStringLiteral("/home/ana/.config/mensora/");
    const QString share = QStringLiteral("/home/ana/.local/share/mensora/");
    // Each expected folder ends in exactly one '/': "/srv/erp one" gains one, "/srv/erp/" keeps
    // its own, and an XDG data value already ending in '/' gets "mensora/" without a double slash.
    // Relative XDG values fall back to the defaults, as if they were unset.
    const FolderCase cases[] = {
        {"home set wins over a writable folder", Inputs(u"/srv/erp one"_s, bin, true, false),
         u"/srv/erp one/"_s, u"/srv/erp one/"_s},
        {"home set wins over an install", Inputs(u"/srv/erp/"_s, u"/usr/bin"_s, false, true), u"/srv/erp/"_s,
         u"/srv/erp/"_s},
        {"writable folder beside the program", Inputs({}, bin, true, false), u"/opt/mensora/"_s,
         u"/opt/mensora/"_s},
        {"read-only folder", Inputs({}, bin, false, false), config, share},
        {"installed, though root may write there", Inputs({}, u"/usr/bin"_s, true, true), config, share},
        {"XDG variables honoured", Inputs({}, u"/usr/bin"_s, false, true, u"/cfg"_s, u"/var/lib/ana data/"_s),
         u"/cfg/mensora/"_s, u"/var/lib/ana data/mensora/"_s},
        {"relative XDG variables ignored", Inputs({}, u"/usr/bin"_s, false, true, u"cfg"_s, u"./data"_s),
         config, share},
    };
    for (const FolderCase& c : cases) {
        const ProgramFolders folders = ChooseProgramFolders(c.inputs);
        EXPECT_EQ(folders.settings, c.settings) << c.name;
        EXPECT_EQ(folders.data, c.data) << c.name;
    }
}

TEST(ProgramFolders, TheTestExecutableIsNotInstalledAndUsesItsOwnFolder) {
    // Unset first so that an inherited MENSORA_HOME does not replace the executable's folder.
    qunsetenv("MENSORA_HOME");
    EXPECT_EQ(ProgramDirectory(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(SettingsDirectory(), ProgramDirectory());
    EXPECT_EQ(ProgramFilePath(), QCoreApplication::applicationFilePath());
    // The installed data folder is share/mensora under the executable folder's parent, with ".."
    // resolved by cleanPath.
    EXPECT_EQ(InstalledDataDirectory(),
              QDir::cleanPath(QCoreApplication::applicationDirPath() + u"/../share/mensora"_s) + u'/');

    qputenv("MENSORA_HOME", "/tmp/mensora home/");
    EXPECT_EQ(ProgramDirectory(), QStringLiteral("/tmp/mensora home/"));
    EXPECT_EQ(SettingsDirectory(), QStringLiteral("/tmp/mensora home/"));
    // Unset again so the variable does not reach later tests.
    qunsetenv("MENSORA_HOME");
}

} // namespace
