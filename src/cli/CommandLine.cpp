/*
 * Turns the program's arguments into one CommandLine or one UsageError, and holds the help text.
 * ParseCommandLine works in two stages: a loop takes the options, wherever they stand, and
 * collects the other arguments as words in their order; then the first word picks the command and
 * the rest become its name and argument. The first problem met ends the parse, so a caller never
 * gets a half-filled line. OptionValue shares the loop's index and moves it onto a value that
 * stands apart from its option.
 */
#include "cli/CommandLine.h"

#include <optional>

namespace {

// HelpText fills %1 with the list's column names and %2 with the data folder, so a percent sign
// followed by a digit must not be used here for anything else. The raw string ends at the first
// closing parenthesis directly followed by a double quote; the text must not contain that pair.
const char* const kHelp = R"(Usage: lumenrook-cli [--format tsv|csv|json] search NAME
       lumenrook-cli [--format tsv|csv|json] refresh [LISTFILE]
       lumenrook-cli [--format tsv|csv|json] history [LISTFILE] [--days N|all]
       lumenrook-cli report [LISTFILE] [--days N|all] --output FILE.html
       lumenrook-cli [--format json] detail REALM NAME [--locale LOCALE]
       lumenrook-cli [--format tsv|csv|json|list] guild REALM GUILD [--locale LOCALE]
                     [--ranks A-B] [--min-level N]
       lumenrook-cli --help

Runs Lumenrook's character search or watch list refresh without the window and prints the
lines the window's list would show; shows the roster history and one character's detail;
lists a guild's members for the watch list.

Commands:
  search NAME         Search for the character NAME on the eighteen Korean realms, or on
                      the one realm the settings name, as the window's find button does.
  refresh [LISTFILE]  Load a watch list file (default: DATA/Lumenrook.txt in the data
                      folder) and fetch every character on it again, ten at a time.
  history [LISTFILE]  One line per character of the watch list file over a period: the
                      newest values stored, their change since the newest reading of the
                      period's first date or before, the times of both, and the local
                      days since the character was last read. The period ends with the
                      roster's newest run and starts N local calendar days before its date
                      (--days, default 7), so that last week's run counts whatever its
                      hour; 0: the run just before. A character not read within the period
                      shows no change; one without history gets empty cells.
  report [LISTFILE]   Write the roster report of the period to FILE.html: one
                      self-contained XHTML page in Korean (no script, no outside resource;
                      readable on a phone, printable on A4) with the window's summary, the
                      characters ranked by their change, the roster's chart and one per
                      character on the same scale, the roster in class colours with the
                      days a character went unread, the raid kills with the period's new
                      ones, and the keystone clears. Times are local, the zone named.
  detail REALM NAME   Fetch one character's detail as the detail window does (REALM as the
                      window's lists name it) and print the report's texts in the window's
                      reading order: the general block, both stat columns, the talents,
                      the keystone line, then each raid's name and rows.
  guild REALM GUILD   Fetch the members of the guild GUILD (its name as the game writes it)
                      on REALM (as the window's lists name a realm) and print those kept,
                      highest rank first: every rank unless --ranks, level 110 and above
                      unless --min-level. A member on a connected realm is printed with
                      that realm.

Options:
  --format tsv|csv|json|list
                      Output format (default: tsv; detail prints its texts, one a line,
                      unless json; list is for guild only).
  --days N|all        history, report: the period, N local calendar days back from the
                      newest run's date (default 7); all: everything stored.
  --output FILE       report: the page to write, new or a regular file replaced whole;
                      never the history store, the settings file or the watch list file.
  --locale LOCALE     detail, guild: the character's or the guild's locale (default:
                      ko_KR).
  --ranks A-B         guild: keep the ranks A to B only (0 the guild master to 9; one
                      number keeps that rank alone).
  --min-level N       guild: keep members of level N and above (default: 110).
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
  A search that finds nobody, or a guild that keeps nobody, prints the header line alone
  and succeeds.
  history: the cells locale, realm_slug, realm, name, class, level, newest_utc and
       older_utc (ISO 8601 UTC), then for each of best_item_level, equipped_item_level,
       artifact_level, the bosses defeated on heroic and mythic of emerald_nightmare,
       trial_of_valor and nighthold, and keystone_plus2/5/10/15: the newest value and
       its _change ("+3.50", "-1"); empty where a run did not read the value; then
       days_unread (local days from the character's last reading to the roster's newest
       run) and read_in_newest_run (true or false).
  guild: the cells rank, level, class, race, spec, locale, realm_slug, realm and name.
  json: one JSON document in UTF-8. A number is a JSON number, or null where there is
       none (an empty cell, a value that is not a finite number, a value the run did not
       read); times are ISO 8601 with their offset from UTC.
       search and refresh: {"command", "characters": [row, ...]}, a row holding locale,
       realm_slug, realm, name, level, race, class, spec, best_item_level,
       equipped_item_level, artifact_level, mark (the error mark the artifact level cell
       shows, such as "! NOK", else null), last_updated, keystone_plus2/5/10/15 and raids:
       [{"raid", "name", "bosses": [{"name", "lfr", "normal", "heroic", "mythic"}]}].
       history: {"days" (null for all), "summary" (the window's sentences), "characters":
       [{"locale", "realm_slug", "realm", "name", "newest", "older", "changes",
       "new_kills", "days_unread", "read_in_newest_run"}]}: newest and older are rows with
       "taken" and the bosses defeated (emerald_nightmare_heroic, ...), null when
       missing; changes holds newest minus older under the same names, null where either
       has no value; new_kills the bosses defeated in newest and not in older, by raid
       and difficulty (nighthold_lfr ... nighthold_mythic).
       detail: locale, realm, name, level, race, class, spec, the item levels,
       artifact_level, achievement_points, honorable_kills, battlegroup, last_updated,
       attributes and enhancements (the report's two stat columns, by the web API's stat
       names in lower case with underscores), talents [{"spec", "role", "selected",
       "talent_calculator"}], keystone_plus2/5/10/15 and raids as above, without "raid".
       guild: {"locale", "realm", "guild", "members": [...]}, each member with rank
       (null when the answer gives none) and level as numbers and class, race, spec (null
       when the answer gives none), locale, realm_slug, realm and name as strings.
  list: the watch list file's lines, "Locale:...  Slug:...  Server:...  Character:...", in
       UTF-8 with CRLF line ends, to append to a list file.

History:
  After a search or a refresh, every character whose profile document was read is stored
  in DATA/history.sqlite (SQLite) in the data folder, written after the lines are
  printed; a value the run did not read (keystone clears with the check off, kills a
  page or a document did not give) is stored as none. Every run is kept; older ones
  thin out as runs go by: every run of the last 60 days stays, then the last run of
  each day, and past a year the last of each week, at most 2000 per character (the
  day's runs always). Days are calendar days of the local time zone. A character
  renamed or moved to another realm starts a new history. A store that cannot be written changes nothing of the run: its lines and
  status stay, and one line "history not saved: ..." goes to standard error.
  Progress and status texts go to standard error, only when it is a terminal.

Settings:
  DATA/Lumenrook.ini in the data folder is read as the window reads it (web API key,
  quick search, level 110 only, one-realm search). DATA/history.ini holds the minimum
  equipped item level set in the window (MIN_ITEM_LEVEL=N); history and report name who
  is below it. lumenrook-cli writes neither.

Exit status:
  0  Done, also when nothing was found.
  2  Unknown option or command, bad option value, missing or extra argument.
  3  The watch list file is missing, unreadable, empty, too long or in an unknown
     encoding.
  4  The service is unreachable: requests were sent and not one got an answer (an
     answer with any HTTP status, an error status too, counts as reached).
  5  Standard output could not be written in full (a full disk, say).
  6  history, report: the history store cannot be read (not a regular file, not a
     store, or written by a newer Lumenrook).
  7  detail, guild: the request failed; standard error gets the request's own text, as
     the window's status line shows it (no key, the HTTP status, a NOT OK answer or the
     service's reason for it, such as "Guild not found.", a transfer that failed, an
     inactive account, an answer that is not JSON).
  8  report: the output file cannot be written, is not a regular file, or is the
     history store, the settings file or the watch list file being reported.
  Each failure prints one line on standard error.

Environment:
  LUMENROOK_HOME          The data folder, which holds DATA/. Default: the executable's
                          folder, or, for an installed program (bin/ with
                          share/applications/lumenrook.desktop beside it), Lumenrook in
                          the user's data folder (~/.local/share/Lumenrook).
  LUMENROOK_SERVICE_ROOT  An address such as http://127.0.0.1:8080 that stands in for
                          every outside service (lumenrook-sandbox).
  LUMENROOK_NOW           An ISO 8601 time such as 2026-12-08T12:00:00Z that the history
                          takes as now (the time of the snapshots written, the report's
                          date), to show a week of refreshes in a minute; any other text
                          is said on standard error and the clock is used.
  http_proxy, https_proxy, no_proxy
                          Proxies for the requests.

Data folder of this run: %2
)";

// Read in the loop itself and not by OptionValue, so that the message for a missing value can name
// the formats.
const char* const kFormatOption = "--format";

// Knows the two table formats only. The caller takes json and list out beforehand, which is why
// the error text names four formats while two are compared here. The comparison is case-sensitive:
// "TSV" is an unknown format.
std::variant<ListText::Format, UsageError> FormatNamed(const QString& name) {
    if (name == QLatin1StringView("tsv")) {
        return ListText::Format::Tsv;
    }
    if (name == QLatin1StringView("csv")) {
        return ListText::Format::Csv;
    }
    return UsageError{QStringLiteral("unknown format '%1' (tsv, csv, json or list)").arg(name)};
}

const char* const kDaysOption = "--days";
const char* const kAllDays = "all";
const char* const kLocaleOption = "--locale";
const char* const kOutputOption = "--output";
const char* const kRanksOption = "--ranks";
const char* const kMinLevelOption = "--min-level";

// The value of the option at the argument, given as "--option VALUE" or "--option=VALUE"
// (the index moves past it); none when the argument is another.
std::optional<std::variant<QString, UsageError>> OptionValue(const QStringList& arguments,
                                                             qsizetype& at, const char* option) {
    const QString name = QString::fromLatin1(option);
    // Everything after the first equals sign is the value: "--output=a=b" gives "a=b", and
    // "--days=30" drops the 7 characters of "--days=" and gives "30". "--output=" gives an empty
    // value, not an error; what an empty value means is left to the caller.
    if (arguments[at].startsWith(name + u'=')) {
        return arguments[at].mid(name.size() + 1);
    }
    // The whole name has to match. "--days7" is therefore not this option; it passes the other
    // tests too and ends as an unknown option.
    if (arguments[at] != name) {
        return std::nullopt;
    }
    // The index now stands on the value, and the caller's loop steps past it. The value is taken
    // whatever it looks like: in "--output --days" the file is named "--days".
    if (++at == arguments.size()) {
        return UsageError{QStringLiteral("%1 needs a value").arg(name)};
    }
    return arguments[at];
}

// "A-B", or "A" for one rank alone, with 0 <= A <= B <= the lowest rank.
std::optional<GuildFilter::Ranks> RanksNamed(const QString& text) {
    // "2-5" splits into two pieces, "3" into one that serves as both bounds and gives 3 to 3. A
    // text with two hyphens, such as "1-2-3", has three pieces and is refused. Even an empty text
    // yields one empty piece, so front and back are there to read.
    const QStringList bounds = text.split(u'-');
    if (bounds.size() > 2) {
        return std::nullopt;
    }
    bool first = false;
    bool last = false;
    const GuildFilter::Ranks ranks{bounds.front().toInt(&first), bounds.back().toInt(&last)};
    // toInt gives 0 for text that is no number, so the flags are needed to tell "x-3" from "0-3".
    // They also refuse "-3" and "3-", where one piece is empty. As first is at least 0 and not
    // above last, last needs a check against the upper end only.
    if (!first || !last || ranks.first < 0 || ranks.first > ranks.last ||
        ranks.last > GuildFilter::kLowestRank) {
        return std::nullopt;
    }
    return ranks;
}

}  // namespace

std::variant<CommandLine, UsageError> ParseCommandLine(const QStringList& arguments) {
    // Options are stored here before the command is known, and a repeated option overwrites its
    // earlier value.
    CommandLine line;
    QStringList words;
    for (qsizetype at = 0; at < arguments.size(); ++at) {
        const QString& argument = arguments[at];
        if (argument == QLatin1StringView("-h") || argument == QLatin1StringView("--help")) {
            // A new CommandLine, not the one being filled, so options given before leave no mark;
            // its default command stands for the help request. Help wins over whatever follows it,
            // but an error further left is returned first, and in "--output -h" the "-h" is a file
            // name.
            return CommandLine{};
        }
        // Each option that matches must end in continue or return. The index may already stand on
        // the option's value, and the next test would read that value as an option.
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
        if (auto value = OptionValue(arguments, at, kRanksOption)) {
            if (auto* error = std::get_if<UsageError>(&*value)) {
                return *error;
            }
            // An empty ranks means no limit on the ranks, so a range that could not be read has to
            // end the parse here; passed on, it would list the whole guild.
            line.guildFilter.ranks = RanksNamed(std::get<QString>(*value));
            if (!line.guildFilter.ranks) {
                return UsageError{QStringLiteral(
                    "--ranks needs A-B with ranks from 0 (the guild master) to 9, A not above B")};
            }
            continue;
        }
        if (auto value = OptionValue(arguments, at, kMinLevelOption)) {
            if (auto* error = std::get_if<UsageError>(&*value)) {
                return *error;
            }
            bool number = false;
            line.guildFilter.minimumLevel = std::get<QString>(*value).toInt(&number);
            // Without the flag, "abc" would count as 0 and keep members of every level. A number
            // too large for an int clears the flag as well.
            if (!number || line.guildFilter.minimumLevel < 0) {
                return UsageError{QStringLiteral("--min-level needs a whole number of 0 or more")};
            }
            continue;
        }
        if (auto value = OptionValue(arguments, at, kDaysOption)) {
            if (auto* error = std::get_if<UsageError>(&*value)) {
                return *error;
            }
            const QString& days = std::get<QString>(*value);
            bool number = false;
            // For "all" this stores 0 and leaves the flag false, and the next test replaces the 0
            // with no value, which stands for everything stored. That test must come before the
            // number check, which would refuse "all". "7" gives 7; "-1" and "abc" end in the
            // error.
            line.days = days.toInt(&number);
            if (days == QLatin1StringView(kAllDays)) {
                line.days = std::nullopt;
            } else if (!number || *line.days < 0) {
                return UsageError{
                    QStringLiteral("--days needs a whole number of 0 or more, or all")};
            }
            continue;
        }
        // None of the options above matched, so the index still stands on this argument.
        QString format;
        if (argument == QLatin1StringView(kFormatOption)) {
            if (++at == arguments.size()) {
                return UsageError{
                    QStringLiteral("--format needs a value (tsv, csv, json or list)")};
            }
            format = arguments[at];
        } else if (argument.startsWith(QLatin1StringView(kFormatOption) + u'=')) {
            // sizeof counts the closing zero of the literal: 10 less 1 is 9, so "--format=csv"
            // gives "csv".
            format = argument.mid(qsizetype(sizeof("--format=")) - 1);
        } else if (argument.startsWith(u'-') && argument.size() > 1) {
            // Catches "--" too, so there is no mark that ends the options and a word cannot begin
            // with a hyphen. The exception is a lone "-", which goes to the words, as does an
            // empty argument.
            return UsageError{QStringLiteral("unknown option '%1'").arg(argument)};
        } else {
            words.push_back(argument);
            continue;
        }
        // Both flags are set anew by each --format, so the last one wins: after "--format json
        // --format csv" json is false again.
        line.json = format == QLatin1StringView("json");
        line.listLines = format == QLatin1StringView("list");
        // line.format keeps its earlier value here, so it says nothing about the output while one
        // of the two flags is set.
        if (line.json || line.listLines) {
            continue;
        }
        auto named = FormatNamed(format);
        if (auto* error = std::get_if<UsageError>(&named)) {
            return *error;
        }
        line.format = std::get<ListText::Format>(named);
    }

    // Options alone, or no arguments at all, are an error and do not print the help.
    if (words.isEmpty()) {
        return UsageError{
            QStringLiteral("missing command (search, refresh, history, report, detail or guild)")};
    }
    // Taken out of the list, so that from here on words[0] is the command's first argument. An
    // option error has already been returned by now and so comes before an unknown command.
    const QString command = words.takeFirst();
    if (command == QLatin1StringView("search")) {
        // The list is tested before its first word is read, as front needs one. An empty NAME, as
        // a shell passes for "", counts as missing.
        if (words.isEmpty() || words.front().isEmpty()) {
            return UsageError{QStringLiteral("search needs a character NAME")};
        }
        line.command = CommandLine::Command::Search;
    } else if (command == QLatin1StringView("refresh")) {
        // The list file may be left out, as for history and report; the argument is then empty.
        line.command = CommandLine::Command::Refresh;
    } else if (command == QLatin1StringView("history")) {
        line.command = CommandLine::Command::History;
    } else if (command == QLatin1StringView("report")) {
        // Covers both a missing option and an empty "--output=". Only report asks for an output
        // file; with another command the option is stored and raises no error.
        if (line.output.isEmpty()) {
            return UsageError{QStringLiteral("report needs --output FILE.html")};
        }
        line.command = CommandLine::Command::Report;
    } else if (command == QLatin1StringView("detail")) {
        if (words.size() < 2 || words[0].isEmpty() || words[1].isEmpty()) {
            return UsageError{QStringLiteral("detail needs a REALM and a character NAME")};
        }
        line.command = CommandLine::Command::Detail;
        // Taking the second word out leaves the REALM alone in the list, so the shared steps below
        // fit this command too: "detail R N" gives the name N and the argument R. In "detail R N
        // X" the X moves up to second place and is refused there as unexpected.
        line.name = words.takeAt(1);
    } else if (command == QLatin1StringView("guild")) {
        if (words.size() < 2 || words[0].isEmpty() || words[1].isEmpty()) {
            return UsageError{QStringLiteral("guild needs a REALM and a GUILD name")};
        }
        line.command = CommandLine::Command::Guild;
        // The guild's name goes into the same field as a character's name; the command tells which
        // it is.
        line.name = words.takeAt(1);
    } else {
        return UsageError{
            QStringLiteral(
                "unknown command '%1' (search, refresh, history, report, detail or guild)")
                .arg(command)};
    }
    // By now each command has at most one word left to use. With several too many, the message
    // names the first of them.
    if (words.size() > 1) {
        return UsageError{QStringLiteral("unexpected argument '%1'").arg(words[1])};
    }
    // Can be checked only here, because --format may stand before the command.
    if (line.listLines && line.command != CommandLine::Command::Guild) {
        return UsageError{QStringLiteral("--format list is for guild only")};
    }
    // value gives an empty string when no word is left, where indexing the empty list would be out
    // of range.
    line.argument = words.value(0);
    return line;
}

QString HelpText(const QString& dataFolder) {
    // Both texts go into one arg call, which fills the places in a single pass. With two calls in
    // a row, a "%2" within the first text would be taken for a place to fill.
    return QString::fromUtf8(kHelp).arg(ListText::HeaderCells().join(QStringLiteral(", ")),
                                        dataFolder);
}
