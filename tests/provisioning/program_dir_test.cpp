#include "provisioning/program_dir.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

TEST(ProgramDirectory, IsTheExecutablesFolderUnlessMensoraHomeIsSet) {
    qunsetenv("MENSORA_HOME");
    EXPECT_EQ(ProgramDirectory(), QCoreApplication::applicationDirPath() + u'/');
    EXPECT_EQ(ProgramFilePath(), QCoreApplication::applicationFilePath());

    for (const char* home : {"/tmp/mensora home", "/tmp/mensora home/"}) {
        qputenv("MENSORA_HOME", home);
        EXPECT_EQ(ProgramDirectory(), QStringLiteral("/tmp/mensora home/")) << home;
    }
}

} // namespace
