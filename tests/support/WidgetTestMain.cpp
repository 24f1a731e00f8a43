/*
 * Runs one registered QtTest class per process, chosen by the first argument. RegisterWidgetTest
 * stores a maker under each name; main finds it, creates the QApplication and only then the test
 * object, since widgets need the application. An unknown or absent name prints the known classes
 * and returns 2.
 */
#include "support/WidgetTestMain.h"

#include <QApplication>
#include <QTest>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Built on first use, so a registration that runs before main finds the map ready.
std::map<std::string, std::function<std::unique_ptr<QObject>()>>& Registry() {
    static std::map<std::string, std::function<std::unique_ptr<QObject>()>> registry;
    return registry;
}

}  // namespace

bool RegisterWidgetTest(const char* name, std::function<std::unique_ptr<QObject>()> make) {
    // A name already taken keeps its first maker, and the result is false.
    return Registry().emplace(name, std::move(make)).second;
}

// widget_tests CLASS [QtTest arguments...]
int main(int argc, char** argv) {
    const auto found = argc > 1 ? Registry().find(argv[1]) : Registry().end();
    if (found == Registry().end()) {
        std::fputs("usage: widget_tests CLASS [QtTest options]; classes:", stderr);
        for (const auto& entry : Registry()) {
            std::fprintf(stderr, " %s", entry.first.c_str());
        }
        std::fputs("\n", stderr);
        return 2;
    }
    // QtTest sees the program name and the options behind the class name.
    std::vector<char*> arguments{argv[0]};
    arguments.insert(arguments.end(), argv + 2, argv + argc);
    // QApplication holds this count by reference and removes the options it handles itself, so
    // qExec receives what is left.
    int count = static_cast<int>(arguments.size());
    QApplication app(count, arguments.data());
    app.setAttribute(Qt::AA_Use96Dpi, true);
    const std::unique_ptr<QObject> test = found->second();
    return QTest::qExec(test.get(), count, arguments.data());
}
