#pragma once

#include "service/CurlHttpClient.h"
#include "service/HttpClient.h"
#include "service/ServiceRequest.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>

// The character picture's bytes, fetched on the detail window's worker for the window to
// decode. No message is ever shown for it: whatever goes wrong, the picture stays blank.
namespace PictureDownload {

inline constexpr int64_t kChunkSize = 1024;
// Short reads in a row that are waited out; the next one ends the download.
inline constexpr int kMostShortReads = 5;
inline constexpr std::chrono::milliseconds kShortReadPause{50};
// A picture is tens of KB; a body longer than this is not one, and holding it would only
// grow the worker's memory.
inline constexpr int64_t kLongestPicture = 4 * 1024 * 1024;

// The picture is a nicety and must not keep a closing window waiting for long: a server that
// never answers (no connection, or silence after it) is given up within 5 s, and any download
// ends within 15 s plus the pauses of its last reads (5 x 50 ms).
inline constexpr CurlHttpClient::Timeouts kTimeouts{.connect = std::chrono::seconds(5),
                                                    .stall = std::chrono::seconds(5),
                                                    .transfer = std::chrono::seconds(15)};
// The picture servers have always been asked in HTTP/1.0.
inline constexpr CurlHttpClient::Protocol kProtocol = CurlHttpClient::Protocol::Http10;

// GETs the address and reads its body in reads of up to kChunkSize bytes, whatever the HTTP
// status: an error page comes back as bytes the decoder refuses. Empty when nothing arrived,
// the request was cancelled, the transfer failed part way (a picture cut short would be shown
// half grey) or the body runs beyond kLongestPicture.
QByteArray Download(HttpClient& client, const QString& address, const CancelFlag* cancel,
                    const RequestPacing& pacing = SystemPacing());

}  // namespace PictureDownload
