#include "FuzzSupport.h"

#include <QCoreApplication>

#include <cerrno>
#include <cstdlib>
#include <ctime>

ScriptedInput ReadScriptedInput(const uint8_t* data, size_t size) {
    ScriptedInput input;
    if (size >= kAnswerHeaderSize) {
        input.flags = data[0];
        input.answer.status = static_cast<uint32_t>(data[1] | (data[2] << 8));
        const uint8_t reads = data[3];
        input.body = Bytes(data + kAnswerHeaderSize, size - kAnswerHeaderSize);
        const qsizetype piece = reads <= 128 ? reads : (reads - 128) * 512;
        for (qsizetype at = 0; at<input.body.size(); at += piece> 0 ? piece : input.body.size()) {
            input.answer.reads.push_back({input.body.mid(at, piece > 0 ? piece : -1), false});
        }
    } else {
        input.body = Bytes(data, size);
        input.answer = ScriptedHttpClient::Body(input.body);
    }
    input.answer.opens = (input.flags & kNoResponse) == 0;
    if ((input.flags & kFailsAfterBody) != 0) {
        input.answer.reads.push_back({QByteArray(), true});
    }
    return input;
}

// The readers pause 10 ms after a page or a profile to spread the load of many workers. A fuzzer
// reads one input at a time, so a pause under a second returns at once; libFuzzer's own
// one-second waits still sleep.
extern "C" int nanosleep(const struct timespec* duration, struct timespec* remaining) {
    if (duration != nullptr && duration->tv_sec == 0) {
        return 0;
    }
    const int error = clock_nanosleep(CLOCK_MONOTONIC, 0, duration, remaining);
    if (error != 0) {
        errno = error;
        return -1;
    }
    return 0;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Local times read as the tests read them, whatever the machine's zone.
    setenv("TZ", "Asia/Seoul", 1);
    tzset();
    // The readers run inside an application object, as in the core tests; the code page
    // converter itself needs none.
    static QCoreApplication application(*argc, *argv);
    return 0;
}
