/*
 * Exercises saving and loading of a watch list against real files below a temporary home folder.
 * Rows built in memory go through Encode or SaveWatchList to bytes on disk, and come back through
 * Decode, ParseLine or LoadWatchList into a CharacterList and the line model shown for it. A
 * TempHome has to exist before a path is asked for, because the list, copy and test file paths
 * follow it. Save times are passed in as UTC moments, so the names of the copies can be predicted.
 * The time zone and the legacy converter name are process-wide state, which a test that changes
 * them puts back before it ends.
 */
#include "watch/WatchListFile.h"

#include "lists/ListColumns.h"
#include "platform/LegacyCodePage.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gmock/gmock.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <ctime>
#include <random>

namespace {

using namespace WatchListFile;

// Sets only the four texts that the file format carries. The other fields keep the values of a new
// row, which is why such a row can be compared directly with one that was loaded.
CharacterRow Watched(const char* locale, const char* slug, const char* realm, const char* name) {
    CharacterRow row;
    row.locale = QString::fromUtf8(locale);
    row.realmSlug = QString::fromUtf8(slug);
    row.realmName = QString::fromUtf8(realm);
    row.characterName = QString::fromUtf8(name);
    return row;
}

// The shared sample: a realm name with a blank and its hyphenated slug, realms whose slug equals
// their name, and one row of plain ASCII between Korean ones. Each call builds a new vector, so a
// test may change its list and still compare with the untouched rows.
std::vector<CharacterRow> KoreanRows() {
    return {
        Watched("ko_KR", "불타는-군단", "불타는 군단", "가나다"),
        Watched("ko_KR", "아즈샤라", "아즈샤라", "서리불꽃"),
        Watched("en_US", "area-52", "Area 52", "Stormblade"),
        Watched("ko_KR", "하이잘", "하이잘", "검은방패"),
    };
}

// Appends behind whatever the list already holds; it does not clear it first.
void Fill(CharacterList& list, const std::vector<CharacterRow>& rows) {
    for (const CharacterRow& row : rows) {
        list.AppendRow(row);
    }
}

// A file that cannot be opened gives the same empty array as an empty file, so compare the result
// with bytes that are known not to be empty.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the parent folder first, since opening a file for writing does not. A failed ASSERT
// leaves only this function: the calling test is marked as failed but runs on.
void Write(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Takes UTF-8 and gives the same text in the legacy code page. It depends on the converter name
// set at that moment, so call it before a test switches the converter off.
QByteArray Cp949(const char* utf8) {
    return LegacyCodePage::Encode(QString::fromUtf8(utf8)).value();
}

// Lists files but no folders, sorted by name. The list file comes before its copies because '.'
// sorts before '_', and the expected lists rely on that order.
QStringList FilesInData(const TempHome& home) {
    return QDir(home.FilePath(QStringLiteral("DATA"))).entryList(QDir::Files, QDir::Name);
}

// Milliseconds are part of the moment because the copy's name carries them: two saves one
// millisecond apart get two names.
QDateTime Utc(int year, int month, int day, int hour, int minute, int second, int msec) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::UTC);
}

QString FileName(const QString& path) {
    return QFileInfo(path).fileName();
}

// A watch list that a test fills and loads into, as the main window holds it.
struct WatchList {
    // A load fills both members, one line for each row, and a failed load has to empty both. Tests
    // therefore check the count of each.
    ListLineModel lines;
    CharacterList list;

    // Without a path the load reads the file at ListFilePath(), which is where SaveWatchList
    // writes.
    bool Load(const QString& path = {}) { return LoadWatchList(path, lines, list); }
};

// The process's local time zone for as long as the object lives.
class LocalZone {
public:
    // Both members are read before the body overwrites TZ. Whether TZ was set is kept apart from
    // its value, because qgetenv gives an empty array for an unset variable as well as for an
    // empty one.
    explicit LocalZone(const char* zone)
        : hadZone_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ")) {
        qputenv("TZ", zone);
        // Changing the variable alone is not enough: tzset makes the C library take up the new
        // zone.
        tzset();
    }
    // Puts TZ back as it was, removing it if it was not set before, so that later tests in the
    // same process see the machine's own zone.
    ~LocalZone() {
        if (hadZone_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    // A copy would restore the old zone a second time, possibly in the middle of another object's
    // lifetime.
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool hadZone_;
    QByteArray previous_;
};

// The paths are compared as QFileInfo, so the place counts and not how the path is spelled. The
// copy's time is Korean: 02:20:02.123 UTC plus nine hours gives 112002.123.
TEST(WatchListFile, FilesLieInTheDataFolder) {
    TempHome home;
    EXPECT_EQ(QFileInfo(ListFilePath()), QFileInfo(home.FilePath("DATA/Lumenrook.txt")));
    EXPECT_EQ(QFileInfo(TestFilePath()), QFileInfo(home.FilePath("DATA/SAVE_TEST_UTF8.txt")));
    EXPECT_EQ(QFileInfo(CopyFilePath(Utc(2017, 3, 6, 2, 20, 2, 123))),
              QFileInfo(home.FilePath("DATA/Lumenrook_2017-03-06_112002.123.txt")));
}

// The expected bytes are written as escapes, so the test checks the encoding itself instead of
// comparing two conversions of the same literal. For example EA B0 80 is the three-byte UTF-8 form
// of 가.
TEST(WatchListFile, EncodesOneCrLfLinePerRowInUtf8WithoutAMark) {
    const QByteArray expected =
        "Locale:ko_KR  Slug:\xEB\xB6\x88\xED\x83\x80\xEB\x8A\x94-\xEA\xB5\xB0\xEB\x8B\xA8  "
        "Server:\xEB\xB6\x88\xED\x83\x80\xEB\x8A\x94 \xEA\xB5\xB0\xEB\x8B\xA8  "
        "Character:\xEA\xB0\x80\xEB\x82\x98\xEB\x8B\xA4\r\n"
        "Locale:  Slug:  Server:  Character:\r\n";
    // The second row shows that writing adds no default: an empty locale stays empty in the file,
    // and ko_KR is filled in only when the line is read.
    EXPECT_EQ(Encode({Watched("ko_KR", "불타는-군단", "불타는 군단", "가나다"), CharacterRow{}}),
              expected);
    EXPECT_EQ(Encode({}), QByteArray());
}

// The file's texts are written as they are; only a zero character ends a text, as a C
// format's "%s" would.
TEST(WatchListFile, AZeroCharacterEndsItsTextOnly) {
    CharacterRow odd = Watched("ko_KR", "아즈샤라", "아즈샤라", "");
    // The name is joined from QString parts because Watched takes C strings, which would already
    // end at the zero and leave Encode nothing to cut.
    odd.characterName = QStringLiteral("가") + QChar(u'\0') + QStringLiteral("나");
    const auto rows = Decode(Encode({odd, Watched("ko_KR", "하이잘", "하이잘", "검은방패")}));
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), 2u);
    EXPECT_EQ((*rows)[0].characterName, QStringLiteral("가"));
    EXPECT_EQ((*rows)[1].characterName, QStringLiteral("검은방패"));
}

TEST(WatchListFile, SaveAndLoadGiveTheSameRowsInOrderNumberedFromZero) {
    TempHome home;
    CharacterList saved;
    Fill(saved, KoreanRows());
    SaveWatchList(saved, Utc(2017, 3, 6, 2, 20, 2, 123));

    // Loading into a second, separate list makes sure that the rows come from the file and not
    // from the list that was saved.
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    // Only the four texts come back; the numbers are those of a new row.
    EXPECT_EQ(watch.list.Rows(), KoreanRows());
    ASSERT_EQ(watch.lines.LineCount(), 4);
    for (int line = 0; line < 4; ++line) {
        const CharacterRow row = KoreanRows()[static_cast<size_t>(line)];
        // The number column counts from zero, so the four rows show 0 to 3.
        EXPECT_EQ(watch.lines.Cell(line, ListColumns::kNumber), QString::number(line));
        EXPECT_EQ(watch.lines.Cell(line, ListColumns::kLocale), row.locale);
        EXPECT_EQ(watch.lines.Cell(line, ListColumns::kSlug), row.realmSlug);
        EXPECT_EQ(watch.lines.Cell(line, ListColumns::kRealm), row.realmName);
        EXPECT_EQ(watch.lines.Cell(line, ListColumns::kCharacter), row.characterName);
    }
    EXPECT_EQ(saved.Rows(), KoreanRows()) << "saving leaves the list as it was";
}

// Level, kills and clears are set before the save, but the format has no place for them. They must
// come back with the values of a new row and not with the fetched ones.
TEST(WatchListFile, LoadedRowsKnowNoKillsAndNoClears) {
    TempHome home;
    CharacterRow fetched = KoreanRows()[0];
    fetched.level = QStringLiteral("110");
    fetched.emeraldNightmareKills[0] = {1, 2, 3, 4};
    fetched.keystoneClears = {5, 6, 7, 8};
    CharacterList saved;
    saved.AppendRow(fetched);
    SaveWatchList(saved, Utc(2017, 3, 6, 2, 20, 2, 123));

    WatchList watch;
    ASSERT_TRUE(watch.Load());
    const CharacterRow loaded = watch.list.RowAt(0).value();
    EXPECT_EQ(loaded, KoreanRows()[0]);
    // The two kinds of counts start differently: a kill count that is not known is -1, while the
    // clears start at 0.
    EXPECT_EQ(KillsAt(loaded, 0), (BossKills{-1, -1, -1, -1}));
    EXPECT_EQ(loaded.keystoneClears, (KeystoneClears{0, 0, 0, 0}));
}

TEST(WatchListFile, SaveWritesTheSameBytesToTheCopyAndTheListFile) {
    TempHome home;
    CharacterList list;
    Fill(list, KoreanRows());
    SaveWatchList(list, Utc(2017, 3, 6, 2, 20, 2, 123));

    EXPECT_EQ(FilesInData(home),
              (QStringList{QStringLiteral("Lumenrook.txt"),
                           QStringLiteral("Lumenrook_2017-03-06_112002.123.txt")}));
    const QByteArray list1 = Contents(home.FilePath("DATA/Lumenrook.txt"));
    EXPECT_EQ(list1, Encode(KoreanRows()));
    EXPECT_EQ(Contents(home.FilePath("DATA/Lumenrook_2017-03-06_112002.123.txt")), list1);
    EXPECT_FALSE(list1.startsWith("\xEF\xBB\xBF"));

    // testFlags demands that the owner has both rights, while the masked check fails if even one
    // of group or others may write.
    const QFileInfo info(ListFilePath());
    EXPECT_TRUE(info.permissions().testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(info.permissions() & (QFileDevice::WriteGroup | QFileDevice::WriteOther));
}

// The two saves differ by one millisecond, which is enough for a second copy named .124 beside
// .123.
TEST(WatchListFile, EverySaveAddsACopyAndReplacesTheListFile) {
    TempHome home;
    CharacterList list;
    Fill(list, KoreanRows());
    SaveWatchList(list, Utc(2017, 3, 6, 2, 20, 2, 123));
    // Removing a row makes the two contents differ. Otherwise a second save that overwrote the
    // first copy would go unnoticed.
    list.RemoveRowsAt({0});
    SaveWatchList(list, Utc(2017, 3, 6, 2, 20, 2, 124));

    EXPECT_EQ(FilesInData(home),
              (QStringList{QStringLiteral("Lumenrook.txt"),
                           QStringLiteral("Lumenrook_2017-03-06_112002.123.txt"),
                           QStringLiteral("Lumenrook_2017-03-06_112002.124.txt")}));
    EXPECT_EQ(Contents(ListFilePath()), Encode(list.Rows()));
    EXPECT_EQ(Contents(home.FilePath("DATA/Lumenrook_2017-03-06_112002.123.txt")),
              Encode(KoreanRows()));
}

// Saving an empty list counts as success but touches no file and makes no copy. Since a failed
// load leaves the list empty, a save right after it cannot wipe out the file that failed to load.
TEST(WatchListFile, AnEmptyListSavesNothing) {
    TempHome home;
    Write(ListFilePath(), Encode(KoreanRows()));
    CharacterList empty;
    EXPECT_TRUE(SaveWatchList(empty, Utc(2017, 3, 6, 2, 20, 2, 123)));
    EXPECT_EQ(FilesInData(home), QStringList{QStringLiteral("Lumenrook.txt")});
    EXPECT_EQ(Contents(ListFilePath()), Encode(KoreanRows()));
}

// A list file that cannot be replaced (here a folder stands in its place) is skipped; the
// copy is still written, and the save says it failed.
TEST(WatchListFile, AFileThatCannotBeWrittenIsSkipped) {
    TempHome home;
    // A folder at the list file's path makes the replacement fail without depending on
    // permissions, which a privileged user would not be held by.
    QDir().mkpath(ListFilePath());
    CharacterList list;
    Fill(list, KoreanRows());
    EXPECT_FALSE(SaveWatchList(list, Utc(2017, 3, 6, 2, 20, 2, 123)));
    EXPECT_TRUE(QFileInfo(ListFilePath()).isDir());
    EXPECT_EQ(Contents(home.FilePath("DATA/Lumenrook_2017-03-06_112002.123.txt")),
              Encode(KoreanRows()));
}

// Korea is nine hours ahead of UTC, so its day turns at 15:00 UTC: 14:59:59.999 becomes
// 23:59:59.999 of the same day, and one millisecond later it is 00:00:00.000 of the next.
// Milliseconds are padded to three digits, so 7 is written as 007.
TEST(WatchListFile, CopyNamesTurnTheDateAtMidnightKoreanTime) {
    EXPECT_EQ(FileName(CopyFilePath(Utc(2017, 3, 6, 14, 59, 59, 999))),
              QStringLiteral("Lumenrook_2017-03-06_235959.999.txt"));
    EXPECT_EQ(FileName(CopyFilePath(Utc(2017, 3, 6, 15, 0, 0, 0))),
              QStringLiteral("Lumenrook_2017-03-07_000000.000.txt"));
    // The year turns as well.
    EXPECT_EQ(FileName(CopyFilePath(Utc(2017, 12, 31, 15, 0, 0, 7))),
              QStringLiteral("Lumenrook_2018-01-01_000000.007.txt"));
}

TEST(WatchListFile, CopyNamesDoNotDependOnTheMachinesTimeZone) {
    // The zones lie on both sides of Korea's. At 15:00 UTC it is still 6 March in Los Angeles but
    // 7 March in Seoul; at 14:59:59 UTC it is already 7 March on Chatham but still 6 March in
    // Seoul. A name made from local time would carry the wrong date.
    for (const char* zone : {"America/Los_Angeles", "UTC", "Pacific/Chatham", "Asia/Seoul"}) {
        SCOPED_TRACE(zone);
        LocalZone local(zone);
        const QDateTime before = Utc(2017, 3, 6, 14, 59, 59, 999);
        const QDateTime after = Utc(2017, 3, 6, 15, 0, 0, 0);
        // The same moment is given in UTC and in local time. The local form has to be made here,
        // after LocalZone has set the zone, or it would be that of the machine.
        for (const QDateTime& moment : {before, before.toLocalTime()}) {
            EXPECT_EQ(FileName(CopyFilePath(moment)),
                      QStringLiteral("Lumenrook_2017-03-06_235959.999.txt"));
        }
        for (const QDateTime& moment : {after, after.toLocalTime(), after.toOffsetFromUtc(-3600)}) {
            EXPECT_EQ(FileName(CopyFilePath(moment)),
                      QStringLiteral("Lumenrook_2017-03-07_000000.000.txt"));
        }
    }
}

// Two saves a second apart across midnight in Korea: the second copy carries the next day.
TEST(WatchListFile, SavesAcrossMidnightMakeCopiesOfTwoDays) {
    TempHome home;
    // In New York both saves fall on the morning of 6 March, at 09:59:59 and 10:00:00, so two
    // dates can only come from Korean time.
    LocalZone local("America/New_York");
    CharacterList list;
    Fill(list, {KoreanRows()[0], KoreanRows()[1]});
    SaveWatchList(list, Utc(2017, 3, 6, 14, 59, 59, 0));
    SaveWatchList(list, Utc(2017, 3, 6, 15, 0, 0, 0));
    EXPECT_EQ(FilesInData(home),
              (QStringList{QStringLiteral("Lumenrook.txt"),
                           QStringLiteral("Lumenrook_2017-03-06_235959.000.txt"),
                           QStringLiteral("Lumenrook_2017-03-07_000000.000.txt")}));
}

// Each line is read in its own encoding: UTF-8 where the whole line is well formed, else the
// legacy code page, so that a list whose lines were written by different programs keeps every
// name.
TEST(WatchListFile, EachLineIsReadInItsOwnEncoding) {
    // The name holds raw bytes in either encoding, read is the expected text in UTF-8, and why is
    // printed when the case fails.
    struct Case {
        QByteArray name;
        const char* read;
        const char* why;
    };
    const std::vector<Case> cases{
        {"Stormblade", "Stormblade", "ASCII"},
        {"\xEA\xB0\x80\xEB\x82\x98", "가나", "Korean in UTF-8"},
        {"\xC3\xA9\xEA\xB0\x80\xF0\x9F\x98\x80", "é가😀", "two, three and four byte sequences"},
        {Cp949("똠방각하"), "똠방각하", "the legacy code page"},
        {Cp949("율율"), "율율", "legacy characters that begin like UTF-8 sequences"},
    };
    QByteArray file;
    // All cases go into one file, so a choice of encoding made once for the whole file would
    // garble at least one name. Everything around the name is ASCII, which leaves the name alone
    // to decide how its line is read.
    for (const Case& c : cases) {
        file += "Locale:ko_KR  Slug:a  Server:A  Character:" + c.name + "\r\n";
    }
    const auto rows = Decode(file);
    ASSERT_TRUE(rows);
    ASSERT_EQ(rows->size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ((*rows)[i].characterName, QString::fromUtf8(cases[i].read)) << cases[i].why;
    }
}

// Lines written in UTF-8 and in the legacy code page, in one file: every name survives a load
// and the save after it, which writes them all in UTF-8.
TEST(WatchListFile, AListMixingUtf8AndLegacyLinesKeepsEveryNameThroughASave) {
    TempHome home;
    const std::vector<CharacterRow> rows = KoreanRows();
    // Rows 0 and 2 are written in UTF-8, rows 1 and 3 in the legacy code page. Encode produces the
    // line in UTF-8 and Cp949 converts it whole, line end included.
    Write(ListFilePath(), Encode({rows[0]}) + Cp949(Encode({rows[1]}).constData()) +
                              Encode({rows[2]}) + Cp949(Encode({rows[3]}).constData()));
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), rows);

    ASSERT_TRUE(SaveWatchList(watch.list, Utc(2017, 3, 6, 2, 20, 2, 123)));
    EXPECT_EQ(Contents(ListFilePath()), Encode(rows));
}

// A text whose marker is missing starts where the marker's length leads from position -1: at 11
// for the twelve characters of "  Character:", at 4 for "Slug:" and at 6 for "Locale:". The last
// case shows the latter, as position 6 of "locale:ko_KR" is the colon. An empty slug is made from
// the realm name with blanks turned into hyphens, and an empty locale becomes ko_KR.
TEST(WatchListFile, LinesAreReadByTheirMarkers) {
    struct Case {
        const char* line;
        CharacterRow row;
    };
    const std::vector<Case> cases{
        {"Locale:ko_KR  Slug:불타는-군단  Server:불타는 군단  Character:가나다",
         Watched("ko_KR", "불타는-군단", "불타는 군단", "가나다")},
        {"", Watched("ko_KR", "", "", "")},
        {"Locale:  Slug:  Server:아즈샤라  Character:가나다",
         Watched("ko_KR", "아즈샤라", "아즈샤라", "가나다")},
        {"Locale:ko_KR  Slug:  Server:불타는 군단  Character:가나다",
         Watched("ko_KR", "불타는-군단", "불타는 군단", "가나다")},
        // Names keep their blanks, inside and at the ends.
        {"Locale:en_US  Slug:area-52  Server:Area 52  Character: a b ",
         Watched("en_US", "area-52", "Area 52", " a b ")},
        // Without "Locale:" the locale's count is negative: the default.
        {"Slug:azshara  Server:Azshara  Character:Name",
         Watched("ko_KR", "azshara", "Azshara", "Name")},
        // Only the name.
        {"  Character:가나다", Watched("ko_KR", "", "", "가나다")},
        // Without "  Character:" the realm takes nothing and the name runs from position 11.
        {"Locale:ko_KR  Slug:azshara  Server:Azshara",
         Watched("ko_KR", "azshara", "", "R  Slug:azshara  Server:Azshara")},
        // Without a slug marker the slug runs from position 4 to "  Server:".
        {"Locale:ko_KR  Server:아즈샤라  Character:가나다",
         Watched("ko_KR", "le:ko_KR", "아즈샤라", "가나다")},
        // The first place of each marker counts, even inside another text.
        {"Locale:ko_KR  Slug:x  Server:y  Character:Slug:z", Watched("ko_KR", "x", "y", "Slug:z")},
        // Markers are matched by case.
        {"locale:ko_KR  Slug:x  Server:y  Character:z", Watched(":ko_KR", "x", "y", "z")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseLine(QString::fromUtf8(c.line)), c.row) << c.line;
    }
}

TEST(WatchListFile, LinesEndAtLineFeedsWithOrWithoutCarriageReturns) {
    // Four line feeds give four rows. Carriage returns are dropped wherever they stand, so "t\rwo"
    // reads as "two" and the doubled one before the last line feed leaves nothing behind; the line
    // of "\r\n" alone still counts as a row.
    const auto rows = Decode(
        "Locale:ko_KR  Slug:a  Server:A  Character:one\n"
        "Locale:ko_KR  Slug:b  Server:B  Character:t\rwo\r\n"
        "\r\n"
        "Locale:ko_KR  Slug:c  Server:C  Character:three\r\r\n");
    ASSERT_TRUE(rows);
    EXPECT_EQ(*rows, (std::vector<CharacterRow>{
                         Watched("ko_KR", "a", "A", "one"), Watched("ko_KR", "b", "B", "two"),
                         Watched("ko_KR", "", "", ""), Watched("ko_KR", "c", "C", "three")}));
}

// Texts from elsewhere (a realm name in the settings file, a typed name) may hold what would
// break a line: each line end becomes a blank and each marker's colon a full-width one, so
// that every row reads back as one row with its own name.
TEST(WatchListFile, LineEndsAndMarkersInTextsCannotBreakTheirLine) {
    // The first row is what is saved, the second what must be read back. They differ only in
    // blanks and full-width colons.
    struct Case {
        CharacterRow row;
        CharacterRow read;
    };
    const std::vector<Case> cases{
        {Watched("ko_KR", "x", "X  Character:Y", "가나다"),
         Watched("ko_KR", "x", "X  Character：Y", "가나다")},
        {Watched("ko_KR", "x", "Evil\r\nLocale:en_US  Slug:s  Server:S  Character:Injected",
                 "가나다"),
         Watched("ko_KR", "x", "Evil  Locale：en_US  Slug：s  Server：S  Character：Injected",
                 "가나다")},
        {Watched("ko_KR", "x  Server:y", "X", "가나다"),
         Watched("ko_KR", "x  Server：y", "X", "가나다")},
        {Watched("ko_KRSlug:  Slug:z", "x", "X", "가나다"),
         Watched("ko_KRSlug：  Slug：z", "x", "X", "가나다")},
        {Watched("ko_KR", "x", "X", "가\n나\r다"), Watched("ko_KR", "x", "X", "가 나 다")},
        {Watched("ko_KR", "x", "X", "Character:가"), Watched("ko_KR", "x", "X", "Character：가")},
    };
    // The rows share one file, so a line end that got through would add a row and shift those
    // after it. In the second case "\r\n" turns into two blanks, one for each character.
    std::vector<CharacterRow> rows;
    std::vector<CharacterRow> read;
    for (const Case& c : cases) {
        rows.push_back(c.row);
        read.push_back(c.read);
    }
    TempHome home;
    CharacterList list;
    Fill(list, rows);
    ASSERT_TRUE(SaveWatchList(list, Utc(2017, 3, 6, 2, 20, 2, 123)));
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), read);

    // What was read once reads the same again.
    ASSERT_TRUE(SaveWatchList(watch.list, Utc(2017, 3, 6, 2, 20, 2, 124)));
    // A full-width colon forms no marker and the line ends are already blanks, so the second save
    // has nothing left to replace.
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), read);
}

TEST(WatchListFile, AnEmptyLineLoadsAsAKoreanRowWithoutTexts) {
    TempHome home;
    // One line end alone is already a row. Its locale is filled in on reading, and the model must
    // show that default too.
    Write(ListFilePath(), "\r\n");
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), std::vector<CharacterRow>{Watched("ko_KR", "", "", "")});
    EXPECT_EQ(watch.lines.Cell(0, ListColumns::kLocale), QStringLiteral("ko_KR"));
}

TEST(WatchListFile, ALastLineWithoutALineEndIsNotLoaded) {
    TempHome home;
    // A row counts only once its line feed has been read. The rest after the last one is left out,
    // and the load still succeeds with the complete lines before it.
    Write(ListFilePath(), Encode(KoreanRows()) + "Locale:ko_KR  Slug:a  Server:A  Character:cut");
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), KoreanRows());
    EXPECT_EQ(watch.lines.LineCount(), 4);
}

// A zero byte is no character of any name: it is read past like a stray carriage return, so
// that the lines after it are neither lost on loading nor dropped by the next save.
TEST(WatchListFile, AZeroByteIsReadPastAndTheNextSaveKeepsEveryLine) {
    TempHome home;
    QByteArray bytes = Encode(KoreanRows());
    // The search starts at the first line feed, so it finds the second row's marker. Adding 10,
    // the length of "Character:", puts the zero byte right before that row's name.
    bytes.insert(bytes.indexOf("Character:", bytes.indexOf('\n')) + 10, '\0');
    // Three more zero bytes follow the last line feed. Without a line end of their own they must
    // not become a fifth row.
    bytes.insert(bytes.lastIndexOf('\n') + 1, QByteArray(3, '\0'));
    Write(ListFilePath(), bytes);
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), KoreanRows());
    EXPECT_EQ(watch.lines.LineCount(), 4);

    ASSERT_TRUE(SaveWatchList(watch.list, Utc(2017, 3, 6, 2, 20, 2, 123)));
    EXPECT_EQ(Contents(ListFilePath()), Encode(KoreanRows()));
}

TEST(WatchListFile, ALegacyCodePageFileLoadsLikeItsUtf8Form) {
    TempHome home;
    const std::vector<CharacterRow> rows{Watched("ko_KR", "아즈샤라", "아즈샤라", "똠방각하"),
                                         Watched("ko_KR", "불타는-군단", "불타는 군단", "가나다")};
    const QString text = QString::fromUtf8(Encode(rows));
    const QByteArray legacy = LegacyCodePage::Encode(text).value();
    // Makes sure the sample really needs the code page. The byte 8C cannot begin a UTF-8 sequence,
    // so this line is not well formed and has to be read the other way; the second byte, 63, is
    // also the ASCII letter c and must not be taken for one.
    ASSERT_TRUE(legacy.contains("\x8C\x63")) << "똠 in code page 949";

    const QString legacyPath = home.FilePath("DATA/legacy.txt");
    const QString utf8Path = home.FilePath("DATA/utf8.txt");
    Write(legacyPath, legacy);
    Write(utf8Path, text.toUtf8());
    WatchList fromLegacy;
    WatchList fromUtf8;
    ASSERT_TRUE(fromLegacy.Load(legacyPath));
    ASSERT_TRUE(fromUtf8.Load(utf8Path));
    EXPECT_EQ(fromLegacy.list.Rows(), rows);
    EXPECT_EQ(fromUtf8.list.Rows(), rows);
}

// Without the legacy code page a file that is not UTF-8 is not read at all, rather than read
// garbled and saved over so.
TEST(WatchListFile, WithoutTheLegacyCodePageOnlyUtf8FilesLoad) {
    TempHome home;
    const QString legacyPath = home.FilePath("DATA/legacy.txt");
    // Written before the converter is switched off, since Cp949 needs it to produce these bytes.
    Write(legacyPath, Cp949("Locale:ko_KR  Slug:아즈샤라  Server:아즈샤라  Character:똠\r\n"));
    Write(ListFilePath(), Encode(KoreanRows()));

    LegacyCodePage::SetConverterName("no-such-code-page");
    WatchList legacy;
    // The row is there beforehand so that the zero count below proves that the failed load emptied
    // the list.
    legacy.list.AppendRow(KoreanRows()[0]);
    // The results are stored instead of checked here: an ASSERT would leave the test before the
    // converter name is put back, and later tests would fail for lack of it.
    const bool legacyLoaded = legacy.Load(legacyPath);
    WatchList utf8;
    const bool utf8Loaded = utf8.Load();
    LegacyCodePage::SetConverterName("windows-949");

    EXPECT_FALSE(legacyLoaded);
    EXPECT_EQ(legacy.list.Count(), 0);
    EXPECT_EQ(legacy.lines.LineCount(), 0);
    EXPECT_TRUE(utf8Loaded);
    EXPECT_EQ(utf8.list.Rows(), KoreanRows());
}

TEST(WatchListFile, AByteOrderMarkStaysBeforeTheFirstLocaleAndDoesNoHarm) {
    TempHome home;
    Write(ListFilePath(), "\xEF\xBB\xBF" + Encode(KoreanRows()));
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), KoreanRows());

    // The mark is kept as a character: it moves every marker of its line one place on, which
    // shows only where a missing marker makes a text start at a fixed place.
    const QByteArray noSlug = "Locale:ko_KR  Server:A  Character:n\r\n";
    const auto plain = Decode(noSlug);
    const auto marked = Decode("\xEF\xBB\xBF" + noSlug);
    ASSERT_TRUE(plain && marked);
    // Without a slug marker the slug starts at position 4. In "Locale:" that is the letter l; with
    // the mark at position 0 each letter moves up by one, so position 4 holds the a and the slug
    // becomes "ale:ko_KR".
    EXPECT_EQ(*plain, std::vector<CharacterRow>{Watched("ko_KR", "le:ko_KR", "A", "n")});
    EXPECT_EQ(*marked, std::vector<CharacterRow>{Watched("ko_KR", "ale:ko_KR", "A", "n")});
}

TEST(WatchListFile, AFileOfFiftyThousandBytesLoadsEveryLine) {
    TempHome home;
    std::vector<CharacterRow> rows;
    QByteArray bytes;
    while (bytes.size() < 50000) {
        // Each name carries its row's index, so a line that was lost, doubled or split while
        // reading shows up as a difference.
        rows.push_back(Watched("ko_KR", "불타는-군단", "불타는 군단",
                               QStringLiteral("서리불꽃%1").arg(rows.size()).toUtf8().constData()));
        bytes += Encode({rows.back()});
    }
    ASSERT_GT(bytes.size(), 40960 + 100);
    Write(ListFilePath(), bytes);
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), rows);
    EXPECT_EQ(watch.lines.LineCount(), static_cast<int>(rows.size()));
    EXPECT_EQ(watch.lines.Cell(watch.lines.LineCount() - 1, ListColumns::kNumber),
              QString::number(rows.size() - 1));
}

// A line longer than any line buffer is written whole and read back whole.
TEST(WatchListFile, ALongLineIsSavedAndLoadedWhole) {
    TempHome home;
    CharacterList list;
    CharacterRow longName = KoreanRows()[0];
    longName.characterName = QString(20000, QChar(u'가'));  // 60000 bytes in UTF-8
    list.AppendRow(longName);
    // A short row after the long one shows that reading finds the long line's end and goes on from
    // there.
    list.AppendRow(KoreanRows()[1]);
    SaveWatchList(list, Utc(2017, 3, 6, 2, 20, 2, 123));

    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), (std::vector<CharacterRow>{longName, KoreanRows()[1]}));
}

TEST(WatchListFile, AFileBeyondTheLongestFailsAndLeavesTheListEmpty) {
    TempHome home;
    WatchList watch;
    Write(ListFilePath(), Encode(KoreanRows()));
    ASSERT_TRUE(watch.Load());
    ASSERT_EQ(watch.list.Count(), 4);

    // Long names, so that the file is long before it has many lines.
    CharacterRow longName = KoreanRows()[0];
    // A hundred characters of three bytes each make a line of more than 300 bytes. With short
    // lines the limit on rows could be what fails the load, instead of the limit on bytes.
    longName.characterName = QString(100, QChar(u'가'));
    QByteArray bytes = Encode({longName});
    while (bytes.size() <= kLongestFile) {
        bytes += bytes;
    }
    // Doubling overshoots the limit, so the array is cut to exactly one byte more than is allowed.
    // The cut may fall inside a line, which does no harm because an unfinished last line is not
    // loaded.
    bytes.truncate(kLongestFile + 1);
    Write(ListFilePath(), bytes);
    EXPECT_FALSE(watch.Load());
    EXPECT_EQ(watch.list.Count(), 0);
    EXPECT_EQ(watch.lines.LineCount(), 0);

    // One byte less loads.
    bytes.chop(1);
    Write(ListFilePath(), bytes);
    EXPECT_TRUE(watch.Load());
    EXPECT_GT(watch.list.Count(), 4);
}

// Every line is a row, an empty one too; a file of nothing but line ends must not become
// millions of rows.
TEST(WatchListFile, AFileOfMoreLinesThanTheMostFailsAndLeavesTheListEmpty) {
    // The limit itself is still allowed: kMostRows line feeds give as many rows, and one more
    // makes Decode fail without returning the rows read so far.
    const auto most = Decode(QByteArray(kMostRows, '\n'));
    ASSERT_TRUE(most);
    EXPECT_EQ(most->size(), static_cast<size_t>(kMostRows));
    EXPECT_FALSE(Decode(QByteArray(kMostRows + 1, '\n')));

    TempHome home;
    WatchList watch;
    Write(ListFilePath(), Encode(KoreanRows()));
    ASSERT_TRUE(watch.Load());
    // The same limit has to hold through a load, which also empties the list that the load before
    // it had filled.
    Write(ListFilePath(), QByteArray(kMostRows + 1, '\n'));
    EXPECT_FALSE(watch.Load());
    EXPECT_EQ(watch.list.Count(), 0);
    EXPECT_EQ(watch.lines.LineCount(), 0);
}

TEST(WatchListFile, AMissingEmptyUnreadableOrUnusableFileFailsAndLeavesTheListEmpty) {
    struct Case {
        // The name labels the case in a failure, and make puts the unusable thing at the path it
        // is given, or nothing at all for the missing file.
        const char* name;
        std::function<void(const QString&)> make;
    };
    const std::vector<Case> cases{
        {"missing", [](const QString&) {}},
        {"zero bytes", [](const QString& path) { Write(path, {}); }},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
        {"a link to an endless device",
         [](const QString& path) {
             QDir().mkpath(QFileInfo(path).absolutePath());
             // Reading this device to its end would not finish, so the load has to give up by
             // itself instead of waiting for an end of file.
             QFile::link(QStringLiteral("/dev/zero"), path);
         }},
        // Files that hold bytes but no line that can be read.
        {"only carriage returns as line ends",
         [](const QString& path) { Write(path, Encode(KoreanRows()).replace("\r\n", "\r")); }},
        {"a zero byte", [](const QString& path) { Write(path, QByteArray(1, '\0')); }},
        {"a byte-order mark", [](const QString& path) { Write(path, "\xEF\xBB\xBF"); }},
        {"UTF-16, little-endian",
         [](const QString& path) {
             // The byte-order mark of UTF-16 is made of FF and FE, which do not occur in
             // well-formed UTF-8.
             QStringEncoder utf16(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
             Write(path, utf16.encode(QString::fromUtf8(Encode(KoreanRows()))));
         }},
        {"UTF-16, big-endian",
         [](const QString& path) {
             QStringEncoder utf16(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
             Write(path, utf16.encode(QString::fromUtf8(Encode(KoreanRows()))));
         }},
        {"random bytes",
         [](const QString& path) {
             // The fixed seed gives the same 4096 bytes in each run, so a failure can be repeated.
             std::mt19937 random(18);
             QByteArray bytes(4096, '\0');
             for (char& byte : bytes) {
                 byte = static_cast<char>(random());
             }
             Write(path, bytes);
         }},
        // Read garbled, its name would be saved so over the file.
        {"a line in neither encoding",
         [](const QString& path) {
             // The byte 81 begins no UTF-8 sequence, and a blank cannot complete it as a legacy
             // character. One such line fails the whole file, even with four good rows before it.
             Write(path, Encode(KoreanRows()) + "Locale:ko_KR  Character:\x81\x20\r\n");
         }},
        {"a line cut inside a legacy character",
         [](const QString& path) {
             // C9 begins a legacy character, but the carriage return after it cannot complete one.
             // Here the bad line comes first, so the good rows behind it must not be kept either.
             Write(path, Cp949("Locale:ko_KR  Character:똠") + "\xC9\r\n" + Encode(KoreanRows()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a home of its own, so nothing made for one case is in the way of the
        // next.
        TempHome home;
        WatchList watch;
        const QString other = home.FilePath("DATA/other.txt");
        Write(other, Encode(KoreanRows()));
        // A good file is loaded first. The empty list at the end then shows that the failed load
        // cleared it, and not that it was empty all along.
        ASSERT_TRUE(watch.Load(other));
        c.make(ListFilePath());
        EXPECT_FALSE(watch.Load());
        EXPECT_EQ(watch.list.Count(), 0);
        EXPECT_EQ(watch.lines.LineCount(), 0);
    }
}

TEST(WatchListFile, LoadingReplacesTheWholeList) {
    TempHome home;
    const QString first = home.FilePath("DATA/first.txt");
    Write(first, Encode(KoreanRows()));
    Write(TestFilePath(), Encode({KoreanRows()[3], KoreanRows()[2]}));
    WatchList watch;
    ASSERT_TRUE(watch.Load(first));
    ASSERT_TRUE(watch.Load(TestFilePath()));
    EXPECT_EQ(watch.list.Rows(), (std::vector<CharacterRow>{KoreanRows()[3], KoreanRows()[2]}));
    EXPECT_EQ(watch.lines.LineCount(), 2);
    EXPECT_EQ(watch.lines.Cell(0, ListColumns::kCharacter), QStringLiteral("검은방패"));
    // Numbering starts again at zero with each load, so the second row is 1 and does not continue
    // from the four rows of the first file.
    EXPECT_EQ(watch.lines.Cell(1, ListColumns::kNumber), QStringLiteral("1"));
}

// A disk that takes no more bytes (here: a file size limit of 16 bytes) leaves the previous
// list file whole, and no half-written copy or temporary file behind.
TEST(WatchListFile, AFullDiskLeavesThePreviousListFileWhole) {
    TempHome home;
    CharacterList before;
    Fill(before, KoreanRows());
    SaveWatchList(before, Utc(2017, 3, 6, 2, 20, 2, 123));
    const QByteArray previous = Contents(ListFilePath());
    ASSERT_EQ(previous, Encode(KoreanRows()));

    CharacterList after;
    // The new rows differ from the saved ones; with equal contents a replaced list file would look
    // like one left alone.
    Fill(after, {KoreanRows()[2], KoreanRows()[1]});
    // The limit is set in a child process because it would otherwise hold for the tests that
    // follow: a lowered hard limit cannot be raised again without privileges.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // By default this signal ends the process when a write passes the limit. Ignored, it lets
        // the write fail with an error, as on a full disk, which the save then has to handle.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The exit code is turned round: a save that reports failure gives 0, the expected result.
        // _exit skips destructors and exit handlers, so the child does not run the destructor of
        // home, whose files the parent still checks.
        _exit(SaveWatchList(after, Utc(2017, 3, 6, 2, 20, 3, 0)) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code, so this is checked before the code is read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";

    EXPECT_EQ(Contents(ListFilePath()), previous);
    // The failed save would have named its copy 112003.000. Only the files of the first save may
    // be listed, which also rules out a leftover temporary file.
    EXPECT_EQ(FilesInData(home),
              (QStringList{QStringLiteral("Lumenrook.txt"),
                           QStringLiteral("Lumenrook_2017-03-06_112002.123.txt")}));
    WatchList watch;
    ASSERT_TRUE(watch.Load());
    EXPECT_EQ(watch.list.Rows(), KoreanRows());
}

}  // namespace
