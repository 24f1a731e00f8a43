#pragma once

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>

// The user's choices, one value per key of the settings file.
struct Settings {
    QString apiKey;
    int32_t onlyMaxLevel = 1;
    int32_t checkKeystone = 1;
    int32_t loadList2 = 0;
    int32_t only1Realm = 0;
    int32_t quickSearch = 0;
    QString region;
    QString locale;
    QString realm;
    QString slug;

    bool operator==(const Settings&) const = default;
};

// An API key never holds white space: a pasted key often brings a line end with it, which the
// key field hides and the settings file cannot hold.
inline QString ApiKeyFromText(const QString& text) {
    QString key = text;
    key.removeIf([](QChar c) { return c.isSpace(); });
    return key;
}

// The one settings record of the program. Workers read it while the user interface may
// change it, so it is only ever handed out and taken in whole, under a lock.
class SettingsStore {
public:
    Settings Snapshot() const {
        std::lock_guard lock(mutex_);
        return settings_;
    }

    template <typename Change>
    void Update(Change change) {
        std::lock_guard lock(mutex_);
        change(settings_);
    }

    // The settings file could not be read, so what this record holds is not what the file
    // holds: the file must stay as it is.
    void KeepFile() { fileKept_ = true; }
    bool FileKept() const { return fileKept_; }

private:
    mutable std::mutex mutex_;
    Settings settings_;
    std::atomic<bool> fileKept_{false};
};
