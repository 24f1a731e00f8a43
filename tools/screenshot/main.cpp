// Opens the main window against an in-process lumenrook-sandbox, opens a detail window for
// one of its characters, waits for the report and the picture, and saves the window as a PNG:
// a look at the detail window as a user sees it, on any platform plugin (offscreen included).

#include "Sandbox.h"
#include "app/CLumenrookDlg.h"
#include "detail/CLinkedListControl.h"
#include "service/ServiceAddresses.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 2 || arguments.size() > 4) {
        std::fprintf(stderr, "usage: %s <out.png> [realm] [character]\n", argv[0]);
        return 2;
    }
    const QString out = arguments[1];
    CharacterRow row;
    row.locale = QStringLiteral("ko_KR");
    row.realmName = arguments.size() > 2 ? arguments[2] : QStringLiteral("아즈샤라");
    row.realmSlug = row.realmName;
    row.characterName = arguments.size() > 3 ? arguments[3] : QStringLiteral("검은방패");

    Sandbox sandbox;
    if (sandbox.Start(0) < 0) {
        std::fprintf(stderr, "lumenrook-sandbox: %s\n", sandbox.Error().c_str());
        return 1;
    }
    ServiceAddresses::Configure(sandbox.Root());
    QTemporaryDir home;
    qputenv("LUMENROOK_HOME", home.path().toUtf8());

    CLumenrookDlg window;
    window.SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("screenshot"); });
    window.show();
    CAdvancedCharInfoDlg* detail = window.DetailWindows().OpenDetailWindow(row);
    bool pictured = false;
    QObject::connect(detail, &CAdvancedCharInfoDlg::PictureSettled, [&] { pictured = true; });
    QElapsedTimer waited;
    waited.start();
    while (!pictured && waited.elapsed() < 20000) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication::processEvents();
    const bool saved = detail->grab().save(out);
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << out
                        << (pictured ? "" : " (no picture within 20 s)") << '\n';
    return saved ? 0 : 1;
}
