#pragma once

#include "service/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

// An HttpClient that plays back scripted answers: a status and a list of reads, each a chunk
// of bytes handed out by one Read (cut to the reader's max), or a failure.
class ScriptedHttpClient : public HttpClient {
public:
    struct Step {
        QByteArray bytes;
        bool fails = false;
    };

    struct Answer {
        bool opens = true;  // false: Open gives no response
        uint32_t status = 200;
        std::vector<Step> reads;  // after the last one, Read gives 0
    };

    static Answer Body(const QByteArray& body, uint32_t status = 200) {
        Answer answer;
        answer.status = status;
        if (!body.isEmpty()) {
            answer.reads.push_back({body, false});
        }
        return answer;
    }

    // The answer for every request, or one per request in order (the last one repeats).
    void Script(std::vector<Answer> answers) {
        std::lock_guard lock(mutex_);
        answers_ = std::move(answers);
        next_ = 0;
    }

    // Runs before every Read, with the number of reads done so far (tests set flags here).
    void OnRead(std::function<void(int)> hook) { onRead_ = std::move(hook); }

    QStringList Opened() const {
        std::lock_guard lock(mutex_);
        return opened_;
    }

    // A cancelled request opens nothing and fails its reads, as the real client's does.
    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override {
        Answer answer;
        {
            std::lock_guard lock(mutex_);
            opened_ << address;
            if (answers_.empty()) {
                return nullptr;
            }
            answer = answers_[std::min(next_, answers_.size() - 1)];
            ++next_;
        }
        if (!answer.opens || (cancel != nullptr && *cancel != 0)) {
            return nullptr;
        }
        return std::make_unique<Response>(std::move(answer), onRead_, cancel);
    }

private:
    class Response : public HttpResponse {
    public:
        Response(Answer answer, std::function<void(int)> onRead, const CancelFlag* cancel)
            : answer_(std::move(answer)), onRead_(std::move(onRead)), cancel_(cancel) {}

        uint32_t Status() const override { return answer_.status; }

        int64_t Read(char* buffer, int64_t max) override {
            if (onRead_) {
                onRead_(reads_);
            }
            ++reads_;
            if (cancel_ != nullptr && *cancel_ != 0) {
                return -1;
            }
            while (step_ < answer_.reads.size()) {
                Step& step = answer_.reads[step_];
                if (step.fails) {
                    return -1;
                }
                const int64_t left = step.bytes.size() - offset_;
                if (left == 0) {
                    ++step_;
                    offset_ = 0;
                    continue;
                }
                const int64_t count = std::min(left, max);
                std::memcpy(buffer, step.bytes.constData() + offset_, static_cast<size_t>(count));
                offset_ += count;
                return count;
            }
            return 0;
        }

    private:
        Answer answer_;
        std::function<void(int)> onRead_;
        const CancelFlag* cancel_;
        size_t step_ = 0;
        int64_t offset_ = 0;
        int reads_ = 0;
    };

    mutable std::mutex mutex_;
    std::vector<Answer> answers_;
    size_t next_ = 0;
    QStringList opened_;
    std::function<void(int)> onRead_;
};
