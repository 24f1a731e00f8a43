#include "lists/CharacterList.h"
#include "lists/ListLineModel.h"
#include "settings/SettingsFile.h"
#include "support/TempHome.h"
#include "watch/WatchListFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gmock/gmock.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

// The settings file and the watch list files when the program dies mid-save, when the disk is
// full, and when the data folder cannot take files at all: the previous files stay whole.

namespace {

using LoadResult = SettingsFile::LoadResult;

QDateTime Moment(int second) {
    return QDateTime(QDate(2017, 3, 6), QTime(2, 20, second), Qt::UTC);
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString DataFolder(const TempHome& home) {
    return home.FilePath(QStringLiteral("DATA"));
}

// A watch list of as many characters as asked, named after their number.
std::vector<CharacterRow> Characters(int count, const QString& prefix) {
    std::vector<CharacterRow> rows;
    for (int i = 0; i < count; ++i) {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmName = QStringLiteral("아즈샤라");
        row.realmSlug = row.realmName;
        row.characterName = prefix + QString::number(i);
        rows.push_back(row);
    }
    return rows;
}

void Fill(CharacterList& list, const std::vector<CharacterRow>& rows) {
    for (const CharacterRow& row : rows) {
        list.AppendRow(row);
    }
}

Settings WithKey(const QString& key) {
    Settings settings;
    settings.apiKey = key;
    return settings;
}

// What a check run in a child process found wrong, sent back to the test through a pipe.
class ChildReport {
public:
    void Check(bool ok, const std::string& what) {
        if (!ok) {
            failures_ += what + "\n";
        }
    }
    [[noreturn]] void Exit(int fd) const {
        const ssize_t written = ::write(fd, failures_.data(), failures_.size());
        _exit(written == static_cast<ssize_t>(failures_.size()) ? 0 : 1);
    }

private:
    std::string failures_;
};

constexpr int kNoNamespace = 77;

// Runs the checks in a child process with mounts of its own (a user namespace as well when
// not root), so that it may mount over the data folder without touching the machine. Returns
// what the checks found wrong, or nothing when this machine gives no such namespace.
std::optional<std::string> InOwnMounts(const std::function<void(ChildReport&)>& checks) {
    int pipe[2];
    if (::pipe(pipe) != 0) {
        return std::string("no pipe");
    }
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = fork();
    if (child == 0) {
        ::close(pipe[0]);
        const auto write = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY);
            const bool ok = fd >= 0 && ::write(fd, text.data(), text.size()) ==
                                           static_cast<ssize_t>(text.size());
            if (fd >= 0) {
                ::close(fd);
            }
            return ok;
        };
        bool alone = ::unshare(CLONE_NEWNS) == 0;
        if (!alone && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
            alone = write("/proc/self/setgroups", "deny") &&
                    write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
                    write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
        }
        if (!alone || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            _exit(kNoNamespace);
        }
        ChildReport report;
        checks(report);
        report.Exit(pipe[1]);
    }
    ::close(pipe[1]);
    std::string failures;
    char buffer[512];
    for (ssize_t got = 0; (got = ::read(pipe[0], buffer, sizeof buffer)) > 0;) {
        failures.append(buffer, static_cast<size_t>(got));
    }
    ::close(pipe[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoNamespace) {
        return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        failures += "the child did not end normally\n";
    }
    return failures;
}

// The files a save leaves in the data folder, with what the previous save wrote.
struct Previous {
    QByteArray settings;
    QByteArray list;
};

Previous SaveOld() {
    Previous old;
    SettingsFile::Save(SettingsFile::DefaultPath(), WithKey(QStringLiteral("old-key")));
    CharacterList list;
    Fill(list, Characters(3, QStringLiteral("옛")));
    WatchListFile::SaveWatchList(list, Moment(1));
    old.settings = Contents(SettingsFile::DefaultPath());
    old.list = Contents(WatchListFile::ListFilePath());
    return old;
}

// Saves the new settings and list where the disk takes nothing, and checks that both saves
// fail and the previous files still load as they were.
void CheckNothingLost(ChildReport& report, const Previous& old) {
    CharacterList list;
    Fill(list, Characters(500, QStringLiteral("새")));
    report.Check(!SettingsFile::Save(SettingsFile::DefaultPath(), WithKey(QStringLiteral("new"))),
                 "the settings save reported success");
    report.Check(!WatchListFile::SaveWatchList(list, Moment(2)),
                 "the watch list save reported success");
    report.Check(Contents(SettingsFile::DefaultPath()) == old.settings,
                 "the settings file changed");
    report.Check(Contents(WatchListFile::ListFilePath()) == old.list, "the list file changed");
    Settings loaded;
    report.Check(SettingsFile::Load(SettingsFile::DefaultPath(), loaded) == LoadResult::Loaded &&
                     loaded.apiKey == QStringLiteral("old-key"),
                 "the previous key does not load");
    ListLineModel lines;
    CharacterList reloaded;
    report.Check(WatchListFile::LoadWatchList(QString(), lines, reloaded) && reloaded.Count() == 3,
                 "the previous list does not load");
    report.Check(!QFileInfo::exists(WatchListFile::CopyFilePath(Moment(2))),
                 "a copy of the failed save was left");
}

TEST(SavedFiles, AFullDiskFailsBothSavesAndKeepsThePreviousFiles) {
    TempHome home;
    QDir().mkpath(DataFolder(home));
    const std::optional<std::string> failures = InOwnMounts([&home](ChildReport& report) {
        const QByteArray data = DataFolder(home).toLocal8Bit();
        if (::mount("lumenrook", data.constData(), "tmpfs", 0, "size=64k") != 0) {
            report.Check(false, "cannot mount a small tmpfs: " + std::string(strerror(errno)));
            return;
        }
        const Previous old = SaveOld();
        // Whatever the disk still takes goes to a filler file.
        QFile filler(home.FilePath(QStringLiteral("DATA/filler")));
        report.Check(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered),
                     "cannot open the filler file");
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        report.Check(filler.error() != QFileDevice::NoError, "the disk did not fill");
        CheckNothingLost(report, old);
    });
    if (!failures) {
        GTEST_SKIP() << "this machine gives a test no mount namespace to mount a small tmpfs in";
    }
    EXPECT_EQ(*failures, "");
}

TEST(SavedFiles, AReadOnlyDataFolderFailsBothSavesAndKeepsThePreviousFiles) {
    TempHome home;
    const std::optional<std::string> failures = InOwnMounts([&home](ChildReport& report) {
        const Previous old = SaveOld();
        const QByteArray data = DataFolder(home).toLocal8Bit();
        if (::mount(data.constData(), data.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, data.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY,
                    nullptr) != 0) {
            report.Check(false,
                         "cannot mount the folder read-only: " + std::string(strerror(errno)));
            return;
        }
        CheckNothingLost(report, old);
    });
    if (!failures) {
        GTEST_SKIP() << "this machine gives a test no mount namespace to mount a folder read-only";
    }
    EXPECT_EQ(*failures, "");
}

TEST(SavedFiles, ADataFolderThatIsAFileFailsEverySaveAndLoadAndIsLeftAlone) {
    TempHome home;
    QFile data(DataFolder(home));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("not a folder");
    data.close();

    CharacterList list;
    Fill(list, Characters(3, QStringLiteral("새")));
    EXPECT_FALSE(WatchListFile::SaveWatchList(list, Moment(2)));
    EXPECT_FALSE(SettingsFile::Save(SettingsFile::DefaultPath(), WithKey(QStringLiteral("k"))));
    ListLineModel lines;
    EXPECT_FALSE(WatchListFile::LoadWatchList(QString(), lines, list));
    EXPECT_EQ(list.Count(), 0);
    Settings loaded;
    EXPECT_EQ(SettingsFile::Load(SettingsFile::DefaultPath(), loaded), LoadResult::Missing);
    EXPECT_EQ(Contents(DataFolder(home)), "not a folder");
}

// A save replaces only a regular file, or puts one where there was nothing; over a named pipe,
// a link to one, a link to nowhere or a link to a folder it fails and leaves the path as it
// was. A link to a regular file is saved through, the link kept. (Links to devices are left
// out: a test run as root must not risk replacing one.)
TEST(SavedFiles, ASaveOverAnythingButARegularFileFailsAndTouchesNothing) {
    struct Case {
        const char* name;
        // Puts something at the path; returns the path of what a link points to, if any.
        std::function<QString(const QString& path, const QString& data)> make;
        bool saved;
    };
    const auto pipeAt = [](const QString& path) {
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    };
    const std::vector<Case> cases{
        {"a named pipe",
         [pipeAt](const QString& path, const QString&) { return pipeAt(path) ? path : QString(); },
         false},
        {"a link to a named pipe",
         [pipeAt](const QString& path, const QString& data) {
             const QString pipe = data + QStringLiteral("/pipe");
             return pipeAt(pipe) && QFile::link(pipe, path) ? pipe : QString();
         },
         false},
        {"a link to nowhere",
         [](const QString& path, const QString& data) {
             const QString nowhere = data + QStringLiteral("/nowhere");
             return QFile::link(nowhere, path) ? nowhere : QString();
         },
         false},
        {"a link to a folder",
         [](const QString& path, const QString& data) {
             const QString folder = data + QStringLiteral("/folder");
             return QDir().mkpath(folder) && QFile::link(folder, path) ? folder : QString();
         },
         false},
        {"a link to a regular file",
         [](const QString& path, const QString& data) {
             const QString file = data + QStringLiteral("/file");
             QFile target(file);
             return target.open(QIODevice::WriteOnly) && target.write("old") == 3 &&
                            QFile::link(file, path)
                        ? file
                        : QString();
         },
         true},
    };
    for (const Case& c : cases) {
        for (const bool settingsFile : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (settingsFile ? ", settings" : ", watch list"));
            TempHome home;
            const QString data = DataFolder(home);
            ASSERT_TRUE(QDir().mkpath(data));
            const QString path =
                settingsFile ? SettingsFile::DefaultPath() : WatchListFile::ListFilePath();
            const QString target = c.make(path, data);
            ASSERT_FALSE(target.isEmpty());
            const QFileInfo before(target);
            const bool wasLink = QFileInfo(path).isSymLink();

            CharacterList list;
            Fill(list, Characters(3, QStringLiteral("새")));
            const bool saved = settingsFile ? SettingsFile::Save(path, WithKey(QStringLiteral("k")))
                                            : WatchListFile::SaveWatchList(list, Moment(7));
            EXPECT_EQ(saved, c.saved);
            EXPECT_EQ(QFileInfo(path).isSymLink(), wasLink);
            const QFileInfo after(target);
            EXPECT_EQ(after.exists(), before.exists());
            EXPECT_EQ(after.isFile(), before.isFile());
            EXPECT_EQ(after.isDir(), before.isDir());
            if (c.saved) {
                EXPECT_EQ(Contents(target),
                          settingsFile ? SettingsFile::Encode(WithKey(QStringLiteral("k"))).value()
                                       : WatchListFile::Encode(list.Rows()));
            }
            // No temporary file left behind.
            for (const QString& name : QDir(data).entryList(QDir::Files | QDir::System)) {
                EXPECT_TRUE(name == QFileInfo(path).fileName() || name.startsWith(u"Lumenrook_") ||
                            QFileInfo(data + u'/' + name).absoluteFilePath() ==
                                QFileInfo(target).absoluteFilePath())
                    << name.toStdString();
            }
        }
    }
}

// A save that dies at its first byte, halfway or at its last byte of either file (the size
// limit's signal kills it there) leaves the previous files whole.
TEST(SavedFiles, ASaveKilledAtAGivenByteLeavesThePreviousFiles) {
    TempHome home;
    const Previous old = SaveOld();
    CharacterList newList;
    Fill(newList, Characters(200, QStringLiteral("새")));
    const qint64 listSize = WatchListFile::Encode(newList.Rows()).size();
    for (const qint64 limit : {qint64{0}, qint64{1}, listSize / 2, listSize - 1}) {
        for (const bool settingsFile : {true, false}) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                signal(SIGXFSZ, SIG_DFL);
                const rlimit fileSize{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
                setrlimit(RLIMIT_FSIZE, &fileSize);
                if (settingsFile) {
                    SettingsFile::Save(SettingsFile::DefaultPath(),
                                       WithKey(QString(static_cast<qsizetype>(listSize), u'k')));
                } else {
                    WatchListFile::SaveWatchList(newList, Moment(5));
                }
                _exit(0);
            }
            int status = 0;
            waitpid(child, &status, 0);
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ)
                << "not killed mid-write at byte " << limit;
            EXPECT_EQ(Contents(SettingsFile::DefaultPath()), old.settings) << limit;
            EXPECT_EQ(Contents(WatchListFile::ListFilePath()), old.list) << limit;
        }
    }
}

}  // namespace
