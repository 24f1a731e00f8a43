#include "Floors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <queue>

namespace Floors {

namespace {

constexpr double kStagger = 10;
constexpr double kPageReadPause = 10;
constexpr double kFillPause = 10;
constexpr double kReadPause = 50;
constexpr int64_t kChunk = 102400;
constexpr double kPoll = 1000;
constexpr double kDispatchPause = 20;
constexpr double kSlotPause = 10;
constexpr double kWaitPoll = 10;
constexpr int kSlots = 10;
constexpr double kPictureShortReads = 5;
constexpr double kNever = std::numeric_limits<double>::infinity();

// The connections of a process that opens them as it goes: a request takes one that sits idle,
// or opens one and waits for its handshakes first. The connection is busy for the request's
// latency (its body arrives with the answer; the paced reads take it from the client's
// buffer). Requests come in the order of their times.
class Connections {
public:
    explicit Connections(double handshake) : handshake_(handshake) {}

    // The request's answer: its time, the wait for a connection and the latency.
    double Answer(double at, double latency) {
        auto idle =
            std::find_if(freeAt_.begin(), freeAt_.end(), [at](double free) { return free <= at; });
        double wait = 0;
        if (idle == freeAt_.end()) {
            idle = freeAt_.insert(freeAt_.end(), 0);
            wait = handshake_;
        }
        *idle = at + wait + latency;
        return *idle;
    }

private:
    const double handshake_;
    std::vector<double> freeAt_;
};

// A request still to come, at its time, of a search realm or a refresh row.
struct Step {
    double at = 0;
    size_t index = 0;
    bool document = false;
    bool operator>(const Step& other) const { return at > other.at; }
};
using Steps = std::priority_queue<Step, std::vector<Step>, std::greater<>>;

double DocumentDone(double answered, int64_t bytes) {
    return answered + ApiReads(bytes) + kFillPause;
}

}  // namespace

double ApiReads(int64_t bytes) {
    return kReadPause * static_cast<double>(bytes / kChunk + 1 + (bytes % kChunk != 0 ? 1 : 0));
}

double SearchLastResult(const std::vector<Realm>& realms, double latency, double handshake) {
    Connections connections(handshake);
    Steps steps;
    for (size_t i = 0; i < realms.size(); ++i) {
        steps.push({kStagger * static_cast<double>(i), i, false});
    }
    double last = 0;
    while (!steps.empty()) {
        const Step step = steps.top();
        steps.pop();
        const Realm& realm = realms[step.index];
        const double answered = connections.Answer(step.at, latency);
        if (step.document) {
            last = std::max(last, DocumentDone(answered, realm.documentBytes));
        } else if (realm.found) {
            steps.push({answered + kPageReadPause, step.index, true});
        } else {
            last = std::max(last, answered);
        }
    }
    return last;
}

double SearchControls(double lastResult, int realms) {
    const double firstLook = kStagger * realms;
    double look = firstLook;
    while (look < lastResult) {
        look += kPoll;
    }
    return look;
}

Refresh RefreshTimes(const std::vector<Row>& rows, double latency, double perRequest,
                     double handshake) {
    const double requestTime = latency + perRequest;
    Connections connections(handshake);
    // A slot is free again once its row's document is read and filled in.
    std::array<double, kSlots> freeAt{};
    std::array<size_t, kSlots> rowOf{};
    Steps documents;
    const auto settle = [&](double until) {
        while (!documents.empty() && documents.top().at <= until) {
            const Step step = documents.top();
            documents.pop();
            freeAt[step.index] = DocumentDone(connections.Answer(step.at, requestTime),
                                              rows[rowOf[step.index]].documentBytes);
        }
    };
    double now = 0;
    size_t next = 0;
    size_t slot = 0;
    while (next < rows.size()) {
        settle(now);
        if (freeAt[slot] <= now) {
            const Row& row = rows[next];
            rowOf[slot] = next;
            freeAt[slot] = kNever;
            if (!row.korean) {
                documents.push({now, slot, true});
            } else if (const double page = connections.Answer(now, requestTime); !row.found) {
                freeAt[slot] = page;
            } else {
                documents.push({page + kPageReadPause, slot, true});
            }
            now += kDispatchPause;
            if (++next == rows.size()) {
                break;
            }
        }
        now += kSlotPause;
        slot = (slot + 1) % kSlots;
    }
    settle(kNever);
    Refresh times;
    times.lastResult = *std::max_element(freeAt.begin(), freeAt.end());
    times.controls = now + std::ceil(std::max(0.0, times.lastResult - now) / kWaitPoll) * kWaitPoll;
    return times;
}

double DetailReport(int64_t documentBytes, double latency) {
    return latency + ApiReads(documentBytes);
}

double DetailPicture(int64_t documentBytes, double latency) {
    return DetailReport(documentBytes, latency) + latency + kPictureShortReads * kReadPause;
}

}  // namespace Floors
