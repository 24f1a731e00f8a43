#pragma once

#include <QObject>

#include <functional>
#include <memory>

// Every widget test class lives in one executable, which links the window code once; the
// first argument names the class to run, and each class still runs in a process of its own.
bool RegisterWidgetTest(const char* name, std::function<std::unique_ptr<QObject>()> make);

#define LUMENROOK_WIDGET_TEST(Class)                       \
    [[maybe_unused]] static const bool Class##Registered = \
        RegisterWidgetTest(#Class, [] { return std::make_unique<Class>(); });
