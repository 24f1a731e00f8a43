#pragma once

#include <QByteArray>

#include <ctime>

// Pins local time to Korea (UTC+9, no daylight saving) for as long as the object lives, so
// that local-time texts do not depend on the machine running the tests.
class SeoulTimeZone {
public:
    SeoulTimeZone() : hadZone_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ")) {
        qputenv("TZ", "Asia/Seoul");
        tzset();
    }
    ~SeoulTimeZone() {
        if (hadZone_) {
            qputenv("TZ", previous_);
        } else {
            qunsetenv("TZ");
        }
        tzset();
    }
    SeoulTimeZone(const SeoulTimeZone&) = delete;
    SeoulTimeZone& operator=(const SeoulTimeZone&) = delete;

private:
    bool hadZone_;
    QByteArray previous_;
};
