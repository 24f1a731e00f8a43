#include "config/GameFolders.h"

#include "platform/ProgramFolder.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <QSettings>
#include <QStringList>
#else
#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <optional>
#endif

namespace GameFolders {
namespace {

#ifdef Q_OS_WIN

const QString kInstallPathValue = QStringLiteral("InstallPath");

QString RegistryInstallFolder() {
    // The installer is a 32-bit program: on a 64-bit system its key lies below WOW6432Node,
    // which the 32-bit view reaches whatever this build's own width.
    const QSettings key(
        QStringLiteral(R"(HKEY_LOCAL_MACHINE\SOFTWARE\Blizzard Entertainment\World of Warcraft)"),
        QSettings::Registry32Format);
    for (const QString& name : key.childKeys()) {
        if (name == kInstallPathValue) {
            return key.value(name).toString();
        }
    }
    return {};
}

#else

// Section lines of the registry file, which doubles every backslash of a key name. The 32-bit
// view first, as on Windows; a 32-bit prefix has only the other.
constexpr std::array<QByteArrayView, 2> kWineSections{
    R"([Software\\Wow6432Node\\Blizzard Entertainment\\World of Warcraft])",
    R"([Software\\Blizzard Entertainment\\World of Warcraft])",
};
constexpr QByteArrayView kWineInstallPath = R"("InstallPath"=")";

int SectionIndex(QByteArrayView line) {
    for (size_t i = 0; i < kWineSections.size(); ++i) {
        const QByteArrayView section = kWineSections[i];
        // Key names are not case-sensitive; Wine keeps the case each installer wrote.
        if (line.size() >= section.size() &&
            line.first(section.size()).compare(section, Qt::CaseInsensitive) == 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The digit's value in the base (8 or 16), or -1.
int DigitValue(char c, int base) {
    int value = -1;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    }
    return value < base ? value : -1;
}

// The UTF-16 unit in up to maxDigits digits starting at text[at], which is one; at ends on the
// last digit taken.
QChar ReadUnit(QByteArrayView text, qsizetype& at, int base, int maxDigits) {
    int unit = DigitValue(text[at], base);
    for (int digits = 1; digits < maxDigits && at + 1 < text.size(); ++digits) {
        const int digit = DigitValue(text[at + 1], base);
        if (digit < 0) {
            break;
        }
        unit = unit * base + digit;
        ++at;
    }
    return QChar(static_cast<char16_t>(unit));
}

// A text value as Wine writes it, from behind its opening quote: backslash escapes, UTF-16
// units beyond ASCII as \x and up to four hex digits, control characters as C escapes or
// octal. Nothing when the closing quote is missing.
std::optional<QString> ReadWineText(QByteArrayView text) {
    constexpr QByteArrayView kEscapeLetters = "abtnvfre";
    constexpr std::array<char16_t, 8> kEscapedControls{7, 8, 9, 10, 11, 12, 13, 27};
    QString value;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '"') {
            return value;
        }
        if (c != '\\' || at + 1 == text.size()) {
            value += QChar::fromLatin1(c);
            continue;
        }
        const char escaped = text[++at];
        if (escaped == 'x' && at + 1 < text.size() && DigitValue(text[at + 1], 16) >= 0) {
            value += ReadUnit(text, ++at, 16, 4);
        } else if (DigitValue(escaped, 8) >= 0) {
            value += ReadUnit(text, at, 8, 3);
        } else {
            const qsizetype letter = kEscapeLetters.indexOf(escaped);
            value += letter >= 0 ? QChar(kEscapedControls[static_cast<size_t>(letter)])
                                 : QChar::fromLatin1(escaped);
        }
    }
    return std::nullopt;
}

// The install path in the prefix's registry file as Windows wrote it; empty when not there.
QString WineInstallPath(const QString& fileName) {
    // Only a plain file: a pipe in its place would keep the click waiting for a writer.
    if (!QFileInfo(fileName).isFile()) {
        return {};
    }
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    std::array<std::optional<QString>, kWineSections.size()> found;
    int section = -1;
    bool restOfLongLine = false;
    int64_t total = 0;
    while (!found.front() && total < kLongestRegistryFile) {
        QByteArray line = file.readLine(kLongestRegistryLine + 1);
        if (line.isEmpty()) {
            break;
        }
        total += line.size();
        const bool ended = line.endsWith('\n') || file.atEnd();
        const bool skipped = restOfLongLine || !ended;
        restOfLongLine = !ended;
        if (skipped) {
            continue;
        }
        while (line.endsWith('\n') || line.endsWith('\r')) {
            line.chop(1);
        }
        if (line.startsWith('[')) {
            section = SectionIndex(line);
        } else if (section >= 0 && !found[static_cast<size_t>(section)] &&
                   line.startsWith(kWineInstallPath)) {
            found[static_cast<size_t>(section)] =
                ReadWineText(QByteArrayView(line).sliced(kWineInstallPath.size()));
        }
    }
    for (const std::optional<QString>& path : found) {
        if (path && !path->isEmpty()) {
            return *path;
        }
    }
    return {};
}

// A Windows path of the prefix as a path of this system: its drive is the target of the
// prefix's dosdevices link. Empty for a path without a drive or a drive without a target.
QString PrefixPath(const QString& prefix, const QString& windowsPath) {
    if (windowsPath.size() < 2 || windowsPath[1] != u':') {
        return {};
    }
    const QChar letter = windowsPath[0].toLower();
    if (letter < u'a' || letter > u'z') {
        return {};
    }
    QString drive =
        QFileInfo(prefix + QStringLiteral("/dosdevices/") + letter + u':').canonicalFilePath();
    if (drive.isEmpty()) {
        return {};
    }
    if (drive.endsWith(u'/')) {
        drive.chop(1);
    }
    return drive + windowsPath.sliced(2).replace(u'\\', u'/');
}

QString WineInstallFolder() {
    QString prefix = qEnvironmentVariable("WINEPREFIX");
    if (prefix.isEmpty()) {
        prefix = QDir::homePath() + QStringLiteral("/.wine");
    }
    const QString windowsPath = WineInstallPath(prefix + QStringLiteral("/system.reg"));
    return windowsPath.isEmpty() ? QString() : PrefixPath(prefix, windowsPath);
}

#endif

}  // namespace

QString InstallFolder() {
    const QString chosen = qEnvironmentVariable(kInstallFolderVariable);
    if (!chosen.isEmpty()) {
        return chosen;
    }
#ifdef Q_OS_WIN
    return RegistryInstallFolder();
#else
    return WineInstallFolder();
#endif
}

QString Folder(Shortcut shortcut) {
    if (shortcut == Shortcut::Program) {
        return ProgramFolder();
    }
    const QString install = InstallFolder();
    if (install.isEmpty()) {
        return {};
    }
    switch (shortcut) {
        case Shortcut::Logs:
            return install + QStringLiteral("logs");
        case Shortcut::AddOns:
            return install + QStringLiteral("interface");
        case Shortcut::Install:
        case Shortcut::Program:
            break;
    }
    return install;
}

}  // namespace GameFolders
