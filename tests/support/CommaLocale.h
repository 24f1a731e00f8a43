#pragma once

#include <locale.h>
#include <clocale>
#include <string>

// A locale that writes and reads numbers with a decimal comma, as a German user's does.
inline constexpr const char* kCommaLocale = "de_DE.UTF-8";

// Whether the machine has the comma locale, asked without touching the process's own (which
// the other threads of a test may be reading). scripts/setup generates it.
inline bool CommaLocaleInstalled() {
    const locale_t locale = newlocale(LC_ALL_MASK, kCommaLocale, locale_t{});
    if (locale == locale_t{}) {
        return false;
    }
    freelocale(locale);
    return true;
}

// Switches the whole process to the comma locale for as long as the object lives, as an
// application object does from a German user's environment. Only for tests that run no
// other threads meanwhile: the process's locale is shared by all of them.
class CommaLocale {
public:
    CommaLocale() : previous_(std::setlocale(LC_ALL, nullptr)) {
        set_ = std::setlocale(LC_ALL, kCommaLocale) != nullptr;
    }
    ~CommaLocale() { std::setlocale(LC_ALL, previous_.c_str()); }
    CommaLocale(const CommaLocale&) = delete;
    CommaLocale& operator=(const CommaLocale&) = delete;

    // False where the machine lacks the locale.
    bool Set() const { return set_; }

private:
    std::string previous_;
    bool set_ = false;
};
