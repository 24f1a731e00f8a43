/*
 * Keeps a count of taken places per server under one mutex; Enter waits on a condition variable
 * that Leave and Close notify.
 */
#include "service/ServerGate.h"

ServerGate::ServerGate(int perServer, std::chrono::milliseconds cancelPoll)
    : perServer_(perServer), cancelPoll_(cancelPoll) {}

bool ServerGate::Enter(const std::string& server, const CancelFlag* cancel) {
    std::unique_lock lock(mutex_);
    ++waiting_;
    while (!closed_ && (cancel == nullptr || cancel->load() == 0)) {
        int& taken = taken_[server];
        if (taken < perServer_) {
            ++taken;
            --waiting_;
            return true;
        }
        // Raising a cancel flag notifies nobody, so the wait is timed. Leave may erase the entry
        // meanwhile, hence the fresh lookup each round.
        freed_.wait_for(lock, cancelPoll_);
    }
    --waiting_;
    // Drops the zero entry that this caller's own lookup may have inserted.
    if (const auto found = taken_.find(server); found != taken_.end() && found->second == 0) {
        taken_.erase(found);
    }
    return false;
}

void ServerGate::Leave(const std::string& server) {
    {
        const std::lock_guard lock(mutex_);
        const auto found = taken_.find(server);
        if (found != taken_.end() && --found->second <= 0) {
            taken_.erase(found);
        }
    }
    // Waiters for different servers share this variable, so all must wake.
    freed_.notify_all();
}

void ServerGate::Close() {
    {
        const std::lock_guard lock(mutex_);
        closed_ = true;
    }
    freed_.notify_all();
}

int ServerGate::Waiting() const {
    const std::lock_guard lock(mutex_);
    return waiting_;
}
