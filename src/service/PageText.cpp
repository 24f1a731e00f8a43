/*
 * Turns a response body into page text. ReadPageText pulls blocks from the response and passes
 * them to PageTextBuilder, whose Add cuts them into lines, keeps the unfinished tail in line_ and
 * appends decoded lines to text_; Finish must come last, as it adds that tail.
 */
#include "service/PageText.h"

#include <QByteArrayView>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int64_t kReadSize = 16384;

// Bytes in a UTF-8 character that starts with lead; 1 for bytes that start none.
int Utf8Length(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return 2;
    }
    if (lead >= 0xE0 && lead <= 0xEF) {
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        return 4;
    }
    return 1;
}

// Length of the piece cut off the front of an over-long line. A character that the cut would
// split moves whole into the next piece; decoded in halves it would be lost.
qsizetype PieceLength(const char* line) {
    // The caller must have kLongestPageLine bytes at line. The search goes back to the last byte
    // that is no continuation byte: a three-byte lead at index 81916 is found at back 2, and as 3
    // > 2 the piece ends at 81916, before that character.
    for (qsizetype back = 1; back <= 3; ++back) {
        const auto byte = static_cast<unsigned char>(line[kLongestPageLine - back]);
        if ((byte & 0xC0) != 0x80) {
            return Utf8Length(byte) > back ? kLongestPageLine - back : kLongestPageLine;
        }
    }
    return kLongestPageLine;
}

}  // namespace

void PageTextBuilder::Add(const char* bytes, qsizetype count) {
    const char* const end = bytes + count;
    while (bytes < end) {
        const auto* feed = static_cast<const char*>(std::memchr(bytes, '\n', end - bytes));
        // The feed stays part of its line: "ab\r\n" adds "ab\n" and then EndLine's "\r\n".
        const char* const stop = feed != nullptr ? feed + 1 : end;
        const qsizetype kept = line_.size();
        // Grown for the worst case of no carriage return, then truncated to what remove_copy kept.
        line_.resize(kept + (stop - bytes));
        char* const last = std::remove_copy(bytes, stop, line_.data() + kept, '\r');
        line_.truncate(last - line_.constData());
        bytes = stop;

        qsizetype done = 0;
        // A rest of exactly 81918 bytes stays whole if it ends in a feed and is cut at once if
        // not, so the tail left in line_ is shorter than kLongestPageLine.
        while (line_.size() - done > kLongestPageLine ||
               (line_.size() - done == kLongestPageLine && feed == nullptr)) {
            const qsizetype length = PieceLength(line_.constData() + done);
            EndLine(done, length);
            done += length;
        }
        if (feed != nullptr) {
            EndLine(done, line_.size() - done);
            done = line_.size();
        }
        line_.remove(0, done);
    }
}

QString PageTextBuilder::Finish() {
    if (!line_.isEmpty()) {
        EndLine(0, line_.size());
        line_.clear();
    }
    return text_;
}

void PageTextBuilder::EndLine(qsizetype from, qsizetype length) {
    text_ += QString::fromUtf8(QByteArrayView(line_.constData() + from, length));
    text_ += u"\r\n";
}

std::optional<QString> ReadPageText(HttpResponse& response, int64_t longest) {
    std::vector<char> buffer(static_cast<size_t>(kReadSize));
    PageTextBuilder builder;
    int64_t total = 0;
    for (;;) {
        const int64_t count = response.Read(buffer.data(), kReadSize);
        if (count < 0) {
            return std::nullopt;
        }
        if (count == 0) {
            return builder.Finish();
        }
        total += count;
        // The limit counts raw bytes, dropped carriage returns included; a body of exactly longest
        // bytes still passes.
        if (total > longest) {
            return std::nullopt;
        }
        builder.Add(buffer.data(), count);
    }
}
