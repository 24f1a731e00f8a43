#include "Scenario.h"

#include "BenchPlan.h"
#include "app/CLumenrookDlg.h"
#include "app/MainWindowTemplate.h"
#include "app/WeeklyChangesOpener.h"
#include "detail/CAdvancedCharInfoDlg.h"
#include "detail/CLinkedListControl.h"
#include "guild/CGuildImportDlg.h"
#include "guild/GuildMemberModel.h"
#include "history/CWeeklyChangesDlg.h"
#include "history/ChartView.h"
#include "history/HistoryStore.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "watch/ListActions.h"
#include "watch/WatchListFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;
using MainWindowTemplate::kFindButton;
using MainWindowTemplate::kLoadRecentButton;
using MainWindowTemplate::kNameEdit;
using MainWindowTemplate::kProgressBar;
using MainWindowTemplate::kRefreshButton;
using MainWindowTemplate::kSearchList;
using MainWindowTemplate::kWatchList;

constexpr std::chrono::milliseconds kGiveUp{30000};

double Ms(Clock::duration duration) {
    return std::chrono::duration<double, std::milli>(duration).count();
}

void Print(const char* key, int run, double value) {
    std::printf("%s %d %.3f\n", key, run, value);
    std::fflush(stdout);
}

// A line of /proc/self/status, in kB.
long StatusKb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').front().toLong();
        }
    }
    return -1;
}

// The user interface thread's longest stall: a 4 ms timer that measures its own lateness.
// On a shared machine part of a stall is waiting for a core; the thread's own CPU time over
// the same interval tells the program's share.
class StallWatch : public QObject {
public:
    StallWatch() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTick);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const Clock::time_point now = Clock::now();
            const double cpu = ThreadCpuMs();
            if (now - last_ - kTick > worst_) {
                worst_ = now - last_ - kTick;
                worstCpu_ = cpu - lastCpu_;
            }
            last_ = now;
            lastCpu_ = cpu;
        });
        timer_.start();
        Reset();
    }

    void Reset() {
        worst_ = {};
        worstCpu_ = 0;
        last_ = Clock::now();
        lastCpu_ = ThreadCpuMs();
    }
    double WorstMs() const { return Ms(worst_); }
    // The worst stall so far, counting the one under way (the timer has not fired since).
    std::pair<double, double> WorstSoFar() const {
        const Clock::duration current = Clock::now() - last_ - kTick;
        return current > worst_ ? std::pair{Ms(current), ThreadCpuMs() - lastCpu_}
                                : std::pair{Ms(worst_), worstCpu_};
    }
    // The thread's own CPU time within the worst stall.
    double WorstCpuMs() const { return worstCpu_; }

private:
    static double ThreadCpuMs() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    }

    static constexpr std::chrono::milliseconds kTick{4};
    QTimer timer_;
    Clock::time_point last_;
    Clock::duration worst_{};
    double lastCpu_ = 0;
    double worstCpu_ = 0;
};

// Runs the event loop, as the program's own would, until done() holds.
bool RunUntil(const std::function<bool()>& done) {
    QEventLoop loop;
    QTimer look;
    look.setTimerType(Qt::PreciseTimer);
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    look.start(1);
    QTimer::singleShot(kGiveUp, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

// Notes when a widget becomes enabled again.
class EnabledWatch : public QObject {
public:
    explicit EnabledWatch(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    std::optional<Clock::time_point> enabled;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget_ && event->type() == QEvent::EnabledChange && widget_->isEnabled()) {
            enabled = Clock::now();
        }
        return false;
    }

private:
    QWidget* widget_;
};

// Passes requests on and notes when an answer's body ended: the read that brought its last
// bytes (fewer than asked for) and the read that said it had ended (none), which the request
// makes after its pause between reads.
class ArrivalClock : public HttpClient {
public:
    std::unique_ptr<HttpResponse> Open(const QString& address, const CancelFlag* cancel) override {
        std::unique_ptr<HttpResponse> response = inner_.Open(address, cancel);
        return response ? std::make_unique<Timed>(std::move(response), *this) : nullptr;
    }

    void Reset() {
        lastBytes_ = 0;
        ended_ = 0;
    }
    std::optional<Clock::time_point> LastBytes() const { return At(lastBytes_); }
    std::optional<Clock::time_point> Ended() const { return At(ended_); }

private:
    class Timed : public HttpResponse {
    public:
        Timed(std::unique_ptr<HttpResponse> inner, ArrivalClock& clock)
            : inner_(std::move(inner)), clock_(clock) {}
        uint32_t Status() const override { return inner_->Status(); }
        int64_t Read(char* buffer, int64_t max) override {
            const int64_t count = inner_->Read(buffer, max);
            const int64_t now = Clock::now().time_since_epoch().count();
            if (count == 0) {
                clock_.ended_ = now;
            } else if (count > 0 && count < max) {
                clock_.lastBytes_ = now;
            }
            return count;
        }

    private:
        std::unique_ptr<HttpResponse> inner_;
        ArrivalClock& clock_;
    };

    static std::optional<Clock::time_point> At(const std::atomic<int64_t>& ticks) {
        const int64_t value = ticks.load();
        return value == 0
                   ? std::nullopt
                   : std::optional<Clock::time_point>(Clock::time_point(Clock::duration(value)));
    }

    CurlHttpClient inner_;
    std::atomic<int64_t> lastBytes_{0};
    std::atomic<int64_t> ended_{0};
};

// Notes the first paint of a view once its model holds a number of lines.
class FilledPaint : public QObject {
public:
    FilledPaint(QAbstractItemView* view, int lines) : view_(view), lines_(lines) {
        view->viewport()->installEventFilter(this);
    }
    std::optional<Clock::time_point> painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !painted && view_->model()->rowCount() >= lines_) {
            painted = Clock::now();
        }
        return false;
    }

private:
    QAbstractItemView* view_;
    int lines_;
};

class MainWindowRun {
public:
    MainWindowRun() {
        // A box would wait for a click nobody gives.
        SetMessageBoxHandler([](const QString&, MessageIcon) {});
        ServiceAddresses::ConfigureFromEnvironment();
        dialog_.SettingsRecord().Update(BenchPlan::Configure);
        dialog_.show();
        if (!QTest::qWaitForWindowExposed(&dialog_)) {
            std::fprintf(stderr, "the main window was never shown\n");
        }
        auto* progress = qobject_cast<QProgressBar*>(dialog_.Control(kProgressBar));
        QObject::connect(progress, &QProgressBar::valueChanged, progress, [this](int value) {
            if (value == 100) {
                complete_ = Clock::now();
            }
        });
    }

    // The search as the user starts it: the name typed, then Return in the name box.
    void Search(int run) {
        auto* name = qobject_cast<QLineEdit*>(dialog_.Control(kNameEdit));
        name->setText(BenchPlan::kSearchName);
        name->setFocus();
        // The refresh button is off while a search runs, and on again with the other controls.
        EnabledWatch controls(dialog_.Control(kRefreshButton));
        Begin();
        QTest::keyClick(name, Qt::Key_Return);
        End("search", run, controls);
    }

    void Refresh(int run) {
        for (const CharacterRow& row : BenchPlan::WatchRows()) {
            AddWatchLine(dialog_.WatchLines(), dialog_.WatchList(), row, true);
        }
        RenumberList(dialog_.WatchLines());
        QCoreApplication::processEvents();
        EnabledWatch controls(dialog_.Control(kFindButton));
        auto* button = qobject_cast<QPushButton*>(dialog_.Control(kRefreshButton));
        Begin();
        QTest::mouseClick(button, Qt::LeftButton);
        End("refresh", run, controls);
    }

    // A right click on the search list's line, then the report and the picture as they are
    // painted.
    void Detail(int run) {
        const CharacterRow row = BenchPlan::DetailRow();
        dialog_.SearchList().ClearRows();
        dialog_.SearchLines().ClearLines();
        dialog_.SearchList().AppendRow(row);
        dialog_.SearchLines().InsertLine(0, LineCellsFor(row));
        QCoreApplication::processEvents();
        auto* view = qobject_cast<QTableView*>(dialog_.Control(kSearchList));
        const QPoint at = view->viewport()->mapTo(
            &dialog_, view->visualRect(view->model()->index(0, ListColumns::kCharacter)).center());
        const size_t before = dialog_.DetailWindows().Windows().size();
        PaintWatch paints(stalls_);
        Begin();
        QTest::mouseClick(dialog_.windowHandle(), Qt::RightButton, {}, at);
        const bool shown = RunUntil([&] { return paints.picture.has_value(); });
        if (shown && paints.report && dialog_.DetailWindows().Windows().size() > before) {
            Print("detail.report_ms", run, Ms(*paints.report - begin_));
            Print("detail.picture_ms", run, Ms(*paints.picture - begin_));
        }
        if (paints.opening) {
            Print("detail.open.stall_ms", run, paints.opening->first);
            Print("detail.open.stall_cpu_ms", run, paints.opening->second);
        }
        Print("detail.stall_ms", run, stalls_.WorstMs());
        Print("detail.stall_cpu_ms", run, stalls_.WorstCpuMs());
        // Closing lets a window leave the list; close from a copy.
        const std::list<CAdvancedCharInfoDlg*> open = dialog_.DetailWindows().Windows();
        for (CAdvancedCharInfoDlg* window : open) {
            window->close();
        }
        QCoreApplication::processEvents();
    }

    // The longest list a file may hold, loaded by the button beside the list, then every line
    // selected and deleted: each a stall of the user interface thread from the input to the
    // paint after it.
    void LargeList(int run) {
        QDir().mkpath(QFileInfo(WatchListFile::ListFilePath()).path());
        QFile file(WatchListFile::ListFilePath());
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(WatchListFile::Encode(BenchPlan::LargeListRows())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
            return;
        }
        file.close();
        Begin();
        QTest::mouseClick(dialog_.Control(kLoadRecentButton), Qt::LeftButton);
        QCoreApplication::processEvents();
        const double loaded = Ms(Clock::now() - begin_);
        if (dialog_.WatchList().Count() == BenchPlan::kLargeListRows) {
            Print("largelist.load_ms", run, loaded);
        }
        QWidget* view = dialog_.Control(kWatchList);
        view->setFocus();
        Begin();
        QTest::keyClick(view, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(view, Qt::Key_Delete);
        QCoreApplication::processEvents();
        const double deleted = Ms(Clock::now() - begin_);
        if (dialog_.WatchList().Count() == 0 && dialog_.WatchLines().LineCount() == 0) {
            Print("largelist.delete_ms", run, deleted);
        }
    }

    // Ctrl+H in the name box until the 주간 변화 window has painted both its charts of the
    // week; then the period box set to everything the history holds, until both are painted
    // again. Each a stall of its own.
    void Weekly(int run) {
        if (run == 0 && !WriteWeeklyHistory()) {
            return;
        }
        // A key reaches the window the user works in.
        dialog_.activateWindow();
        if (!QTest::qWaitForWindowActive(&dialog_)) {
            std::fprintf(stderr, "the main window never became active\n");
            return;
        }
        auto* name = dialog_.Control(kNameEdit);
        name->setFocus();
        ChartPaints paints;
        Begin();
        QTest::keyClick(name, Qt::Key_H, Qt::ControlModifier);
        CWeeklyChangesDlg* window = dialog_.WeeklyChanges().Window();
        if (window == nullptr || !RunUntil([&] { return paints.Painted(window); })) {
            std::fprintf(stderr, "the weekly changes window never showed its charts\n");
            return;
        }
        Print("weekly.open_ms", run, Ms(*paints.both - begin_));
        Print("weekly.open.stall_ms", run, stalls_.WorstMs());
        Print("weekly.open.stall_cpu_ms", run, stalls_.WorstCpuMs());

        auto* period = window->findChild<QComboBox*>(QStringLiteral("period"));
        paints.Reset(window->Period());
        Begin();
        period->setCurrentIndex(period->count() - 1);
        if (!RunUntil([&] { return paints.Painted(window); })) {
            std::fprintf(stderr, "the weekly changes window never showed the whole history\n");
            return;
        }
        Print("weekly.all_ms", run, Ms(*paints.both - begin_));
        Print("weekly.all.stall_ms", run, stalls_.WorstMs());
        Print("weekly.all.stall_cpu_ms", run, stalls_.WorstCpuMs());
        window->close();
        QCoreApplication::processEvents();
    }

    // The real guild answer of 998 members on the EU realm the settings search, found in the
    // guild import window: from the answer's arrival to the members painted, then a header
    // click that sorts them all.
    void Guild(int run) {
        if (!guild_) {
            dialog_.SettingsRecord().Update([](Settings& s) {
                s.only1Realm = 1;
                s.region = QStringLiteral("Europe");
                s.locale = QStringLiteral("en_GB");
                s.realm = QStringLiteral("Archimonde");
                s.slug = QStringLiteral("archimonde");
            });
            guild_ = std::make_unique<CGuildImportDlg>(
                arrivals_, dialog_.SettingsRecord(),
                GuildImportList{dialog_.WatchLines(), dialog_.WatchList(),
                                [this](const std::vector<int>& lines) {
                                    ListActions::DeleteLines(lines, dialog_.WatchLines(),
                                                             dialog_.WatchList());
                                }},
                &dialog_);
            guild_->Show();
            if (!QTest::qWaitForWindowExposed(guild_.get())) {
                std::fprintf(stderr, "the guild window was never shown\n");
            }
            auto* name = qobject_cast<QLineEdit*>(guild_->Control(CGuildImportDlg::kGuildEdit));
            name->setText(QStringLiteral("ZeratoR TV"));
            name->setFocus();
        }
        auto* view = qobject_cast<QTableView*>(guild_->Control(CGuildImportDlg::kMemberList));
        QWidget* name = guild_->Control(CGuildImportDlg::kGuildEdit);
        arrivals_.Reset();
        Begin();
        FilledPaint shown(view, kGuildMembers);
        // Return in the name box, as a user starts it: mouse clicks in quick succession would
        // make a double click.
        QTest::keyClick(name, Qt::Key_Return);
        if (!RunUntil([&] { return shown.painted.has_value(); }) || !arrivals_.Ended() ||
            !arrivals_.LastBytes()) {
            std::fprintf(stderr, "the guild's members were never shown\n");
            return;
        }
        Print("guild.shown_ms", run, Ms(*shown.painted - *arrivals_.Ended()));
        Print("guild.last_bytes_ms", run, Ms(*shown.painted - *arrivals_.LastBytes()));
        Print("guild.stall_ms", run, stalls_.WorstMs());
        Print("guild.stall_cpu_ms", run, stalls_.WorstCpuMs());

        const int section = run % 2 == 0 ? GuildMemberModel::kName : GuildMemberModel::kLevel;
        const QPoint header(view->horizontalHeader()->sectionViewportPosition(section) + 5, 5);
        Begin();
        FilledPaint sorted(view, kGuildMembers);
        QTest::mouseClick(view->horizontalHeader()->viewport(), Qt::LeftButton, {}, header);
        if (RunUntil([&] { return sorted.painted.has_value(); })) {
            Print("guild.sort_ms", run, Ms(*sorted.painted - begin_));
        }
    }

    // Searches in a row; the heap in use after each.
    void Repeat(int run) {
        Search(run);
        Print("repeat.heap_kb", run, static_cast<double>(mallinfo2().uordblks) / 1024.0);
        Print("repeat.rss_kb", run, static_cast<double>(StatusKb("VmRSS")));
    }

private:
    // A weekly refresh of the plan's roster for five years, up to an hour ago, and the roster
    // in the watch list.
    bool WriteWeeklyHistory() {
        HistoryStore store(HistoryStore::DefaultPath());
        const int64_t last = QDateTime::currentSecsSinceEpoch() - 3600;
        for (int run = 0; run < BenchPlan::kWeeklyRuns; ++run) {
            const int64_t taken = last - int64_t{7 * 86400} * (BenchPlan::kWeeklyRuns - 1 - run);
            if (!store.Record(BenchPlan::WeeklyRun(run), taken)) {
                std::fprintf(stderr, "cannot write the history: %s\n", qPrintable(store.Error()));
                return false;
            }
        }
        for (const CharacterRow& row : BenchPlan::WeeklyRun(BenchPlan::kWeeklyRuns - 1)) {
            AddWatchLine(dialog_.WatchLines(), dialog_.WatchList(), row, true);
        }
        RenumberList(dialog_.WatchLines());
        QCoreApplication::processEvents();
        return true;
    }

    // The moment both charts of the 주간 변화 window were first painted with lines.
    class ChartPaints : public QObject {
    public:
        ChartPaints() { qApp->installEventFilter(this); }
        ~ChartPaints() override { qApp->removeEventFilter(this); }
        std::optional<Clock::time_point> both;

        // Only paints of a period other than this one count from now on.
        void Reset(std::shared_ptr<const RosterPeriod> shown) {
            shown_ = std::move(shown);
            roster_ = character_ = false;
            both.reset();
        }
        bool Painted(const CWeeklyChangesDlg* window) const {
            return both.has_value() && !window->Reading();
        }

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            auto* chart = qobject_cast<ChartView*>(watched);
            if (event->type() != QEvent::Paint || chart == nullptr ||
                chart->Chart().lines.empty()) {
                return false;
            }
            const auto* window = qobject_cast<const CWeeklyChangesDlg*>(chart->window());
            if (window == nullptr || window->Period() == nullptr || window->Period() == shown_) {
                return false;
            }
            bool& painted =
                chart->objectName() == QStringLiteral("rosterChart") ? roster_ : character_;
            painted = true;
            if (roster_ && character_ && !both) {
                both = Clock::now();
            }
            return false;
        }

    private:
        std::shared_ptr<const RosterPeriod> shown_;
        bool roster_ = false;
        bool character_ = false;
    };

    // The first paint of the detail window once its report is up, and the first paint of the
    // picture control once the picture has arrived. Opening the window (building it and its
    // first paint) is a stall of its own, kept apart from the download's.
    class PaintWatch : public QObject {
    public:
        explicit PaintWatch(StallWatch& stalls) : stalls_(stalls) {
            qApp->installEventFilter(this);
        }
        ~PaintWatch() override { qApp->removeEventFilter(this); }
        std::optional<Clock::time_point> report;
        std::optional<Clock::time_point> picture;
        std::optional<std::pair<double, double>> opening;  // worst stall and its CPU time

    protected:
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint && !opening &&
                qobject_cast<CAdvancedCharInfoDlg*>(watched) != nullptr) {
                opening = stalls_.WorstSoFar();
                stalls_.Reset();
            }
            if (event->type() == QEvent::Hide && watched->objectName() == ControlName(1098)) {
                reportBuilt_ = true;
            }
            if (event->type() == QEvent::Paint) {
                if (reportBuilt_ && !report && qobject_cast<CAdvancedCharInfoDlg*>(watched)) {
                    report = Clock::now();
                }
                auto* window = qobject_cast<CAdvancedCharInfoDlg*>(watched->parent());
                if (window != nullptr && !picture && watched->objectName() == ControlName(1095) &&
                    !window->Picture().isNull()) {
                    picture = Clock::now();
                }
            }
            return false;
        }

    private:
        StallWatch& stalls_;
        bool reportBuilt_ = false;
    };

    void Begin() {
        complete_.reset();
        QCoreApplication::processEvents();
        stalls_.Reset();
        begin_ = Clock::now();
    }

    // The last result is the progress bar reaching 100, posted with the title's summary.
    void End(const char* what, int run, const EnabledWatch& controls) {
        const bool ended = RunUntil([&] { return complete_.has_value() && controls.enabled; });
        const std::string prefix(what);
        if (ended) {
            Print((prefix + ".result_ms").c_str(), run, Ms(*complete_ - begin_));
            Print((prefix + ".controls_ms").c_str(), run, Ms(*controls.enabled - begin_));
        }
        Print((prefix + ".stall_ms").c_str(), run, stalls_.WorstMs());
        Print((prefix + ".stall_cpu_ms").c_str(), run, stalls_.WorstCpuMs());
        // On the system's monotonic clock, which the driver shares: what the sandbox counted
        // after it belongs to this run or a later one.
        Print((prefix + ".begin_ns").c_str(), run,
              static_cast<double>(
                  std::chrono::duration_cast<std::chrono::nanoseconds>(begin_.time_since_epoch())
                      .count()));
    }

    static constexpr int kGuildMembers = 998;

    CLumenrookDlg dialog_;
    ArrivalClock arrivals_;
    std::unique_ptr<CGuildImportDlg> guild_;
    StallWatch stalls_;
    Clock::time_point begin_;
    std::optional<Clock::time_point> complete_;
};

}  // namespace

int RunScenario(int argc, char** argv) {
    const std::string what = argc > 2 ? argv[2] : "";
    const int runs = argc > 3 ? std::atoi(argv[3]) : 1;
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    {
        MainWindowRun window;
        for (int run = 0; run < runs; ++run) {
            if (what == "search") {
                window.Search(run);
            } else if (what == "refresh") {
                window.Refresh(run);
            } else if (what == "detail") {
                window.Detail(run);
            } else if (what == "largelist") {
                window.LargeList(run);
            } else if (what == "weekly") {
                window.Weekly(run);
            } else if (what == "guild") {
                window.Guild(run);
            } else if (what == "repeat") {
                window.Repeat(run);
            } else {
                std::fprintf(stderr, "unknown scenario %s\n", what.c_str());
                return 2;
            }
        }
    }
    Print("peak_kb", 0, static_cast<double>(StatusKb("VmHWM")));
    // A run whose requests failed in TLS leaves its figures out; the driver shows why.
    if (const QString tls = CurlHttpClient().TlsFailure(); !tls.isEmpty()) {
        std::fprintf(stderr, "scenario %s: TLS: %s\n", what.c_str(), qPrintable(tls));
    }
    return 0;
}
