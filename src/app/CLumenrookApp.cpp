#include "app/CLumenrookApp.h"

#include "app/CLumenrookDlg.h"
#include "service/ServiceAddresses.h"

CLumenrookApp::CLumenrookApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Lumenrook"));
    // The main window's close protocol hides it while work ends; that must not end the
    // program.
    setQuitOnLastWindowClosed(false);
}

int CLumenrookApp::InitInstance() {
    ServiceAddresses::ConfigureFromEnvironment();
    CLumenrookDlg dialog;
    dialog.show();
    dialog.RunModal();
    return 0;
}
