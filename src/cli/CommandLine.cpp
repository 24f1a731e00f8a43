#include "cli/CommandLine.h"

#include <optional>

namespace {

const char* const kHelp = R"(Usage: lumenrook-cli [--format tsv|csv] search NAME
       lumenrook-cli [--format tsv|csv] refresh [LISTFILE]
       lumenrook-cli --help

Runs Lumenrook's character search or watch list refresh without the window and prints the
lines the window's list would show.

Commands:
  search NAME         Search for the character NAME on the eighteen Korean realms, or on
                      the one realm the settings name, as the window's find button does.
  refresh [LISTFILE]  Load a watch list file (default: DATA/Lumenrook.txt in the data
                      folder) and fetch every character on it again, ten at a time.

Options:
  --format tsv|csv    Output format (default: tsv).
  -h, --help          Print this text and exit.

Output:
  Standard output gets a header line, then one line per character with the thirteen
  cells of the window's list line, in UTF-8, in the window's column order:
    %1
  The last four, the link columns, hold the web addresses their clicks open.
  tsv: cells separated by a tab, lines ended by LF; a tab, CR or LF inside a cell is
       written as a space.
  csv: RFC 4180: lines ended by CRLF; a cell holding a comma, a double quote, CR or LF is
       enclosed in double quotes, its double quotes doubled.
  A search that finds nobody prints the header line alone and succeeds.
  Progress and status texts go to standard error, only when it is a terminal.

Settings:
  DATA/Lumenrook.ini in the data folder is read as the window reads it (web API key,
  quick search, level 110 only, one-realm search). lumenrook-cli never writes it.

Exit status:
  0  Done, also when nothing was found.
  2  Unknown option or command, bad option value, missing or extra argument.
  3  The watch list file is missing, unreadable, empty, too long or in an unknown
     encoding.
  4  The service is unreachable: requests were sent and not one got an answer (an
     answer with any HTTP status, an error status too, counts as reached).
  Each failure prints one line on standard error.

Environment:
  LUMENROOK_HOME          The data folder, which holds DATA/. Default: the executable's
                          folder, or, for an installed program (bin/ with
                          share/applications/lumenrook.desktop beside it), Lumenrook in
                          the user's data folder (~/.local/share/Lumenrook).
  LUMENROOK_SERVICE_ROOT  An address such as http://127.0.0.1:8080 that stands in for
                          every outside service (lumenrook-sandbox).
  http_proxy, https_proxy, no_proxy
                          Proxies for the requests.

Data folder of this run: %2
)";

const char* const kFormatOption = "--format";

std::variant<ListText::Format, UsageError> FormatNamed(const QString& name) {
    if (name == QLatin1StringView("tsv")) {
        return ListText::Format::Tsv;
    }
    if (name == QLatin1StringView("csv")) {
        return ListText::Format::Csv;
    }
    return UsageError{QStringLiteral("unknown format '%1' (tsv, csv or json)").arg(name)};
}

const char* const kDaysOption = "--days";
const char* const kLocaleOption = "--locale";
const char* const kOutputOption = "--output";

// The value of the option at the argument, given as "--option VALUE" or "--option=VALUE"
// (the index moves past it); none when the argument is another.
std::optional<std::variant<QString, UsageError>> OptionValue(const QStringList& arguments,
                                                             qsizetype& at, const char* option) {
    const QString name = QString::fromLatin1(option);
    if (arguments[at].startsWith(name + u'=')) {
        return arguments[at].mid(name.size() + 1);
    }
    if (arguments[at] != name) {
        return std::nullopt;
    }
    if (++at == arguments.size()) {
        return UsageError{QStringLiteral("%1 needs a value").arg(name)};
    }
    return arguments[at];
}

}  // namespace

std::variant<CommandLine, UsageError> ParseCommandLine(const QStringList& arguments) {
    CommandLine line;
    QStringList words;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString& argument = arguments[at];
        if (argument == QLatin1StringView("-h") || argument == QLatin1StringView("--help")) {
            return CommandLine{};
        }
        if (auto value = OptionValue(arguments, at, kOutputOption)) {
            if (auto* error = std::get_if<UsageError>(&*value)) {
                return *error;
            }
            line.output = std::get<QString>(*value);
            continue;
        }
        if (auto value = OptionValue(arguments, at, kLocaleOption)) {
            if (auto* error = std::get_if<UsageError>(&*value)) {
                return *error;
            }
            line.locale = std::get<QString>(*value);
            continue;
        }
        if (auto value = OptionValue(arguments, at, kDaysOption)) {
            if (auto* error = std::get_if<UsageError>(&*value)) {
                return *error;
            }
            bool number = false;
            line.days = std::get<QString>(*value).toInt(&number);
            if (!number || line.days < 0) {
                return UsageError{QStringLiteral("--days needs a whole number of 0 or more")};
            }
            continue;
        }
        QString format;
        if (argument == QLatin1StringView(kFormatOption)) {
            if (++at == arguments.size()) {
                return UsageError{QStringLiteral("--format needs a value (tsv, csv or json)")};
            }
            format = arguments[at];
        } else if (argument.startsWith(QLatin1StringView(kFormatOption) + u'=')) {
            format = argument.mid(qsizetype(sizeof("--format=")) - 1);
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            return UsageError{QStringLiteral("unknown option '%1'").arg(argument)};
        } else {
            words.push_back(argument);
            continue;
        }
        line.json = format == QLatin1StringView("json");
        if (line.json) {
            continue;
        }
        auto named = FormatNamed(format);
        if (auto* error = std::get_if<UsageError>(&named)) {
            return *error;
        }
        line.format = std::get<ListText::Format>(named);
    }

    if (words.isEmpty()) {
        return UsageError{
            QStringLiteral("missing command (search, refresh, history, report or detail)")};
    }
    const QString command = words.takeFirst();
    if (command == QLatin1StringView("search")) {
        if (words.isEmpty() || words.front().isEmpty()) {
            return UsageError{QStringLiteral("search needs a character NAME")};
        }
        line.command = CommandLine::Command::Search;
    } else if (command == QLatin1StringView("refresh")) {
        line.command = CommandLine::Command::Refresh;
    } else if (command == QLatin1StringView("history")) {
        line.command = CommandLine::Command::History;
    } else if (command == QLatin1StringView("report")) {
        if (line.output.isEmpty()) {
            return UsageError{QStringLiteral("report needs --output FILE.html")};
        }
        line.command = CommandLine::Command::Report;
    } else if (command == QLatin1StringView("detail")) {
        if (words.size() < 2 || words[0].isEmpty() || words[1].isEmpty()) {
            return UsageError{QStringLiteral("detail needs a REALM and a character NAME")};
        }
        line.command = CommandLine::Command::Detail;
        line.name = words.takeAt(1);
    } else {
        return UsageError{
            QStringLiteral("unknown command '%1' (search, refresh, history, report or detail)")
                .arg(command)};
    }
    if (words.size() > 1) {
        return UsageError{QStringLiteral("unexpected argument '%1'").arg(words[1])};
    }
    line.argument = words.value(0);
    return line;
}

QString HelpText(const QString& dataFolder) {
    return QString::fromUtf8(kHelp).arg(ListText::HeaderCells().join(QStringLiteral(", ")),
                                        dataFolder);
}
