// Drives the program against an in-process lumenrook-sandbox and saves what a user sees as
// PNG files: the main window with the demo roster refreshed in its watch list and search
// results above it (at its first size, with the raid panel scrolled, and enlarged), the
// settings dialog, and a detail window with its picture. Runs on any platform plugin,
// offscreen included.
//
// With --weekly it saves the 주간 변화 window instead, over the history of the data folder
// that LUMENROOK_HOME names (its settings load the watch list at start-up): the last 30 days,
// the top gainer chosen and a point of the roster's average under the pointer.

#include "Sandbox.h"
#include "app/CLumenrookDlg.h"
#include "app/MainWindowTemplate.h"
#include "app/WeeklyChangesOpener.h"
#include "config/CConfigDlg.h"
#include "detail/CLinkedListControl.h"
#include "history/CWeeklyChangesDlg.h"
#include "history/ChartView.h"
#include "search/SearchTexts.h"
#include "service/ServiceAddresses.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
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

// No work runs and the window shows it: the busy flag drops on a worker before the window's
// controls are enabled again on this thread.
bool Idle(CLumenrookDlg& window) {
    const QWidget* find = window.Control(MainWindowTemplate::kFindButton);
    return window.Work().busy == 0 && find->isEnabled() &&
           qobject_cast<const QPushButton*>(find)->text() ==
               QString::fromUtf8(SearchTexts::kFindCaption) &&
           window.Control(MainWindowTemplate::kRefreshButton)->isEnabled();
}

bool Save(QWidget& widget, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    const bool saved = widget.grab().save(path);
    QTextStream(stdout) << (saved ? "saved " : "could not save ") << path << '\n';
    return saved;
}

// The 주간 변화 window over a month of the history, as Ctrl+H opens it.
int WeeklyWindow(const QDir& folder) {
    CLumenrookDlg window;
    window.show();
    window.WeeklyChanges().Open();
    CWeeklyChangesDlg* weekly = window.WeeklyChanges().Window();
    auto* period = weekly->findChild<QComboBox*>(QStringLiteral("period"));
    period->setCurrentIndex(period->count() - 2);
    if (!WaitFor([&] { return weekly->Period() != nullptr && !weekly->Reading(); }, 20000)) {
        QTextStream(stderr) << "the history was never read\n";
        return 1;
    }
    const RosterPeriod& shown = *weekly->Period();
    auto* table = weekly->findChild<QTableView*>(QStringLiteral("table"));
    if (!shown.gainers.empty()) {
        const auto* model = table->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            if (model->index(row, 0).data().toString() ==
                shown.characters[shown.gainers.front()].listed.characterName) {
                table->selectRow(row);
            }
        }
    }
    // The pointer on the average's point of the middle run.
    auto* chart = weekly->findChild<ChartView*>(QStringLiteral("rosterChart"));
    const std::vector<ChartPoint>& average = chart->Chart().lines.back().points;
    if (!average.empty()) {
        const ChartPoint& point = average[average.size() / 2];
        const QPointF at(point.x * chart->width() / chart->Chart().width,
                         point.y * chart->height() / chart->Chart().height);
        QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(chart, &move);
    }
    WaitFor([] { return false; }, 200);
    return Save(*weekly, folder, QStringLiteral("weekly-window.png")) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (app.arguments().value(1) == QStringLiteral("--weekly")) {
        const QDir folder(app.arguments().value(2, QStringLiteral(".")));
        return QDir().mkpath(folder.path()) ? WeeklyWindow(folder) : 2;
    }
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
    // The demo's own start: the roster as the saved watch list, loaded at start-up.
    const QDir data(home.filePath(QStringLiteral("DATA")));
    QFile settings(data.filePath(QStringLiteral("Lumenrook.ini")));
    if (!data.mkpath(QStringLiteral(".")) ||
        !QFile::copy(QDir(Sandbox::BuiltInDataDir()).filePath(QStringLiteral("roster.txt")),
                     data.filePath(QStringLiteral("Lumenrook.txt"))) ||
        !settings.open(QIODevice::WriteOnly) ||
        settings.write("APIKEY=screenshot\r\nLOAD_LIST2=1\r\n") < 0) {
        QTextStream(stderr) << "cannot prepare the data folder " << data.path() << '\n';
        return 2;
    }
    settings.close();

    CLumenrookDlg window;
    window.show();
    QMetaObject::invokeMethod(window.Control(MainWindowTemplate::kRefreshButton), "click");
    WaitFor(
        [&] {
            const std::vector<CharacterRow> rows = window.WatchList().Rows();
            return Idle(window) && !rows.empty() &&
                   std::all_of(rows.begin(), rows.end(),
                               [](const CharacterRow& row) { return !row.level.isEmpty(); });
        },
        60000);
    auto* name = qobject_cast<QLineEdit*>(window.Control(MainWindowTemplate::kNameEdit));
    name->setText(QStringLiteral("서리불꽃"));
    QMetaObject::invokeMethod(window.Control(MainWindowTemplate::kFindButton), "click");
    WaitFor([&] { return window.SearchLines().LineCount() == 3 && Idle(window); }, 20000);
    // A mythic raider of the roster on the raid panel.
    qobject_cast<QTableView*>(window.Control(MainWindowTemplate::kWatchList))->selectRow(1);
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

    // A raider of the roster: mythic kills and keystone clears fill the window.
    CharacterRow row = *window.WatchList().RowAt(1);
    CAdvancedCharInfoDlg* detail = window.DetailWindows().OpenDetailWindow(row);
    bool pictured = false;
    QObject::connect(detail, &CAdvancedCharInfoDlg::PictureSettled, [&] { pictured = true; });
    WaitFor([&] { return pictured; }, 20000);
    saved = Save(*detail, folder, QStringLiteral("detail-window.png")) && saved;
    return saved ? 0 : 1;
}
