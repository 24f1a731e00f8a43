#pragma once

#include "model/CharacterRow.h"
#include "service/HttpClient.h"
#include "settings/Settings.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// Every web API read: key check, one GET, the answer read into a fixed buffer in paced
// chunks, then the status and the answer's own verdict judged.
namespace ServiceRequest {

// The answer buffer keeps a terminating zero, so an answer holds at most kAnswerBufferSize - 1
// bytes.
inline constexpr int64_t kAnswerBufferSize = 819200;
inline constexpr int64_t kChunkSize = 102400;
inline constexpr std::chrono::milliseconds kReadPause{50};

// What the windows add to the completion text while and after they read an answer.
inline constexpr const char* kParsingSuffix = ", 분석중";
inline constexpr const char* kParsedFormat = ", 분석완료 : %dms";

// An answer that cannot be read as what was asked for.
inline constexpr const char* kNotJsonText = "json 분석 실패";

}  // namespace ServiceRequest

// The pause before every read and the clock that times a request. Tests replace both, so they
// can count pauses and fix elapsed times without sleeping.
struct RequestPacing {
    std::function<void(std::chrono::milliseconds)> pause;
    std::function<std::chrono::milliseconds()> now;  // monotonic
};

// Sleeps for real and reads the steady clock.
const RequestPacing& SystemPacing();

// Where the settings dialog and the detail window show a request's texts. They are called on
// the requesting thread; the window marshals them to its own.
struct RequestWindowTexts {
    std::function<void(const QString&)> showLabel;       // progress and verdicts
    std::function<void(const QString&)> showMessageBox;  // the transfer itself failed
    std::function<void(const QString&)> setMarker;       // "! KEY" and the like; may be empty
};

// The answer's status and the words for its range.
QString StatusText(uint32_t status);

// Addresses with realm, name, locale and key percent-encoded.
QString RealmStatusAddress(const QString& apiBase, const QString& locale, const QString& apiKey);
QString DetailProfileAddress(const QString& locale, const QString& realm, const QString& name,
                             const QString& apiKey);
// The field groups follow CHECK_KEYSTONE and ONLY_1_REALM of the given settings.
QString ListRowProfileAddress(const CharacterRow& row, const Settings& settings);

// The settings dialog's realm list of one locale. An unknown locale code fails with a
// message box saying that no address could be had.
bool RequestRealmStatus(HttpClient& client, const SettingsStore& settings, const QString& locale,
                        const RequestWindowTexts& texts, std::string& answer,
                        const RequestPacing& pacing = SystemPacing());

// The detail window's profile document with every field group. Setting cancel (when given, as
// the window closes) abandons the request without a word.
bool RequestDetailProfile(HttpClient& client, const SettingsStore& settings, const QString& locale,
                          const QString& realm, const QString& name,
                          const RequestWindowTexts& texts, std::string& answer,
                          const RequestPacing& pacing = SystemPacing(),
                          const CancelFlag* cancel = nullptr);

// A window's request for another resource, one the service may refuse in words of its own
// (a guild that does not exist: status 404, "nok" and a reason). The answer is read whatever
// its status: a "nok" is told by its reason (by the usual NOT OK text when it gives none), any
// other answer whose status is not 200 by that status. readingFormat is the progress text,
// "%d" the bytes read so far. Setting cancel (when given) abandons the request without a word.
bool RequestWindowResource(HttpClient& client, const SettingsStore& settings,
                           const std::function<QString(const Settings&)>& address,
                           const char* readingFormat, const RequestWindowTexts& texts,
                           std::string& answer, const RequestPacing& pacing = SystemPacing(),
                           const CancelFlag* cancel = nullptr);

// The profile document of one list row. Honours the stop flag (a transfer under way is
// abandoned), writes its verdict into the row's artifactLevel and, given a progress sink,
// tells it each progress text. The answer is judged whatever the HTTP status.
bool RequestListRowProfile(HttpClient& client, const SettingsStore& settings,
                           const std::atomic<int32_t>& stop, CharacterRow& row,
                           const std::function<void(const QString&)>& progress, std::string& answer,
                           const RequestPacing& pacing = SystemPacing());
