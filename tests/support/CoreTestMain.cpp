#include <QCoreApplication>

#include <gmock/gmock.h>

// Core tests run inside an application object, so that line operations marshalled from
// worker threads have an event loop to land in.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
