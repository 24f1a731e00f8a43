/*
 * Checks how the minimum item level is read from and written to a small file of KEY=value lines,
 * and when a save is refused. Tests that touch the disk create a TempHome before asking for
 * DefaultPath, so the path falls inside a temporary folder that goes with the object. Write or a
 * case's maker prepares the path, Load and Save act on it, and Contents fetches the raw bytes for
 * an exact comparison.
 */
#include "settings/HistorySettingsFile.h"

#include "support/TempHome.h"

#include <QDir>
#include <QFile>

#include <gmock/gmock.h>

#include <sys/stat.h>

#include <functional>

namespace {

using LoadResult = HistorySettingsFile::LoadResult;

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT macros return from the function they stand in, so this must return void, and a failure
// here ends Write but not the test that called it.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

TEST(HistorySettingsFile, KeepsTheMinimumAndEveryOtherLineOfTheFile) {
    TempHome home;
    const QString path = HistorySettingsFile::DefaultPath();
    EXPECT_TRUE(path.endsWith(QStringLiteral("/DATA/history.ini")));
    HistorySettings loaded;
    EXPECT_EQ(HistorySettingsFile::Load(path, loaded), LoadResult::Missing);
    EXPECT_EQ(loaded, HistorySettings{});

    HistorySettings settings;
    settings.minimumItemLevel = 902.5;
    ASSERT_TRUE(HistorySettingsFile::Save(path, settings));
    EXPECT_EQ(Contents(path), QByteArray("MIN_ITEM_LEVEL=902.5\r\n"));
    ASSERT_EQ(HistorySettingsFile::Load(path, loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded, settings);

    // A newer version's keys stay where they are; the minimum is written once, or not at all.
    Write(path, "PERIOD=14\nMIN_ITEM_LEVEL=880\r\n표시=예\r\nMIN_ITEM_LEVEL=890\n");
    ASSERT_TRUE(HistorySettingsFile::Save(path, settings));
    // Both old minimum lines, 880 and 890, are gone and 902.5 stands once at the end. The other
    // lines keep their order, and the bare LF after PERIOD=14 has become CRLF.
    EXPECT_EQ(Contents(path), QByteArray("PERIOD=14\r\n표시=예\r\nMIN_ITEM_LEVEL=902.5\r\n"));
    ASSERT_TRUE(HistorySettingsFile::Save(path, HistorySettings{}));
    EXPECT_EQ(Contents(path), QByteArray("PERIOD=14\r\n표시=예\r\n"));
}

TEST(HistorySettingsFile, AValueThatIsNoItemLevelIsNoMinimum) {
    struct Case {
        const char* file;
        std::optional<double> minimum;
    };
    // A bad value is not a bad file: Decode returns true for every case and only the minimum stays
    // empty. 1e300 is a finite number and still refused, the key must match in case, and a comma
    // is no decimal point.
    for (const Case& c :
         {Case{"MIN_ITEM_LEVEL=905\r\n", 905}, Case{"MIN_ITEM_LEVEL= 900.25 ", 900.25},
          Case{"MIN_ITEM_LEVEL=\r\n", std::nullopt},
          Case{"MIN_ITEM_LEVEL=nine hundred", std::nullopt}, Case{"MIN_ITEM_LEVEL=0", std::nullopt},
          Case{"MIN_ITEM_LEVEL=-5", std::nullopt}, Case{"MIN_ITEM_LEVEL=inf", std::nullopt},
          Case{"MIN_ITEM_LEVEL=1e300", std::nullopt}, Case{"min_item_level=905", std::nullopt},
          Case{"MIN_ITEM_LEVEL=900,5", std::nullopt}}) {
        HistorySettings settings;
        EXPECT_TRUE(HistorySettingsFile::Decode(c.file, settings));
        EXPECT_EQ(settings.minimumItemLevel, c.minimum) << c.file;
    }
    // Nor is one the file could never hold.
    HistorySettings absurd;
    absurd.minimumItemLevel = std::numeric_limits<double>::quiet_NaN();
    // Encode leaves the line out rather than writing a number that Decode would not take back.
    EXPECT_EQ(HistorySettingsFile::Encode({}, absurd), QByteArray());
}

TEST(HistorySettingsFile, AFileThatCannotBeReadIsNeverSavedOver) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
    };
    const std::vector<Case> cases{
        {"a named pipe", [](const QString& path) { mkfifo(QFile::encodeName(path), 0600); }},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
        {"a file beyond the limit",
         [](const QString& path) {
             // The first line is 20 bytes long, so the file passes the limit by 20. That line is
             // valid, so a reader that merely stopped at the limit would wrongly load 900.
             Write(path,
                   "MIN_ITEM_LEVEL=900\r\n" + QByteArray(HistorySettingsFile::kLongestFile, ' '));
         }},
        {"a file that is not UTF-8",
         [](const QString& path) { Write(path, "MIN_ITEM_LEVEL=900\r\nNAME=\xB0\xA1\r\n"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = HistorySettingsFile::DefaultPath();
        // mkfifo creates no parent folders, so DATA has to exist before the case is made.
        QDir().mkpath(QFileInfo(path).absolutePath());
        c.make(path);
        const QFileInfo before(path);
        // Opening a pipe that has no writer would block, so only a regular file is read here.
        const QByteArray bytesBefore = before.isFile() ? Contents(path) : QByteArray();

        HistorySettings settings;
        EXPECT_EQ(HistorySettingsFile::Load(path, settings), LoadResult::Unreadable);
        EXPECT_EQ(settings, HistorySettings{});
        settings.minimumItemLevel = 910;
        // Save is handed the path and the settings but not the result of Load. Unreadable must
        // block it where Missing does not.
        EXPECT_FALSE(HistorySettingsFile::Save(path, settings));

        const QFileInfo after(path);
        // QFileInfo calls a pipe neither file nor folder, so a save that replaced the pipe with a
        // regular file would show here.
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isDir(), before.isDir());
        if (after.isFile()) {
            EXPECT_EQ(Contents(path), bytesBefore);
        }
    }
}

}  // namespace
