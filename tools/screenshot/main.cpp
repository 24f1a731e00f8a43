// Drives the program against an in-process lumenrook-sandbox and saves what a user sees as
// PNG files: the main window with search results (at its first size, with the raid panel
// scrolled, and enlarged), the settings dialog, and a detail window with its picture. Runs on
// any platform plugin, offscreen included.

#include "Sandbox.h"
#include "app/CLumenrookDlg.h"
#include "app/MainWindowTemplate.h"
#include "config/CConfigDlg.h"
#include "detail/CLinkedListControl.h"
#include "service/ServiceAddresses.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

// Lets the window work until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    QApplication::processEvents();
    return done();
}

bool Save(QWidget& widget, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    const bool saved = widget.grab().save(path);
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << '\n';
    return saved;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QDir folder(app.arguments().value(1, QStringLiteral(".")));
    if (!QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << '\n';
        return 2;
    }

    Sandbox sandbox;
    if (sandbox.Start(0) < 0) {
        QTextStream(stderr) << "lumenrook-sandbox: " << sandbox.Error().c_str() << '\n';
        return 1;
    }
    ServiceAddresses::Configure(sandbox.Root());
    QTemporaryDir home;
    qputenv("LUMENROOK_HOME", home.path().toUtf8());

    CLumenrookDlg window;
    window.SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("screenshot"); });
    window.show();
    auto* name = qobject_cast<QLineEdit*>(window.Control(MainWindowTemplate::kNameEdit));
    name->setText(QStringLiteral("서리불꽃"));
    QMetaObject::invokeMethod(window.Control(MainWindowTemplate::kFindButton), "click");
    WaitFor([&] { return window.SearchLines().LineCount() == 3 && window.Work().busy == 0; },
            20000);
    auto* results = qobject_cast<QTableView*>(window.Control(MainWindowTemplate::kSearchList));
    results->selectRow(0);
    bool saved = Save(window, folder, QStringLiteral("main-window.png"));

    auto* bar = qobject_cast<QScrollBar*>(window.Control(MainWindowTemplate::kPanelScrollBar));
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    for (int page = 0; page < 4; ++page) {
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    }
    saved = Save(window, folder, QStringLiteral("main-window-panel-scrolled.png")) && saved;
    window.resize(window.size() + QSize(300, 200));
    WaitFor([] { return false; }, 200);
    saved = Save(window, folder, QStringLiteral("main-window-enlarged.png")) && saved;

    window.ConfigDialog().Show();
    WaitFor([] { return false; }, 200);
    saved = Save(window.ConfigDialog(), folder, QStringLiteral("settings-dialog.png")) && saved;
    window.ConfigDialog().hide();

    CharacterRow row = *window.SearchList().RowAt(0);
    CAdvancedCharInfoDlg* detail = window.DetailWindows().OpenDetailWindow(row);
    bool pictured = false;
    QObject::connect(detail, &CAdvancedCharInfoDlg::PictureSettled, [&] { pictured = true; });
    WaitFor([&] { return pictured; }, 20000);
    saved = Save(*detail, folder, QStringLiteral("detail-window.png")) && saved;
    return saved ? 0 : 1;
}
