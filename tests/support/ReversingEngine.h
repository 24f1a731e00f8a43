#pragma once

#include <functional>
#include <mutex>
#include <vector>

// An engine whose posts to the user interface are kept until ApplyInReverse applies them in the
// reverse of the order they were posted: the event queue may hand out the posts of workers
// that end together in either order.
template <typename Engine>
class ReversingEngine : public Engine {
public:
    using Engine::Engine;

    void ApplyInReverse() {
        std::vector<std::function<void()>> posted;
        {
            std::lock_guard lock(mutex_);
            posted.swap(posted_);
        }
        for (auto change = posted.rbegin(); change != posted.rend(); ++change) {
            (*change)();
        }
    }

protected:
    void PostToView(std::function<void()> change) override {
        std::lock_guard lock(mutex_);
        posted_.push_back(std::move(change));
    }

private:
    std::mutex mutex_;
    std::vector<std::function<void()>> posted_;
};
