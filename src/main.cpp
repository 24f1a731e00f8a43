/*
 * Builds the application object and returns InitInstance's result as the exit code.
 */
#include "app/CLumenrookApp.h"

int main(int argc, char** argv) {
    CLumenrookApp app(argc, argv);
    return app.InitInstance();
}
