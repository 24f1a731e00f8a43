#pragma once

#include <QApplication>

// The application: prepares the toolkit, then runs the main window modally; when the main
// window has closed, the program ends.
class CLumenrookApp : public QApplication {
    Q_OBJECT

public:
    CLumenrookApp(int& argc, char** argv);

    int InitInstance();
};
