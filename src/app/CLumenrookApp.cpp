#include "app/CLumenrookApp.h"

#include "app/CLumenrookDlg.h"
#include "service/ServiceAddresses.h"

#include <QProxyStyle>

namespace {

// Tips come up quickly: the quick search box's tip is how users learn what it does.
class QuickTipStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returned) const override {
        if (hint == SH_ToolTip_WakeUpDelay) {
            return kTipDelayMs;
        }
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }

private:
    static constexpr int kTipDelayMs = 100;
};

}  // namespace

CLumenrookApp::CLumenrookApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName(QStringLiteral("Lumenrook"));
    // The main window's close protocol hides it while work ends; that must not end the
    // program.
    setQuitOnLastWindowClosed(false);
    setStyle(new QuickTipStyle);
}

int CLumenrookApp::InitInstance() {
    ServiceAddresses::ConfigureFromEnvironment();
    CLumenrookDlg dialog;
    dialog.show();
    dialog.CheckReleaseAtStartup();
    dialog.RunModal();
    return 0;
}
