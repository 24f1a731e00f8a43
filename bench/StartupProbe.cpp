// The program's start as main.cpp runs it, until the main window's first paint, timed from the
// moment the driver started this process (CLOCK_REALTIME nanoseconds in LUMENROOK_BENCH_START).
// It links what the program links and nothing more. With --bare, an empty dialog of the same
// size stands in for the main window: what the toolkit alone costs on this machine.

#include "app/CLumenrookApp.h"
#include "app/MainWindowTemplate.h"
#include "platform/DialogUnits.h"

#include <QDialog>
#include <QEvent>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

class FirstPaint : public QObject {
protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && qobject_cast<QDialog*>(watched) != nullptr) {
            timespec now{};
            clock_gettime(CLOCK_REALTIME, &now);
            const char* started = std::getenv("LUMENROOK_BENCH_START");
            const double nanos = static_cast<double>(now.tv_sec) * 1e9 +
                                 static_cast<double>(now.tv_nsec) -
                                 (started != nullptr ? std::strtod(started, nullptr) : 0.0);
            std::printf("startup.painted_ms 0 %.3f\n", nanos / 1e6);
            std::fflush(stdout);
            // Nothing after the first paint is measured.
            std::_Exit(0);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv) {
    const bool bare = argc > 1 && std::strcmp(argv[1], "--bare") == 0;
    CLumenrookApp app(argc, argv);
    FirstPaint watch;
    app.installEventFilter(&watch);
    if (bare) {
        QDialog dialog;
        dialog.resize(DialogUnitsToPixelsX(MainWindowTemplate::kWidth),
                      DialogUnitsToPixelsY(MainWindowTemplate::kHeight));
        dialog.show();
        return app.exec();
    }
    return app.InitInstance();
}
