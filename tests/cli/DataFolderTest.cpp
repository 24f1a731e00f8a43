/*
 * Checks when the program counts as installed, and so where its data goes. Each case builds a
 * small folder tree in a temporary folder and asks IsInstalledLayout and ProgramFolderFor about
 * the executable's place in it.
 */
#include "platform/ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>

namespace {

struct LayoutCase {
    const char* name;
    const char* executableFolder;  // below the temporary folder
    // A trailing slash makes the test create a folder of that name instead of a file.
    const char* desktopEntry;      // created below the temporary folder; empty: none
    bool installed;
};

TEST(DataFolderTest, OnlyAnInstalledLayoutMovesTheDataToTheUsersFolder) {
    const std::vector<LayoutCase> cases{
        {"installed", "usr/bin", "usr/share/applications/lumenrook.desktop", true},
        {"build tree", "build", "", false},
        {"bin without an entry", "opt/bin", "", false},
        {"entry beside a folder not named bin", "opt/build",
         "opt/share/applications/lumenrook.desktop", false},
        {"another program's entry", "local/bin", "local/share/applications/other.desktop", false},
        {"entry that is a folder", "home/bin", "home/share/applications/lumenrook.desktop/", false},
    };
    for (const LayoutCase& c : cases) {
        // A new root for each case, so no entry of an earlier case can be found by a later one.
        QTemporaryDir root;
        const QString executableFolder = root.filePath(QString::fromUtf8(c.executableFolder));
        ASSERT_TRUE(QDir().mkpath(executableFolder));
        const QString entry = QString::fromUtf8(c.desktopEntry);
        if (entry.endsWith(u'/')) {
            ASSERT_TRUE(QDir().mkpath(root.filePath(entry)));
        } else if (!entry.isEmpty()) {
            // Opening a file doesn't create its parent folders. The entry stays empty, so its
            // presence has to be enough.
            ASSERT_TRUE(QDir().mkpath(QFileInfo(root.filePath(entry)).path()));
            QFile file(root.filePath(entry));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        EXPECT_EQ(IsInstalledLayout(executableFolder), c.installed) << c.name;
        // The result ends in a slash in both cases.
        EXPECT_EQ(ProgramFolderFor(executableFolder),
                  (c.installed ? InstalledDataFolder() : executableFolder) + u'/')
            << c.name;
    }
    EXPECT_TRUE(InstalledDataFolder().endsWith(QStringLiteral("/Lumenrook")));
}

}  // namespace
