/*
 * Tests where the program keeps its files: in the folder given by an override, or else beside the
 * executable.
 */
#include "platform/ProgramFolder.h"

#include "support/TempHome.h"

#include <QCoreApplication>
#include <QDir>

#include <gmock/gmock.h>

namespace {

TEST(ProgramFolder, HomeOverrideReplacesTheExecutablesFolder) {
    TempHome home;
    // The folder ends in a slash, so a name can be appended directly.
    EXPECT_EQ(ProgramFolder(), home.Path() + u'/');
    EXPECT_EQ(ProgramPath(QStringLiteral("DATA")), home.Path() + QStringLiteral("/DATA"));
    EXPECT_EQ(ProgramFilePath(QStringLiteral("DATA"), QStringLiteral("Lumenrook.ini")),
              home.Path() + QStringLiteral("/DATA/Lumenrook.ini"));
    CreateProgramFolder(QStringLiteral("DATA"));
    CreateProgramFolder(QStringLiteral("DATA"));  // already there: ignored
    EXPECT_TRUE(QDir(home.FilePath(QStringLiteral("DATA"))).exists());
}

TEST(ProgramFolder, WithoutOverrideItIsTheExecutablesFolder) {
    // The variable may be set where the tests are run, and would then replace the executable's
    // folder.
    qunsetenv("LUMENROOK_HOME");
    EXPECT_EQ(ProgramFolder(), QCoreApplication::applicationDirPath() + u'/');
}

}  // namespace
