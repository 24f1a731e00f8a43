/*
 * Sends the requests below through one function, Run, steered by a RequestPlan that each public
 * request function fills with an address builder, flags, a status rule and text sinks. Run checks
 * the stop flag and the key, builds the address, opens the response, lets ReadBody fill a fixed
 * buffer and then judges status and body. Texts leave through the plan's sinks on the calling
 * thread, while the body leaves through answer, written on success alone. The plans refer to their
 * callers' arguments, which is enough because Run finishes before the caller returns.
 */
#include "service/ServiceRequest.h"

#include "service/AddressEncoding.h"
#include "service/JsonText.h"
#include "service/ReferenceTables.h"

#include <json/value.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace {

using namespace ServiceRequest;

const char* const kNeedKeyText = "유효한 API KEY가 필요합니다.";
const char* const kNoAddressText = "URL 획득 실패";
const char* const kTransferFailedText = "OpenURL Exception Error!";
const char* const kInactiveText = "Account Inactivate";
const char* const kNotOkText = "서버로 부터 NOT OK 응답을 수신했습니다.";
const char* const kSendingText = "다운로드 요청 전송";
// The reading formats take exactly one int, the byte total so far; kCompletionFormat takes two,
// milliseconds first and bytes second.
const char* const kRealmReadingFormat = "Realm 정보 다운로드중 : %d Bytes";
const char* const kDetailReadingFormat = "캐릭터 정보 다운로드중 : %d Bytes";
const char* const kRowReadingFormat = " >> %d bytes";
const char* const kCompletionFormat = "다운로드 완료 (응답: %dms): %d Bytes";

const char* const kKeyMarker = "! KEY";
const char* const kNotJsonMarker = "! ERR1";
const char* const kInactiveMarker = "! ERR2";
const char* const kNotOkMarker = "! NOK";
const char* const kStopMarker = "Stop";

const char* const kDetailFields = "items,talents,stats,progression,achievements";

using TextSink = std::function<void(const QString&)>;

// WindowPlan sets OnlyOk, RequestWindowResource changes that to AfterVerdict, and list rows keep
// the default, Ignored.
enum class StatusRule {
    Ignored,      // the answer is judged by its body alone
    OnlyOk,       // only a 200 answer is read; any other is told by its status
    AfterVerdict  // read whatever the status: the body's own verdict first, then the status
};

// What sets one caller's request apart from the others'.
struct RequestPlan {
    // Empty when no address can be built for the request.
    std::function<std::optional<QString>(const Settings&)> address;
    const std::atomic<int32_t>* stop = nullptr;  // null: the request runs to its end
    const CancelFlag* cancel = nullptr;          // the window that asked has gone away
    bool timed = false;                          // completion text with the elapsed time
    StatusRule status = StatusRule::Ignored;
    bool progressBeforeRead = false;  // else the new total follows each chunk
    const char* sendingText = nullptr;
    // ReadBody formats with this unconditionally, so a plan that reads a body must set it.
    const char* readingFormat = nullptr;
    TextSink progress;
    TextSink label;
    TextSink marker;
    TextSink messageBox;
};

// Only Failed counts as a transfer failure. TooLong goes on to the judging in Run, where it is
// treated as an answer that did not parse.
enum class BodyEnd { Complete, Stopped, TooLong, Failed };

// A plan may leave sinks empty, and calling an empty std::function would throw, so texts without a
// sink are dropped here.
void Show(const TextSink& sink, const QString& text) {
    if (sink) {
        sink(text);
    }
}

void Show(const TextSink& sink, const char* text) {
    Show(sink, QString::fromUtf8(text));
}

void Verdict(const RequestPlan& plan, const char* labelText, const char* marker) {
    Show(plan.label, labelText);
    Show(plan.marker, marker);
}

// Looks at the stop flag alone. The cancel flag is handed to Open and consulted again only when a
// transfer has failed.
bool StopRequested(const RequestPlan& plan) {
    return plan.stop != nullptr && plan.stop->load() != 0;
}

// Fills the buffer from the start; its last byte stays zero. A full buffer is followed by one
// more read of a single byte, which tells an answer that fits exactly from one that is too
// long, without ever writing past the buffer.
BodyEnd ReadBody(HttpResponse& response, const RequestPlan& plan, const RequestPacing& pacing,
                 std::vector<char>& buffer, int64_t& total) {
    const int64_t capacity = static_cast<int64_t>(buffer.size()) - 1;
    const auto announce = [&] {
        Show(plan.progress, QString::asprintf(plan.readingFormat, static_cast<int>(total)));
    };
    for (;;) {
        // The pause also precedes the last read, the one that returns 0. If reads fill their
        // chunks, 250000 bytes take reads of 102400, 102400, 45200 and 0, so four pauses or at
        // least 200 ms.
        pacing.pause(kReadPause);
        if (StopRequested(plan)) {
            return BodyEnd::Stopped;
        }
        if (plan.progressBeforeRead) {
            announce();
        }
        const int64_t room = capacity - total;
        char probe = 0;
        // Capacity is 819199. After seven full chunks (716800 bytes) room is 102399, so the eighth
        // read is cut to that; once room is 0 the probe takes over.
        const int64_t count = room > 0
                                  ? response.Read(buffer.data() + total, std::min(kChunkSize, room))
                                  : response.Read(&probe, 1);
        if (count < 0) {
            return BodyEnd::Failed;
        }
        if (count == 0) {
            return BodyEnd::Complete;
        }
        // The flag may have been raised while Read was blocking; the chunk just received is then
        // left out of the total.
        if (StopRequested(plan)) {
            return BodyEnd::Stopped;
        }
        // A count of 0 has already returned Complete, so a byte did arrive in the probe and the
        // answer does not fit.
        if (room == 0) {
            return BodyEnd::TooLong;
        }
        total += count;
        if (!plan.progressBeforeRead) {
            announce();
        }
    }
}

bool MemberIs(const Json::Value& root, const char* name, const char* value) {
    // Looking up a name in an array, string or number is an error in JsonCpp, so other kinds of
    // root are turned away first. A missing member reads as null and fails the string test.
    if (!root.isObject()) {
        return false;
    }
    const Json::Value& member = root[name];
    return member.isString() && member.asString() == value;
}

// The service's own words for a "nok", as one line of plain text.
QString Reason(const Json::Value& root) {
    // Run calls this only after MemberIs has shown the root to be an object. A missing or
    // non-string reason gives an empty text, which makes Run use the fixed NOT OK text.
    const Json::Value& reason = root["reason"];
    return reason.isString() ? RowText(QString::fromStdString(reason.asString()).simplified())
                             : QString();
}

// Returns true only once answer has been filled; each failure leaves answer as the caller passed
// it. The order of the checks decides which text is shown when several conditions hold at once.
bool Run(HttpClient& client, const SettingsStore& store, const RequestPlan& plan,
         const RequestPacing& pacing, std::string& answer) {
    // Comes before the key check, so a stopped row is marked as stopped even when the key is empty
    // too.
    if (StopRequested(plan)) {
        Show(plan.marker, kStopMarker);
        return false;
    }
    // One snapshot, so the key that passed the check is the key that is sent.
    const Settings settings = store.Snapshot();
    if (settings.apiKey.isEmpty()) {
        Verdict(plan, kNeedKeyText, kKeyMarker);
        return false;
    }
    // Taken before the connection is opened, so the time in the completion text covers connecting
    // and the read pauses as well.
    const std::chrono::milliseconds start = pacing.now();
    const std::optional<QString> address = plan.address(settings);
    if (!address) {
        Show(plan.messageBox, kNoAddressText);
        return false;
    }
    if (plan.sendingText != nullptr) {
        Show(plan.progress, plan.sendingText);
    }
    // A request given up because of the stop flag ends as stopped; any other failed
    // transfer, the connection included, ends as the platform's transfer failure.
    const auto transferFailed = [&plan] {
        if (StopRequested(plan)) {
            Show(plan.marker, kStopMarker);
        } else if (plan.cancel == nullptr || plan.cancel->load() == 0) {
            // Reached only while the cancel flag is absent or still 0; a cancelled request returns
            // false without any text.
            Show(plan.messageBox, kTransferFailedText);
        }
        return false;
    };
    // Open accepts a single flag: the stop flag if the plan has one, otherwise the cancel flag,
    // which may be null.
    std::unique_ptr<HttpResponse> response =
        client.Open(*address, plan.stop != nullptr ? plan.stop : plan.cancel);
    if (!response) {
        return transferFailed();
    }
    const uint32_t status = response->Status();
    std::vector<char> buffer(static_cast<size_t>(kAnswerBufferSize), '\0');
    int64_t total = 0;
    BodyEnd end = BodyEnd::Complete;
    // Under OnlyOk a status such as 404 skips the body, so neither byte counts nor a completion
    // text appear before the status text.
    if (plan.status != StatusRule::OnlyOk || status == 200) {
        end = ReadBody(*response, plan, pacing, buffer, total);
        if (end == BodyEnd::Failed) {
            return transferFailed();
        }
        // Shown before the answer is judged, and for one that is too long as well. Window plans
        // send progress and label to the same sink, so a verdict replaces this text.
        if (plan.timed) {
            const auto elapsed = pacing.now() - start;
            Show(plan.progress,
                 QString::asprintf(kCompletionFormat, static_cast<int>(elapsed.count()),
                                   static_cast<int>(total)));
        }
    }
    // The judging below needs only the buffer and the copied status, so the response is not held
    // while the answer is parsed.
    response.reset();

    if (plan.status == StatusRule::OnlyOk && status != 200) {
        Show(plan.label, StatusText(status));
        return false;
    }
    // Checked again even after a complete body, so a stop raised after the last read still
    // discards the answer.
    if (plan.stop != nullptr && (end == BodyEnd::Stopped || StopRequested(plan))) {
        Show(plan.marker, kStopMarker);
        return false;
    }
    // The answer ends at the first zero byte, as a C string in the buffer would.
    const auto textEnd = std::find(buffer.begin(), buffer.begin() + total, '\0');
    const std::string_view text(buffer.data(), static_cast<size_t>(textEnd - buffer.begin()));
    Json::Value root;
    // A cut-off answer is never parsed. It passes both verdict checks below and ends with a status
    // text or as not JSON.
    const bool parsed = end != BodyEnd::TooLong && ParseJson(text, root);
    // "detail" is looked at first: an inactive account may also carry "nok".
    if (parsed && MemberIs(root, "detail", "Account Inactive")) {
        Verdict(plan, kInactiveText, kInactiveMarker);
        return false;
    }
    if (parsed && MemberIs(root, "status", "nok")) {
        // Only the AfterVerdict rule shows the service's own reason; the other rules fall back to
        // the fixed text.
        const QString reason = plan.status == StatusRule::AfterVerdict ? Reason(root) : QString();
        if (reason.isEmpty()) {
            Verdict(plan, kNotOkText, kNotOkMarker);
        } else {
            Show(plan.label, reason);
            Show(plan.marker, kNotOkMarker);
        }
        return false;
    }
    // Has to precede the parse check: a 502 carrying an HTML page is then reported by its status,
    // not as unreadable JSON.
    if (plan.status == StatusRule::AfterVerdict && status != 200) {
        Show(plan.label, StatusText(status));
        return false;
    }
    if (!parsed) {
        Verdict(plan, kNotJsonText, kNotJsonMarker);
        return false;
    }
    // Copies the text, because the view points into the local buffer, which is gone after the
    // return.
    answer.assign(text);
    return true;
}

// Shared settings of the window requests. Progress and verdicts both go to the label; the address
// and any cancel flag are left to the caller, and no stop flag is set.
RequestPlan WindowPlan(const RequestWindowTexts& texts, const char* readingFormat) {
    RequestPlan plan;
    plan.timed = true;
    plan.status = StatusRule::OnlyOk;
    plan.progressBeforeRead = true;
    plan.readingFormat = readingFormat;
    plan.progress = texts.showLabel;
    plan.label = texts.showLabel;
    plan.marker = texts.setMarker;
    plan.messageBox = texts.showMessageBox;
    return plan;
}

// Has no leading slash, since callers append it directly to an API base.
QString CharacterPath(const QString& realm, const QString& name) {
    return QStringLiteral("wow/character/") + PathSegment(realm) + u'/' + PathSegment(name);
}

// Begins with "&", so it can only follow a query that already has a parameter. RealmStatusAddress
// opens its query with the locale and therefore builds its own.
QString LocaleAndKey(const QString& locale, const QString& apiKey) {
    return QStringLiteral("&locale=") + PercentEncoded(locale) + QStringLiteral("&apikey=") +
           PercentEncoded(apiKey);
}

// The region lookup counts an unknown code as kr and so cannot tell it from a Korean locale; this
// check can. The match is case-sensitive: "en_us" is unknown.
bool IsKnownLocale(const QString& locale) {
    return std::any_of(ReferenceTables::kLocales.begin(), ReferenceTables::kLocales.end(),
                       [&locale](const ReferenceTables::Locale& entry) {
                           return locale == QLatin1StringView(entry.code);
                       });
}

}  // namespace

// The static object outlives every call, so a reference to it can serve as a default argument.
// Only differences between two now values mean anything, as the steady clock has no calendar
// origin.
const RequestPacing& SystemPacing() {
    static const RequestPacing pacing{
        [](std::chrono::milliseconds duration) { std::this_thread::sleep_for(duration); },
        [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now().time_since_epoch());
        },
    };
    return pacing;
}

// 404 gives "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다.". Outside 201 to 599, with 200 among those, only
// the number and the comma remain.
QString StatusText(uint32_t status) {
    QString text = QString::asprintf("응답 : %d, ", static_cast<int>(status));
    if (status >= 201 && status <= 299) {
        text += QStringLiteral("성공");
    } else if (status >= 300 && status <= 399) {
        text += QStringLiteral("정보");
    } else if (status >= 400 && status <= 499) {
        text += QStringLiteral("요청 오류");
        if (status == 400) {
            text += QStringLiteral(", 인식할 수 없는 요청.");
        } else if (status == 404) {
            text += QStringLiteral(", 요청한 URL을 찾을 수 없습니다.");
        } else if (status == 405) {
            text += QStringLiteral(", 서버는 요청 된 메서드를 지원 하지 않습니다.");
        }
    } else if (status >= 500 && status <= 599) {
        text += QStringLiteral("서버 오류");
        if (status == 500) {
            text += QStringLiteral(", 알 수 없는 서버 오류.");
        } else if (status == 503) {
            text += QStringLiteral(", 서버 용량에 도달.");
        }
    }
    return text;
}

QString RealmStatusAddress(const QString& apiBase, const QString& locale, const QString& apiKey) {
    return apiBase + QStringLiteral("wow/realm/status?locale=") + PercentEncoded(locale) +
           QStringLiteral("&apikey=") + PercentEncoded(apiKey);
}

QString DetailProfileAddress(const QString& locale, const QString& realm, const QString& name,
                             const QString& apiKey) {
    return ReferenceTables::ApiBaseForLocale(locale) + CharacterPath(realm, name) +
           QStringLiteral("?fields=") + QLatin1StringView(kDetailFields) +
           LocaleAndKey(locale, apiKey);
}

// The optional groups extend one comma-separated fields value, so they are added before
// LocaleAndKey starts the next parameter. With both settings nonzero the query begins
// "?fields=items,achievements,talents,progression".
QString ListRowProfileAddress(const CharacterRow& row, const Settings& settings) {
    QString address = ReferenceTables::ApiBaseForLocale(row.locale) +
                      CharacterPath(row.realmName, row.characterName) +
                      QStringLiteral("?fields=items");
    if (settings.checkKeystone != 0) {
        address += QStringLiteral(",achievements");
    }
    if (settings.only1Realm != 0) {
        address += QStringLiteral(",talents,progression");
    }
    return address + LocaleAndKey(row.locale, settings.apiKey);
}

bool RequestRealmStatus(HttpClient& client, const SettingsStore& settings, const QString& locale,
                        const RequestWindowTexts& texts, std::string& answer,
                        const RequestPacing& pacing) {
    RequestPlan plan = WindowPlan(texts, kRealmReadingFormat);
    plan.address = [&locale](const Settings& current) -> std::optional<QString> {
        // An empty result makes Run show the no-address message box and send nothing. Run checks
        // the key first, so an empty key is reported even when the locale is unknown as well.
        if (!IsKnownLocale(locale)) {
            return std::nullopt;
        }
        return RealmStatusAddress(ReferenceTables::ApiBaseForLocale(locale), locale,
                                  current.apiKey);
    };
    return Run(client, settings, plan, pacing, answer);
}

bool RequestDetailProfile(HttpClient& client, const SettingsStore& settings, const QString& locale,
                          const QString& realm, const QString& name,
                          const RequestWindowTexts& texts, std::string& answer,
                          const RequestPacing& pacing, const CancelFlag* cancel) {
    RequestPlan plan = WindowPlan(texts, kDetailReadingFormat);
    plan.cancel = cancel;
    // This builder always yields an address, so the only message box this request can raise is the
    // one for a failed transfer.
    plan.address = [&](const Settings& current) -> std::optional<QString> {
        return DetailProfileAddress(locale, realm, name, current.apiKey);
    };
    return Run(client, settings, plan, pacing, answer);
}

bool RequestWindowResource(HttpClient& client, const SettingsStore& settings,
                           const std::function<QString(const Settings&)>& address,
                           const char* readingFormat, const RequestWindowTexts& texts,
                           std::string& answer, const RequestPacing& pacing,
                           const CancelFlag* cancel) {
    RequestPlan plan = WindowPlan(texts, readingFormat);
    // Replaces the OnlyOk set by WindowPlan; otherwise the body of a 404, with the reason in it,
    // would never be read.
    plan.status = StatusRule::AfterVerdict;
    plan.cancel = cancel;
    plan.address = [&address](const Settings& current) -> std::optional<QString> {
        return address(current);
    };
    return Run(client, settings, plan, pacing, answer);
}

// Label and message box stay empty, so verdicts reach the row only as markers. A transfer that
// fails without a stop returns false and leaves artifactLevel unchanged.
bool RequestListRowProfile(HttpClient& client, const SettingsStore& settings,
                           const std::atomic<int32_t>& stop, CharacterRow& row,
                           const std::function<void(const QString&)>& progress, std::string& answer,
                           const RequestPacing& pacing) {
    RequestPlan plan;
    plan.address = [&row](const Settings& current) -> std::optional<QString> {
        return ListRowProfileAddress(row, current);
    };
    plan.stop = &stop;
    plan.sendingText = kSendingText;
    plan.readingFormat = kRowReadingFormat;
    plan.progress = progress;
    // Runs on the requesting thread and writes straight into the caller's row, which must stay in
    // place until Run returns.
    plan.marker = [&row](const QString& text) { row.artifactLevel = text; };
    return Run(client, settings, plan, pacing, answer);
}
