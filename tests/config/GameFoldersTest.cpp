/*
 * Works out the game folders in tests from two sources: an environment variable that names the
 * install folder, and the system.reg file of a Wine prefix when that variable is unset.
 * ScopedVariable holds a variable for one scope. WinePrefix builds on it, pointing WINEPREFIX at a
 * temporary folder and unsetting the install folder variable, so a test sees just the registry
 * text it wrote. A test creates the prefix first, then writes the registry, links drives or
 * chooses a folder, and asks for the result last.
 */
#include "config/GameFolders.h"

#include "support/QStringPrinter.h"
#include "support/TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>

#include <optional>

namespace {

using GameFolders::Folder;
using GameFolders::InstallFolder;
using GameFolders::Shortcut;

// An environment variable set (or unset, with nullopt) for as long as the object lives.
class ScopedVariable {
public:
    // The flag is kept beside the old bytes because qgetenv gives an empty array both for an unset
    // variable and for one set to nothing; the bytes alone would not tell the destructor which
    // state to bring back.
    ScopedVariable(const char* name, const std::optional<QString>& value)
        : name_(name), hadValue_(qEnvironmentVariableIsSet(name)), previous_(qgetenv(name)) {
        if (value) {
            qputenv(name, value->toUtf8());
        } else {
            qunsetenv(name);
        }
    }
    ~ScopedVariable() {
        if (hadValue_) {
            qputenv(name_, previous_);
        } else {
            qunsetenv(name_);
        }
    }
    // A copy would restore the variable a second time, at a moment when it may hold something
    // newer.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    // The pointer is kept, not the text, so the name must outlive the object; a string literal
    // does.
    const char* name_;
    bool hadValue_;
    QByteArray previous_;
};

TEST(GameFolders, SubfoldersFollowTheInstallFolderAsWritten) {
    struct Case {
        const char* chosen;
        const char* install;
        const char* logs;
        const char* addOns;
    };
    const Case cases[] = {
        {"/games/World of Warcraft/", "/games/World of Warcraft/", "/games/World of Warcraft/logs",
         "/games/World of Warcraft/interface"},
        // Without the separator the names run into the last folder's name.
        {"/games/World of Warcraft", "/games/World of Warcraft", "/games/World of Warcraftlogs",
         "/games/World of Warcraftinterface"},
    };
    for (const Case& c : cases) {
        // Restored at the end of each pass, before the next case sets the variable.
        const ScopedVariable chosen(GameFolders::kInstallFolderVariable,
                                    QString::fromUtf8(c.chosen));
        EXPECT_EQ(InstallFolder(), QString::fromUtf8(c.install)) << c.chosen;
        EXPECT_EQ(Folder(Shortcut::Install), QString::fromUtf8(c.install)) << c.chosen;
        EXPECT_EQ(Folder(Shortcut::Logs), QString::fromUtf8(c.logs)) << c.chosen;
        EXPECT_EQ(Folder(Shortcut::AddOns), QString::fromUtf8(c.addOns)) << c.chosen;
    }
}

#ifndef Q_OS_WIN

// A Wine prefix of its own whose C: drive is a folder inside it; no install folder chosen.
class WinePrefix {
public:
    // A Wine prefix maps a drive letter to a folder through a link in dosdevices, so paths on C:
    // lead to drive_c. Both folders are made first, as QFile::link creates no parent folders.
    WinePrefix() {
        QDir(prefix_.path()).mkpath(QStringLiteral("drive_c"));
        QDir(prefix_.path()).mkpath(QStringLiteral("dosdevices"));
        QFile::link(prefix_.filePath(QStringLiteral("drive_c")),
                    prefix_.filePath(QStringLiteral("dosdevices/c:")));
    }

    // An ASSERT leaves this helper only, not the calling test, though the test still fails. The
    // file is closed, and so flushed, when it goes out of scope, before the registry is read.
    void WriteRegistry(const QByteArray& text) const {
        QFile file(prefix_.filePath(QStringLiteral("system.reg")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }

    // The letter is the link's whole name, colon included, as in "z:".
    void LinkDrive(const QString& letter, const QString& target) const {
        QFile::link(target, prefix_.filePath(QStringLiteral("dosdevices/") + letter));
    }

    // Symbolic links are resolved, since the temporary folder may itself be reached through one.
    // The result has no separator at its end, so the expected remainders below begin with one.
    QString DriveC() const {
        return QFileInfo(prefix_.filePath(QStringLiteral("drive_c"))).canonicalFilePath();
    }

private:
    // Declared first because members are built in this order and the next one needs the path.
    // Destruction runs backwards, so both variables are restored before the folder is deleted.
    QTemporaryDir prefix_;
    ScopedVariable winePrefix_{"WINEPREFIX", prefix_.path()};
    ScopedVariable chosen_{GameFolders::kInstallFolderVariable, std::nullopt};
};

TEST(GameFolders, ProgramFolderNeedsNoInstallFolder) {
    const TempHome home;
    const WinePrefix empty;
    EXPECT_EQ(InstallFolder(), QString());
    // Without an install folder the names are not joined to nothing: Logs gives an empty text, not
    // "logs".
    for (const Shortcut shortcut : {Shortcut::Install, Shortcut::Logs, Shortcut::AddOns}) {
        EXPECT_EQ(Folder(shortcut), QString());
    }
    EXPECT_EQ(Folder(Shortcut::Program), home.Path() + u'/');
}

const QByteArray kHeader = "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n\n";
// A raw string, so the doubled backslashes reach the file, where the registry writes one backslash
// as two. The number after the bracket is no part of the key name: one case below has 1 there and
// is still found.
const QByteArray kWow64Key =
    R"([Software\\Wow6432Node\\Blizzard Entertainment\\World of Warcraft] 1489384766)"
    "\n";
const QByteArray kPlainKey = R"([Software\\Blizzard Entertainment\\World of Warcraft] 1489384766)"
                             "\n";
const QByteArray kOtherKey = R"([Software\\Blizzard Entertainment\\Battle.net] 1489384766)"
                             "\n";

// The value goes in unescaped, so callers pass it already written the registry's way.
QByteArray InstallPath(const QByteArray& value) {
    return "\"InstallPath\"=\"" + value + "\"\n";
}

TEST(GameFolders, InstallFolderIsReadFromTheWinePrefixRegistry) {
    struct Case {
        const char* what;
        QByteArray registry;
        std::optional<QString> underDriveC;  // nullopt: not found
    };
    const QByteArray wowFolder = R"(C:\\Program Files (x86)\\World of Warcraft\\)";
    const QString found = QStringLiteral("/Program Files (x86)/World of Warcraft/");
    // In the octal row, \1c is character 1 followed by c, as c is no octal digit. In the row about
    // the tail of a long line, the key text begins exactly kLongestRegistryLine characters in; a
    // reader that takes lines in pieces of that size must not mistake the second piece for a new
    // line.
    const Case cases[] = {
        {"32-bit view of a 64-bit prefix", kWow64Key + "#time=1d29b\n" + InstallPath(wowFolder),
         found},
        {"32-bit prefix", kPlainKey + InstallPath(wowFolder), found},
        {"the 32-bit view wins",
         kPlainKey + InstallPath(R"(C:\\Other\\)") + "\n" + kWow64Key + InstallPath(wowFolder),
         found},
        {"key names in another case",
         R"([SOFTWARE\\WOW6432Node\\blizzard entertainment\\World Of Warcraft] 1)"
         "\n" +
             InstallPath(wowFolder),
         found},
        {"units beyond ASCII, the short form and the four-digit one before a hex letter",
         kWow64Key + InstallPath(R"(C:\\\xac8c\xc784\\Caf\x00e9a \xe9\\)"),
         QStringLiteral("/게임/Caféa é/")},
        {"octal and C escapes", kWow64Key + InstallPath(R"(C:\\a\tb\1c\"\\)"),
         QStringLiteral("/a\tb\001c\"/")},
        {"a value after a line too long to read",
         kWow64Key + "\"Blob\"=hex:" + QByteArray(3 * GameFolders::kLongestRegistryLine, 'a') +
             "\n" + InstallPath(wowFolder),
         found},
        {"the tail of a line too long to read is no key",
         kOtherKey + QByteArray(GameFolders::kLongestRegistryLine, 'x') + kWow64Key +
             InstallPath(wowFolder),
         std::nullopt},
        {"no key", kOtherKey + InstallPath(wowFolder), std::nullopt},
        {"the key without the value, another key's after it",
         kWow64Key + "\"GamePath\"=\"C:\\\\Games\\\\\"\n\n" + kOtherKey + InstallPath(wowFolder),
         std::nullopt},
        {"the value's name is compared exactly",
         kWow64Key + "\"installpath\"=\"" + wowFolder + "\"\n", std::nullopt},
        {"an empty value", kWow64Key + InstallPath(""), std::nullopt},
        {"a value cut off", kWow64Key + "\"InstallPath\"=\"C:\\\\Games\n", std::nullopt},
        {"a drive the prefix has no link for", kWow64Key + InstallPath(R"(D:\\Games\\)"),
         std::nullopt},
        {"a network path", kWow64Key + InstallPath(R"(\\\\server\\games\\)"), std::nullopt},
    };
    for (const Case& c : cases) {
        const WinePrefix prefix;
        prefix.WriteRegistry(kHeader + c.registry);
        const QString expected = c.underDriveC ? prefix.DriveC() + *c.underDriveC : QString();
        EXPECT_EQ(InstallFolder(), expected) << c.what;
    }
}

TEST(GameFolders, DriveAtTheRootGivesNoDoubleSeparator) {
    const WinePrefix prefix;
    // This drive resolves to "/", which already ends in a separator, unlike the folder of C:.
    // Simple joining would give "//opt". The link is in lower case and the registry says Z:, so
    // the letter's case must not matter.
    prefix.LinkDrive(QStringLiteral("z:"), QStringLiteral("/"));
    prefix.WriteRegistry(kHeader + kWow64Key + InstallPath(R"(Z:\\opt\\World of Warcraft\\)"));
    EXPECT_EQ(InstallFolder(), QStringLiteral("/opt/World of Warcraft/"));
    EXPECT_EQ(Folder(Shortcut::Logs), QStringLiteral("/opt/World of Warcraft/logs"));
}

TEST(GameFolders, ChosenFolderWinsOverThePrefix) {
    const WinePrefix prefix;
    prefix.WriteRegistry(kHeader + kWow64Key + InstallPath(R"(C:\\Games\\)"));
    // Declared after the prefix, which unsets the same variable and would otherwise undo this
    // choice.
    const ScopedVariable chosen(GameFolders::kInstallFolderVariable, QStringLiteral("/mine/"));
    EXPECT_EQ(InstallFolder(), QStringLiteral("/mine/"));
}

#endif

}  // namespace
