/*
 * Installs the build tree into a temporary prefix and checks the result as a packager and then a
 * user would meet it. The first half looks at the installed files; the second starts the installed
 * command-line program with a temporary home and reads from its messages which data folder it
 * picked. The second half depends on the first, since it runs the program from that prefix.
 */
#include "ChildProcess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <gmock/gmock.h>

namespace {

TEST(InstallTest, InstallLaysOutBothProgramsTheDesktopEntryAndTheIconAndUsesTheUsersDataFolder) {
    QTemporaryDir prefix;
    // cmake --install copies what is already built and builds nothing itself, so the build
    // directory must be complete before this test runs.
    const Finished install =
        RunChild(QStringLiteral(LUMENROOK_CMAKE),
                 {QStringLiteral("--install"), QStringLiteral(LUMENROOK_BUILD_DIR),
                  QStringLiteral("--prefix"), prefix.path()},
                 QProcessEnvironment::systemEnvironment());
    ASSERT_EQ(install.status, 0) << install.out.toStdString() << install.err.toStdString();

    const QDir root(prefix.path());
    for (const char* program : {"bin/lumenrook", "bin/lumenrook-cli"}) {
        EXPECT_TRUE(QFileInfo(root.filePath(QString::fromUtf8(program))).isExecutable()) << program;
    }
    QFile entry(root.filePath(QStringLiteral("share/applications/lumenrook.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(u'\n');
    EXPECT_EQ(lines.front(), QStringLiteral("[Desktop Entry]"));
    for (const char* line : {"Type=Application", "Name=Lumenrook", "Exec=lumenrook",
                             "Icon=lumenrook", "Categories=Game;"}) {
        EXPECT_TRUE(lines.contains(QString::fromUtf8(line))) << line;
    }
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^Name\\[ko\\]=.+"))).size(), 1);
    // The folder names the size the picture has: width and height follow the PNG signature.
    QFile icon(root.filePath(QStringLiteral("share/icons/hicolor/64x64/apps/lumenrook.png")));
    ASSERT_TRUE(icon.open(QIODevice::ReadOnly));
    // A PNG starts with 8 bytes of signature and 4 of chunk length, so the chunk type is at 12,
    // the width at 16 and the height at 20. The height ends at byte 23, hence 24 bytes and the
    // size check before they are read.
    const QByteArray head = icon.read(24);
    ASSERT_EQ(head.size(), 24);
    EXPECT_EQ(head.mid(12, 4), QByteArray("IHDR"));
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 16), 64u);
    EXPECT_EQ(qFromBigEndian<quint32>(head.constData() + 20), 64u);
    // Nothing of the sandbox, the tests or the benchmarks.
    EXPECT_THAT(QDir(root.filePath(QStringLiteral("bin"))).entryList(QDir::Files),
                testing::UnorderedElementsAre("lumenrook", "lumenrook-cli"));

    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Either variable could send the data folder elsewhere if the machine running the test has it
    // set. With both gone, HOME decides and the path expected below holds.
    for (const char* name : {"LUMENROOK_HOME", "XDG_DATA_HOME"}) {
        environment.remove(QString::fromUtf8(name));
    }
    environment.insert(QStringLiteral("HOME"), home.path());
    const QString dataFolder = home.filePath(QStringLiteral(".local/share/Lumenrook"));
    const Finished refresh = RunChild(root.filePath(QStringLiteral("bin/lumenrook-cli")),
                                      {QStringLiteral("refresh")}, environment);
    EXPECT_EQ(refresh.status, 3);
    EXPECT_EQ(refresh.err,
              QStringLiteral("lumenrook-cli: no watch list file at %1/DATA/Lumenrook.txt\n")
                  .arg(dataFolder));
    const Finished help = RunChild(root.filePath(QStringLiteral("bin/lumenrook-cli")),
                                   {QStringLiteral("--help")}, environment);
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(
        help.out.endsWith(QStringLiteral("Data folder of this run: %1/\n").arg(dataFolder)));
    // Neither run may have made a data folder beside the program.
    EXPECT_FALSE(QFileInfo::exists(root.filePath(QStringLiteral("bin/DATA"))));
}

}  // namespace
