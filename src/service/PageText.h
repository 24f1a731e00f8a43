#pragma once

#include "service/HttpClient.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Web pages that are not web API answers (profile pages, the release notice) are read as
// text line by line: every carriage return dropped, each line decoded from UTF-8 on its own
// and followed by "\r\n".

// Page lines are taken at most this many bytes at a time (a line buffer of 40960 two-byte
// characters less the terminator); a longer line becomes several.
inline constexpr qsizetype kLongestPageLine = 81918;

// Builds the page text out of body bytes as they arrive. Bytes wait until their line is
// complete, so a character split between two reads is decoded whole.
class PageTextBuilder {
public:
    void Add(const char* bytes, qsizetype count);
    QString Finish();

private:
    void EndLine(qsizetype from, qsizetype length);

    QByteArray line_;
    QString text_;
};

// Reads the whole body of the response as page text. Nothing when the body broke off or ran
// beyond longest bytes.
std::optional<QString> ReadPageText(HttpResponse& response, int64_t longest);
