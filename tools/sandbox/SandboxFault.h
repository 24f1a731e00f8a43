#pragma once

#include <optional>
#include <string>
#include <string_view>

// What the sandbox does to an answer instead of sending it as it is.
enum class SandboxFaultKind {
    Status,           // the usual body with another HTTP status
    Nok,              // {"status":"nok",...}, 404 unless told otherwise
    AccountInactive,  // {"detail":"Account Inactive",...}, 403 unless told otherwise
    MalformedJson,    // the first half of the usual body, sent complete with a matching length
    HtmlPage,         // the character error page in place of the usual body
    EmptyBody,        // no body at all
    Oversized,        // the usual body grown beyond the size of the program's answer buffer
    Stall,            // half the body, then silence for a while, then the connection closes
    Drop,             // half the body, then the connection closes at once
    Latency,          // the usual answer, after a delay
    Trickle,          // the usual body one byte at a time, its whole length announced first
    Deep,             // a JSON answer of arrays nested deeper than a JSON reader's stack limit
    Endless,          // the usual body, then padding without end and without a length
    LongField,        // a profile page whose race, specialisation, class and update texts run on
    NotObject,        // a JSON array holding the usual document, or nothing where there is none
    WrongTypes,       // the usual document with every member of another type; other bodies kept
    Silent,           // the request is taken and never answered until the sandbox stops
};

// What a fault of these kinds uses when its rule gives no number.
constexpr int kTrickleMs = 1000;
constexpr int kDeepLevels = 2000;
constexpr int kLongFieldChars = 1000000;

struct SandboxFault {
    SandboxFaultKind kind = SandboxFaultKind::Status;
    // HTTP status to send; 0 keeps the route's own (404 for Nok, 403 for AccountInactive, 200
    // for Deep).
    int status = 0;
    // Stall: how long the connection stays silent (0: the sandbox's stall option).
    // Latency: the delay before answering. Trickle: the time between two bytes (0: kTrickleMs).
    int ms = 0;
    // Deep: levels of nesting (0: kDeepLevels). LongField: letters added to each of the page's
    // texts (0: kLongFieldChars).
    int count = 0;
};

enum class SandboxFaultMatch {
    CharacterName,  // the decoded character or guild name of a page, profile or guild request
                    // equals the text
    PathPart,       // the decoded request path contains the text
};

struct SandboxFaultRule {
    SandboxFaultMatch match = SandboxFaultMatch::PathPart;
    std::string text;
    SandboxFault fault;
};

// Reads a rule in the command-line form "name:<name>=<kind>" or "path:<part>=<kind>",
// where kind is one of status:<code>, nok, inactive, malformed, html, empty, oversized, stall,
// drop, latency:<ms>, trickle, deep, endless, longfield, notobject, wrongtypes, silent; the body
// kinds take an optional ":<code>" for their HTTP status, stall and trickle an optional ":<ms>",
// deep an optional ":<depth>" and longfield an optional ":<chars>"; silent takes nothing. Empty
// when the text is not such a rule.
std::optional<SandboxFaultRule> ParseFaultRule(std::string_view text);

// The rule syntax above, for --help.
const char* FaultRuleHelp();
