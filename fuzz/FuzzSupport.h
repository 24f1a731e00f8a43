#pragma once

#include "support/ScriptedHttpClient.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

// An input that plays an HTTP answer starts with four bytes that shape the answer; the rest is
// its body.
//   [0]    flags: kNoResponse, kFailsAfterBody; the bits from 0x10 up are the target's own
//   [1..2] the status, little-endian
//   [3]    the reads: 0 hands out the body at once, 1 to 128 that many bytes a read, above 128
//          (n - 128) * 512 bytes a read, so that lines and characters break across reads
inline constexpr size_t kAnswerHeaderSize = 4;
inline constexpr uint8_t kNoResponse = 0x01;
inline constexpr uint8_t kFailsAfterBody = 0x02;

struct ScriptedInput {
    uint8_t flags = 0;
    ScriptedHttpClient::Answer answer;
    QByteArray body;
};

// An input shorter than the header is a body alone, answered with 200 in one read.
ScriptedInput ReadScriptedInput(const uint8_t* data, size_t size);

inline QByteArray Bytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}
