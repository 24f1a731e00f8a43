/*
 * Turns the text of a fault rule, such as "name:<name>=<kind>", into a SandboxFaultRule and
 * supplies the help text for the syntax. ParseFaultRule takes off the prefix and splits the rest
 * at the last "=". ParseFault then looks up the kind in the kKinds table, and ParseNumber checks
 * the optional number against the range that the table gives. A failure at any step comes back as
 * an empty optional without a reason. Nothing here keeps state between calls.
 */
#include "SandboxFault.h"

#include <array>
#include <charconv>

namespace {

// An hour is far beyond any client's time-out; more is a typo.
constexpr int kLongestMs = 3600 * 1000;

// Far beyond any buffer of the program; more is a typo.
constexpr int kLargestCount = 1 << 24;

// The number a kind takes after its colon, and where it goes.
struct NumberForm {
    int lowest;
    int highest;
    // A pointer to member, so one line in ParseFault can store the number for every kind.
    int SandboxFault::*field;
};

// Both ends of a range are allowed: 100 and 999 pass, 99 and 1000 do not.
constexpr NumberForm kStatus{100, 999, &SandboxFault::status};
constexpr NumberForm kMs{0, kLongestMs, &SandboxFault::ms};
constexpr NumberForm kCount{1, kLargestCount, &SandboxFault::count};

struct KindName {
    std::string_view word;
    SandboxFaultKind kind;
    const NumberForm* number;  // null: the kind takes no number
    bool numberRequired;
};

// The array size must equal the number of rows. Too small does not compile; too large leaves a
// last row with an empty word, which would match a rule that ends in "=".
constexpr std::array<KindName, 17> kKinds{{
    {"status", SandboxFaultKind::Status, &kStatus, true},
    {"nok", SandboxFaultKind::Nok, &kStatus, false},
    {"inactive", SandboxFaultKind::AccountInactive, &kStatus, false},
    {"malformed", SandboxFaultKind::MalformedJson, &kStatus, false},
    {"html", SandboxFaultKind::HtmlPage, &kStatus, false},
    {"empty", SandboxFaultKind::EmptyBody, &kStatus, false},
    {"oversized", SandboxFaultKind::Oversized, &kStatus, false},
    {"stall", SandboxFaultKind::Stall, &kMs, false},
    {"drop", SandboxFaultKind::Drop, &kStatus, false},
    {"latency", SandboxFaultKind::Latency, &kMs, true},
    {"trickle", SandboxFaultKind::Trickle, &kMs, false},
    {"deep", SandboxFaultKind::Deep, &kCount, false},
    {"endless", SandboxFaultKind::Endless, &kStatus, false},
    {"longfield", SandboxFaultKind::LongField, &kCount, false},
    {"notobject", SandboxFaultKind::NotObject, &kStatus, false},
    {"wrongtypes", SandboxFaultKind::WrongTypes, &kStatus, false},
    {"silent", SandboxFaultKind::Silent, nullptr, false},
}};

// Takes the whole text as a decimal number or nothing. Empty text, a leading blank or plus sign,
// and a value too big for int all make from_chars fail.
std::optional<int> ParseNumber(std::string_view text, int lowest, int highest) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The test on end rejects trailing characters: "503x" parses as 503 but stops before the "x".
    if (error != std::errc() || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        return std::nullopt;
    }
    return value;
}

std::optional<SandboxFault> ParseFault(std::string_view text) {
    const size_t colon = text.find(':');
    // Without a colon the length is npos, and substr then gives the whole text.
    const std::string_view word = text.substr(0, colon);
    for (const KindName& kind : kKinds) {
        if (kind.word != word) {
            continue;
        }
        // A field that the rule does not set keeps the value SandboxFault starts with.
        SandboxFault fault;
        fault.kind = kind.kind;
        // A missing number differs from an empty one: "stall" is accepted here, while "stall:"
        // goes on to ParseNumber and fails.
        if (colon == std::string_view::npos) {
            return kind.numberRequired ? std::nullopt : std::optional(fault);
        }
        if (kind.number == nullptr) {
            return std::nullopt;
        }
        const std::optional<int> value =
            ParseNumber(text.substr(colon + 1), kind.number->lowest, kind.number->highest);
        if (!value) {
            return std::nullopt;
        }
        // "latency:250" writes 250 to ms, "deep:50" writes 50 to count.
        fault.*(kind.number->field) = *value;
        return fault;
    }
    return std::nullopt;
}

}  // namespace

std::optional<SandboxFaultRule> ParseFaultRule(std::string_view text) {
    SandboxFaultRule rule;
    constexpr std::string_view kName = "name:";
    constexpr std::string_view kPath = "path:";
    if (text.starts_with(kName)) {
        rule.match = SandboxFaultMatch::CharacterName;
        text.remove_prefix(kName.size());
    } else if (text.starts_with(kPath)) {
        rule.match = SandboxFaultMatch::PathPart;
        text.remove_prefix(kPath.size());
    } else {
        return std::nullopt;
    }
    // The kind never holds "=", so the last one ends the name or path part.
    const size_t equals = text.rfind('=');
    // An empty name or path part is refused; an empty part would be contained in every path.
    if (equals == std::string_view::npos || equals == 0) {
        return std::nullopt;
    }
    // For "path:a=b=status:503" the text kept is "a=b" and the kind parsed is "status:503". With
    // nothing after the "=" the word is empty and matches no kind.
    const std::optional<SandboxFault> fault = ParseFault(text.substr(equals + 1));
    if (!fault) {
        return std::nullopt;
    }
    rule.text = std::string(text.substr(0, equals));
    rule.fault = *fault;
    return rule;
}

// Written by hand apart from kKinds, so a new kind or changed number form needs an edit here too.
// The parser does not apply the defaults named in the text; it only leaves the field unset.
const char* FaultRuleHelp() {
    return "Fault rules (--fault, repeatable; the first rule that matches a request applies):\n"
           "  name:<name>=<kind>        requests for a character or guild of that exact name\n"
           "  path:<part>=<kind>        requests whose decoded path contains <part>\n"
           "Kinds:\n"
           "  status:<code>     the usual body with HTTP status <code>\n"
           "  nok[:<code>]      {\"status\":\"nok\",...} (default status 404)\n"
           "  inactive[:<code>] {\"detail\":\"Account Inactive\",...} (default status 403)\n"
           "  malformed[:<code>] the first half of the usual body, as a complete answer\n"
           "  html[:<code>]     the character error page instead of the usual body\n"
           "  empty[:<code>]    an empty body\n"
           "  oversized[:<code>] the usual body padded beyond --oversize-bytes\n"
           "  stall[:<ms>]      half the body, then silence for <ms> (default --stall-ms), "
           "then close\n"
           "  drop[:<code>]     half the body, then close the connection\n"
           "  latency:<ms>      the usual answer after <ms> milliseconds\n"
           "  trickle[:<ms>]    the usual body with its full length, one byte every <ms>\n"
           "                    (default 1000)\n"
           "  deep[:<depth>]    a JSON answer (status 200) of arrays nested <depth> levels deep\n"
           "                    (default 2000)\n"
           "  endless[:<code>]  the usual body, then padding lines without end (chunked, no\n"
           "                    length) until the client closes\n"
           "  longfield[:<chars>] profile pages only: the race, specialisation, class and\n"
           "                    last-update texts each <chars> letters \"가\" longer\n"
           "                    (default 1000000)\n"
           "  notobject[:<code>] a JSON array holding the usual JSON answer; any other answer\n"
           "                    becomes the empty array\n"
           "  wrongtypes[:<code>] the usual JSON answer with every member of another type\n"
           "                    (numbers as text, text as numbers, objects as arrays, arrays\n"
           "                    as objects, booleans as text); other answers stay as they are\n"
           "  silent            take the request and answer nothing until the sandbox stops\n"
           "Without a code the body kinds other than nok, inactive and deep keep the route's\n"
           "status.\n";
}
