/*
 * Checks the settings file at three levels: Encode and Decode on bytes, Load and Save on a path,
 * and LoadRecord and SaveRecord on a SettingsStore. Tests that touch the disk hold a TempHome,
 * which must exist before DefaultPath is asked for. Several failure tests put a known file in
 * place with SaveOldKey, make the next load or save fail, and expect Contents to return the same
 * bytes. Two of them save in a forked child, so that signal settings and file size limits do not
 * reach the other tests.
 */
#include "settings/SettingsFile.h"

#include "platform/LegacyCodePage.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <functional>

namespace {

using LoadResult = SettingsFile::LoadResult;

// Text the code page cannot hold has no value to take, so callers pass only text that fits.
QByteArray Cp949(const char* utf8) {
    return LegacyCodePage::Encode(QString::fromUtf8(utf8)).value();
}

// Returns the bytes undecoded, so a comparison does not depend on the decoder being tested.
QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves a file holding the key "old-key" and returns its bytes.
QByteArray SaveOldKey() {
    // The caller must already hold a TempHome, because this writes to DefaultPath.
    Settings old;
    old.apiKey = QStringLiteral("old-key");
    EXPECT_TRUE(SettingsFile::Save(SettingsFile::DefaultPath(), old));
    return Contents(SettingsFile::DefaultPath());
}

// Decoding starts from default settings, so a key absent from the bytes shows its default. ASSERT
// cannot be used in a function that returns a value, hence EXPECT.
Settings Loaded(const QByteArray& bytes) {
    Settings settings;
    EXPECT_TRUE(SettingsFile::Decode(bytes, settings));
    return settings;
}

TEST(SettingsFile, WritesTenLinesInKeyOrderInCodePage949) {
    Settings settings;
    settings.region = QStringLiteral("Korea");
    settings.locale = QStringLiteral("ko_KR");
    settings.realm = QStringLiteral("아즈샤라");
    settings.slug = QStringLiteral("azshara");
    const QByteArray expected =
        "APIKEY=\r\nONLY_MAXLEVEL=1\r\nCHECK_KEYSTONE=1\r\nLOAD_LIST2=0\r\n"
        "ONLY_1_REALM=0\r\nQUICK_SEARCH=0\r\nREGION=Korea\r\n"
        "LOCALE=ko_KR\r\nREALM=\xBE\xC6\xC1\xEE\xBB\xFE\xB6\xF3\r\n"
        "SLUG=azshara\r\n";
    // All ten keys are written, even with an empty value such as APIKEY. The two ones come from
    // the defaults, and the four syllables of the realm take two bytes each.
    EXPECT_EQ(SettingsFile::Encode(settings).value(), expected);
}

TEST(SettingsFile, OnlyOneIsWrittenAsOn) {
    Settings settings;
    // On means exactly 1 when writing, while reading keeps other numbers. A file with
    // ONLY_MAXLEVEL=2 therefore loads as 2 and is saved as 0.
    settings.onlyMaxLevel = 2;
    settings.checkKeystone = -1;
    settings.quickSearch = 1;
    const QByteArray bytes = SettingsFile::Encode(settings).value();
    EXPECT_THAT(bytes.toStdString(), testing::HasSubstr("ONLY_MAXLEVEL=0\r\n"));
    EXPECT_THAT(bytes.toStdString(), testing::HasSubstr("CHECK_KEYSTONE=0\r\n"));
    EXPECT_THAT(bytes.toStdString(), testing::HasSubstr("QUICK_SEARCH=1\r\n"));
}

TEST(SettingsFile, KoreanTextBeyondEucKrSurvivesARoundTrip) {
    TempHome home;
    Settings saved;
    saved.apiKey = QStringLiteral("abc123");
    // These three numbers are the opposite of their defaults, so a key lost on the way out or back
    // would make the final comparison fail.
    saved.onlyMaxLevel = 0;
    saved.loadList2 = 1;
    saved.only1Realm = 1;
    saved.region = QStringLiteral("Europe");
    saved.locale = QStringLiteral("de_DE");
    saved.realm = QStringLiteral("똠방각하 서버");
    saved.slug = QStringLiteral("똠-slug");
    ASSERT_TRUE(SettingsFile::Save(SettingsFile::DefaultPath(), saved));

    // The path is spelled out instead of taken from DefaultPath, which pins the folder and file
    // name as well.
    QFile file(home.FilePath(QStringLiteral("DATA/Lumenrook.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The lead byte 8C lies below A1, where the lead bytes of EUC-KR begin, so a plain EUC-KR
    // encoder could not have produced this syllable.
    EXPECT_THAT(file.readAll().toStdString(), testing::HasSubstr("REALM=\x8C\x63"));

    Settings loaded;
    EXPECT_EQ(SettingsFile::Load(SettingsFile::DefaultPath(), loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded, saved);
}

TEST(SettingsFile, MissingFileLeavesTheDefaults) {
    TempHome home;
    Settings settings;
    EXPECT_EQ(SettingsFile::Load(SettingsFile::DefaultPath(), settings), LoadResult::Missing);
    EXPECT_EQ(settings, Settings{});
    // The numbers are spelled out because the comparison with Settings{} would still pass if a
    // default changed.
    EXPECT_EQ(settings.onlyMaxLevel, 1);
    EXPECT_EQ(settings.checkKeystone, 1);
    EXPECT_EQ(settings.loadList2, 0);
    EXPECT_EQ(settings.only1Realm, 0);
    EXPECT_EQ(settings.quickSearch, 0);
}

TEST(SettingsFile, FirstMatchingKeyDecidesALine) {
    const Settings s = Loaded(
        "ONLY_1_REALM=1\r\n"
        "  APIKEY=key with trailing space \r\n"
        "REALM=x APIKEY=y\n"  // APIKEY is tried first, so REALM stays
        "SLUG=first\r\nSLUG=last\r\n"
        "garbage line\r\n");
    // ONLY_1_REALM=1 also contains REALM=, so the longer key must be tried first; otherwise the
    // realm would become 1.
    EXPECT_EQ(s.only1Realm, 1);
    EXPECT_TRUE(s.realm.isEmpty());
    // A key counts wherever it stands in the line, so the third line sets the API key to y. That
    // replaces the value from the second line, as the later SLUG replaces the earlier one.
    EXPECT_EQ(s.apiKey, QStringLiteral("y"));
    EXPECT_EQ(s.slug, QStringLiteral("last"));
}

// A key pasted with a line end or a space, saved by an older version or edited by hand, comes
// back without them: it would never be written again otherwise.
TEST(SettingsFile, AKeyIsReadWithoutWhiteSpace) {
    // White space goes from the middle of the key too: "new key\t789" becomes newkey789. The
    // vertical tab 0x0B counts as white space.
    for (const char* line :
         {"APIKEY= newkey789\r\n", "APIKEY=newkey789 \t\r\n", "APIKEY=\tnewkey789\x0B\n",
          "  APIKEY=newkey789\r\r\n", "APIKEY=new key\t789\r\n"}) {
        const Settings s = Loaded(line);
        EXPECT_EQ(s.apiKey, QStringLiteral("newkey789")) << line;
        EXPECT_TRUE(SettingsFile::Encode(s)) << line;
    }
    // Other texts stay as they are.
    EXPECT_EQ(Loaded("REALM= Azshara \r\n").realm, QStringLiteral(" Azshara "));
}

TEST(SettingsFile, IntegersReadLikeTheCRuntime) {
    struct Case {
        const char* value;
        int32_t read;
    };
    // Reading skips leading blanks and stops at the first character that is no digit, so "1x"
    // gives 1 and "x" gives 0. An empty value also gives 0, not the default 1 that an absent key
    // would leave. 99999999999 is held at the largest 32-bit value, where plain truncation would
    // give 1215752191.
    for (const Case& c : {Case{"1", 1}, Case{"2", 2}, Case{"x", 0}, Case{" 1", 1}, Case{"-3", -3},
                          Case{"1x", 1}, Case{"", 0}, Case{"99999999999", 2147483647}}) {
        const Settings s = Loaded(QByteArray("ONLY_MAXLEVEL=") + c.value + "\r\n");
        EXPECT_EQ(s.onlyMaxLevel, c.read) << c.value;
    }
}

TEST(SettingsFile, PartialFilesInAnyOrderKeepTheOtherDefaults) {
    // REALM comes before QUICK_SEARCH here, the reverse of the order Encode writes.
    const Settings s = Loaded("REALM=" + Cp949("아즈샤라") + "\r\nQUICK_SEARCH=1\r\n");
    EXPECT_EQ(s.realm, QStringLiteral("아즈샤라"));
    EXPECT_EQ(s.quickSearch, 1);
    EXPECT_EQ(s.onlyMaxLevel, 1);
    EXPECT_EQ(s.checkKeystone, 1);
    EXPECT_TRUE(s.apiKey.isEmpty());
}

TEST(SettingsFile, SavedFileIsReadableByItsOwnerOnly) {
    TempHome home;
    ASSERT_TRUE(SettingsFile::Save(SettingsFile::DefaultPath(), Settings{}));
    const QFileInfo info(SettingsFile::DefaultPath());
    // The file holds the API key as plain text, so neither the group nor others may read or write
    // it.
    EXPECT_EQ(info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                    QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions{});
    EXPECT_TRUE(info.permissions() & QFileDevice::ReadOwner);
}

// A save killed halfway leaves the previous file as it was. The saver dies by the signal a
// write past the file size limit raises, so it dies mid-write every time, however slow the
// machine.
TEST(SettingsFile, CrashMidSaveLeavesTheOldFileWhole) {
    TempHome home;
    const QByteArray before = SaveOldKey();
    // A process without privileges cannot raise a hard limit again once it is lowered, so the
    // limit is set in a child that ends with the test.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A child inherits ignored signals. Were SIGXFSZ ignored, the write would return an error
        // and the saver would live on.
        signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        Settings huge;
        // The key alone is 65536 bytes, 16 times the limit of 4096, so the save cannot fit below
        // it.
        huge.apiKey = QString(64 * 1024, u'k');
        SettingsFile::Save(SettingsFile::DefaultPath(), huge);
        // Reached only if the save was not killed, which the parent then reports. _exit keeps the
        // child from returning through the test, where its copy of TempHome would delete the
        // folder the parent still has to check.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the saver was not killed mid-write";
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    // A killed process cannot tidy up, so this test, unlike the one for a full disk, asks nothing
    // about leftover files.
    EXPECT_EQ(Contents(SettingsFile::DefaultPath()), before);
    Settings loaded;
    ASSERT_EQ(SettingsFile::Load(SettingsFile::DefaultPath(), loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded.apiKey, QStringLiteral("old-key"));
}

// A disk that takes no more bytes (here: a file size limit of 16 bytes) fails the save and
// leaves the previous file, API key included.
TEST(SettingsFile, AFullDiskLeavesTheOldFile) {
    TempHome home;
    const QByteArray before = SaveOldKey();
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With the signal ignored, a write past the limit returns an error instead of killing the
        // child, so Save has a failure to handle. APIKEY= takes 7 of the 16 bytes, and the key
        // overruns the rest.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{16, 16};
        setrlimit(RLIMIT_FSIZE, &limit);
        Settings other;
        other.apiKey = QStringLiteral("a key long enough to pass the limit");
        // Expectations that fail in the child would not reach the parent, so the result travels as
        // the exit status: 0 means the save failed, as it should.
        _exit(SettingsFile::Save(SettingsFile::DefaultPath(), other) ? 1 : 0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save reported success";
    EXPECT_EQ(Contents(SettingsFile::DefaultPath()), before);
    EXPECT_EQ(QDir(home.FilePath(QStringLiteral("DATA"))).entryList(QDir::Files),
              QStringList{QStringLiteral("Lumenrook.ini")})
        << "no temporary file stays behind";
}

// A settings file that is there but cannot be read leaves the defaults in memory, and the
// program never writes those defaults over it.
TEST(SettingsFile, AFileThatCannotBeReadIsNeverSavedOver) {
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        // Marks a case whose only obstacle is a permission, which does not stop the superuser.
        bool byPermission = false;
    };
    const std::vector<Case> cases{
        {"a named pipe", [](const QString& path) { mkfifo(QFile::encodeName(path), 0600); }},
        {"a link to an endless device",
         [](const QString& path) { QFile::link(QStringLiteral("/dev/zero"), path); }},
        {"a folder", [](const QString& path) { QDir().mkpath(path); }},
        {"a file beyond the limit",
         [](const QString& path) {
             QFile file(path);
             file.open(QIODevice::WriteOnly);
             // Passes the limit by 15 bytes, 13 before the blanks and 2 after. A reader that
             // stopped at the limit would find a valid key in the first line.
             file.write("APIKEY=kept\r\n" + QByteArray(SettingsFile::kLongestFile, ' ') + "\r\n");
         }},
        {"a file without read permission",
         [](const QString& path) {
             SaveOldKey();
             // Writing stays allowed, so the refusal to save has to come from the failed read and
             // not from the file's own write permission.
             QFile::setPermissions(path, QFileDevice::WriteOwner);
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const QString path = SettingsFile::DefaultPath();
        // Neither mkfifo, QFile::link nor opening a QFile creates the folder above the path.
        QDir().mkpath(home.FilePath(QStringLiteral("DATA")));
        c.make(path);
        if (c.byPermission && geteuid() == 0) {
            continue;  // the superuser reads what its permissions forbid
        }
        const QFileInfo before(path);
        const QByteArray bytesBefore = before.isFile() ? Contents(path) : QByteArray();

        SettingsStore store;
        SettingsFile::LoadRecord(store);  // must return, whatever the path holds
        EXPECT_EQ(store.Snapshot(), Settings{});
        EXPECT_FALSE(SettingsFile::SaveRecord(store));

        const QFileInfo after(path);
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isDir(), before.isDir());
        // isFile and isDir look through a link at its target, so the link itself needs its own
        // check.
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        if (after.isFile() && !after.isSymLink()) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            EXPECT_EQ(Contents(path), bytesBefore);
        }
    }
}

// A text that would add a line (a realm name from a server that ends a line and goes on with
// "APIKEY=…") is never written: the save fails and the file keeps what it held.
TEST(SettingsFile, ATextThatWouldAddALineIsNeverWritten) {
    const std::vector<QString> texts{
        QStringLiteral("Evil\r\nAPIKEY=attacker-key\r\nLOAD_LIST2=1"),
        QStringLiteral("Evil\nAPIKEY=attacker-key"),
        QStringLiteral("Evil\rAPIKEY=attacker-key"),
        QStringLiteral("Evil") + QChar(u'\0') + QStringLiteral("APIKEY=attacker-key"),
    };
    // Each of the five text fields is tried with each of the four texts, in a fresh home, so one
    // wrong write cannot affect the next round.
    for (QString Settings::*field : {&Settings::apiKey, &Settings::region, &Settings::locale,
                                     &Settings::realm, &Settings::slug}) {
        for (const QString& text : texts) {
            SCOPED_TRACE(text.toStdString());
            TempHome home;
            const QByteArray old = SaveOldKey();
            Settings evil;
            evil.*field = text;
            // The text is refused whole, not cut at the break. This holds for the API key too,
            // although reading would strip white space from it.
            EXPECT_FALSE(SettingsFile::Encode(evil));
            EXPECT_FALSE(SettingsFile::Save(SettingsFile::DefaultPath(), evil));
            EXPECT_EQ(Contents(SettingsFile::DefaultPath()), old);
        }
    }
}

TEST(SettingsFile, AStrayCrOrZeroInAValueEndsItSoTheNextSaveStillWorks) {
    QByteArray bytes("REALM=Azshara\rxyz\r\nAPIKEY=key");
    // Building a QByteArray from a literal stops at the first zero byte, so the zero and the tail
    // are appended separately.
    bytes.append('\0');
    bytes.append("tail\r\n");
    const Settings settings = Loaded(bytes);
    EXPECT_EQ(settings.realm, QStringLiteral("Azshara"));
    EXPECT_EQ(settings.apiKey, QStringLiteral("key"));
    // Encode refuses a text with a CR or a zero in it, so keeping either in the loaded value would
    // block later saves.
    EXPECT_TRUE(SettingsFile::Encode(settings));
}

TEST(SettingsFile, AMissingFileIsCreatedByTheFirstSave) {
    TempHome home;
    SettingsStore store;
    // A missing file, unlike an unreadable one, leaves the store free to be saved.
    SettingsFile::LoadRecord(store);
    store.Update([](Settings& s) { s.apiKey = QStringLiteral("new"); });
    EXPECT_TRUE(SettingsFile::SaveRecord(store));
    Settings loaded;
    EXPECT_EQ(SettingsFile::Load(SettingsFile::DefaultPath(), loaded), LoadResult::Loaded);
    EXPECT_EQ(loaded.apiKey, QStringLiteral("new"));
}

// Without the Korean code page nothing is read or written, rather than garbled.
TEST(SettingsFile, WithoutTheCodePageTheFileStaysAsItIs) {
    TempHome home;
    const QByteArray before = SaveOldKey();
    // The converter name is shared by the whole process, so the old file must be saved before it
    // changes.
    LegacyCodePage::SetConverterName("no-such-code-page");
    Settings settings;
    const LoadResult loaded = SettingsFile::Load(SettingsFile::DefaultPath(), settings);
    const bool saved = SettingsFile::Save(SettingsFile::DefaultPath(), Settings{});
    // The results wait in local variables until the converter is back. Leaving the test between
    // the two calls would take the code page from the tests after it.
    LegacyCodePage::SetConverterName("windows-949");
    EXPECT_EQ(loaded, LoadResult::Unreadable);
    EXPECT_TRUE(settings.apiKey.isEmpty());
    EXPECT_FALSE(saved);
    EXPECT_EQ(Contents(SettingsFile::DefaultPath()), before);
}

}  // namespace
