/*
 * Drives the real CWeeklyChangesDlg through its widgets and checks the table, charts, status line,
 * report saving and minimum setting. For each test, init builds a temporary home, records
 * RaidRoster's snapshots in the store there and creates the WeeklyWork that reads it. Open then
 * shows the window and waits until its first read is done. Reading and saving finish later through
 * the event loop, so the tests wait before they look at results. Handlers take the place of
 * message boxes, questions, the save dialog and the shell, and record what they are given.
 */
#include "history/CWeeklyChangesDlg.h"

#include "RaidRoster.h"
#include "history/ChartView.h"
#include "history/HistoryStore.h"
#include "platform/FileDialogs.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "settings/HistorySettingsFile.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Counted from 0 in the table's model, so it has to move with the window's columns.
constexpr int kEquippedChange = 5;

}  // namespace

// The 주간 변화 window over a store that holds the raid roster's weeks.
class WeeklyChangesDlgTest : public QObject {
    Q_OBJECT

private:
    // The window uses work_, and work_ reads the store under home_. cleanup therefore ends them in
    // the reverse of the order in which they are made.
    std::unique_ptr<TempHome> home_;
    // Handed to WeeklyWork, and expected to be back at 0 once work_ is destroyed.
    std::atomic<int32_t> live_{0};
    std::unique_ptr<WeeklyWork> work_;
    std::unique_ptr<CWeeklyChangesDlg> window_;
    Roster roster_;
    // The window gets this through a callback, so a test sets it before Open to see it in the
    // first status.
    QString writeFailure_;
    // Filled by the handlers, in the order the calls come, so a test can also prove that nothing
    // was shown, asked or opened.
    QStringList messages_;
    QStringList questions_;
    QStringList opened_;

    template <typename T>
    T* Find(const char* name) const {
        // Gives null when no child has both this name and this type. The callers use the result at
        // once, so a renamed widget stops the test there.
        return window_->findChild<T*>(QString::fromUtf8(name));
    }
    QTableView* Table() const { return Find<QTableView>("table"); }
    ChartView* RosterChart() const { return Find<ChartView>("rosterChart"); }
    ChartView* CharacterChart() const { return Find<ChartView>("characterChart"); }
    QString Status() const { return Find<QLabel>("status")->text(); }

    void Open() {
        // The callbacks read the fixture's members when they are called, so the fixture has to
        // outlive the window.
        window_ = std::make_unique<CWeeklyChangesDlg>(
            *work_, CWeeklyChangesDlg::Sources{[this] { return roster_.rows; },
                                               [this] { return writeFailure_; }, nullptr});
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // The table and charts are filled when the read ends; looking sooner would find them
        // empty.
        QTRY_VERIFY(!window_->Reading());
    }

    void ChoosePeriod(const QString& name) {
        auto* box = Find<QComboBox>("period");
        const int index = box->findText(name);
        QVERIFY2(index >= 0, qPrintable(name));
        box->setCurrentIndex(index);
        // A changed index starts a new read, and the old period's values stand until it is done.
        QTRY_VERIFY(!window_->Reading());
    }

    // The table's column as the view shows it, top to bottom.
    QStringList Column(int column) const {
        QStringList cells;
        const QAbstractItemModel* model = Table()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            cells << model->index(row, column).data().toString();
        }
        return cells;
    }

    QString CellOf(const char* name, int column) const {
        const QStringList names = Column(0);
        const int row = static_cast<int>(names.indexOf(QString::fromUtf8(name)));
        // An invalid index would give empty text, which looks just like a cell with no value, so a
        // missing name answers "?" instead.
        return row < 0 ? QStringLiteral("?")
                       : Table()->model()->index(row, column).data().toString();
    }

    void ClickHeader(int column) {
        QHeaderView* header = Table()->horizontalHeader();
        const int x = header->sectionViewportPosition(column) + header->sectionSize(column) / 2;
        // A header is a scroll area, which takes mouse events on its viewport. The click lands
        // mid-section, away from the edges where a press would resize the column.
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, header->height() / 2));
    }

private slots:
    void init() {
        home_ = std::make_unique<TempHome>();
        roster_ = RaidRoster();
        // DefaultPath is asked for after TempHome is made, so the store lies in this test's own
        // home.
        HistoryStore store(HistoryStore::DefaultPath());
        for (const std::vector<Snapshot>& snapshots : roster_.snapshots) {
            for (const Snapshot& snapshot : snapshots) {
                // Each snapshot is recorded on its own with its own time, which gives the store
                // the history that the periods are cut from.
                QVERIFY(store.Record({snapshot.row}, snapshot.takenUtc));
            }
        }
        work_ = std::make_unique<WeeklyWork>(live_, HistoryStore::DefaultPath());
        writeFailure_.clear();
        messages_.clear();
        questions_.clear();
        opened_.clear();
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { messages_ << text; });
        SetShellOpenHandler([this](const QString& target) { opened_ << target; });
    }

    void cleanup() {
        window_.reset();
        work_.reset();
        // Checked after both owners are gone: a count above 0 means that something work_ started
        // is still alive.
        QCOMPARE(live_.load(), 0);
        home_.reset();
        // The handlers capture this fixture, and in some tests locals by reference, so none may
        // stay set after the test.
        SetMessageBoxHandler({});
        SetShellOpenHandler({});
        SetQuestionHandler({});
        SetSaveDialogHandler({});
    }

    void aWeekFirstThenThePeriodBoxChangesTheSummaryTableAndCharts() {
        Open();
        auto* box = Find<QComboBox>("period");
        QStringList names;
        for (int item = 0; item < box->count(); ++item) {
            names << box->itemText(item);
        }
        QCOMPARE(names,
                 QString::fromUtf8("최근 1일,최근 7일,최근 14일,최근 30일,전체").split(u','));
        QCOMPARE(box->currentText(), QStringLiteral("최근 7일"));
        QCOMPARE(Table()->model()->rowCount(), 9);
        QCOMPARE(CellOf("다온", kEquippedChange), QStringLiteral("+3.00"));
        QVERIFY(Find<QLabel>("summary")->text().contains(QStringLiteral("가장 많이 오름: 가람")));
        // Copied, because the chart takes a new layout with the next period and the two are
        // compared below.
        const ChartLayout week = RosterChart()->Chart();
        QCOMPARE(week.lines.size(), size_t{10});  // nine characters and the average
        QCOMPARE(Status(), QStringLiteral("최근 갱신: 2026-12-08 21:00 KST"));

        // Two weeks back, 다온 started lower and 바다 was read within the period.
        ChoosePeriod(QStringLiteral("최근 14일"));
        // 다온 stands at 883.00, so +3.00 over a week means 880.00 before, and +13.00 over two weeks
        // means 870.00.
        QCOMPARE(CellOf("다온", kEquippedChange), QStringLiteral("+13.00"));
        QCOMPARE(CellOf("바다", kEquippedChange), QStringLiteral("+2.00"));
        const ChartLayout fortnight = RosterChart()->Chart();
        QVERIFY(fortnight.period.fromUtc < week.period.fromUtc);
        QCOMPARE(fortnight.period.toUtc, week.period.toUtc);
        QVERIFY(fortnight.lines.back().points.size() > week.lines.back().points.size());
        QCOMPARE(CharacterChart()->Chart().period, fortnight.period);

        // Everything stored: from the roster's first reading on.
        ChoosePeriod(QStringLiteral("전체"));
        QCOMPARE(CellOf("다온", kEquippedChange), QStringLiteral("+13.00"));
        // The whole history starts at the first reading's own time, 21:00 in Seoul, and not at a
        // midnight as the 7-day period does.
        QCOMPARE(RosterChart()->Chart().period.fromUtc, Utc("2026-11-18T12:00:00Z"));
    }

    void headerClicksSortTheTableAndTheSelectionFollows() {
        Open();
        // The first row is chosen at the start, and its chart shown.
        QCOMPARE(CharacterChart()->Chart().lines.at(0).name, QStringLiteral("가람"));
        // Rows start in the roster's order, 가람 나래 다온 라온, so row 3 is 라온.
        Table()->selectRow(3);
        QCOMPARE(CharacterChart()->Chart().lines.at(0).name, QStringLiteral("라온"));

        ClickHeader(kEquippedChange);
        // The direction of the first click is read from the header rather than assumed, and the
        // second click must give the other one. In both lists 바다, 사랑 and 아라, who have no change,
        // stay last in the same order.
        const Qt::SortOrder first = Table()->horizontalHeader()->sortIndicatorOrder();
        const QStringList descending =
            QString::fromUtf8("가람 나래 다온 자람 마루 라온 바다 사랑 아라").split(u' ');
        const QStringList ascending =
            QString::fromUtf8("라온 마루 자람 다온 나래 가람 바다 사랑 아라").split(u' ');
        QCOMPARE(Column(0), first == Qt::AscendingOrder ? ascending : descending);
        ClickHeader(kEquippedChange);
        QCOMPARE(Column(0), first == Qt::AscendingOrder ? descending : ascending);
        // 라온 is still the one chosen, wherever the order put it.
        QCOMPARE(Column(0).at(Table()->currentIndex().row()), QStringLiteral("라온"));
        QCOMPARE(CharacterChart()->Chart().lines.at(0).name, QStringLiteral("라온"));

        // A new period keeps the order and the choice.
        ChoosePeriod(QStringLiteral("최근 30일"));
        QCOMPARE(Column(0).at(Table()->currentIndex().row()), QStringLiteral("라온"));
        // The second click left the order opposite to the first. If the first was ascending the
        // table is now descending, with the greatest gain on top; otherwise 라온's fall leads.
        QCOMPARE(Column(0).first(),
                 first == Qt::AscendingOrder ? QStringLiteral("가람") : QStringLiteral("라온"));
    }

    void theChosenCharacterSharesTheRostersAxisAndShowsValuesOnHover() {
        Open();
        Table()->selectRow(1);
        const ChartLayout& character = CharacterChart()->Chart();
        QCOMPARE(character.lines.at(0).name, QStringLiteral("나래"));
        QCOMPARE(character.axis, RosterChart()->Chart().axis);

        // The layout has its own units, scaled to the widget: a point at 300 in a layout 600 wide
        // lies at pixel 450 of a widget 900 wide. Rounding to the nearest pixel keeps the mouse as
        // close to the point as it can be.
        const ChartPoint& point = character.lines.at(0).points.back();
        const QPoint at(
            static_cast<int>(std::lround(point.x * CharacterChart()->width() / character.width)),
            static_cast<int>(std::lround(point.y * CharacterChart()->height() / character.height)));
        QTest::mouseMove(CharacterChart(), at);
        QTRY_COMPARE(CharacterChart()->HoverText(),
                     QStringLiteral("나래: 904.50 (2026-12-08 21:00 KST)"));
    }

    // A folder where the store belongs: the window opens all the same and says why it is empty.
    void aStoreThatCannotBeReadShowsItsReason() {
        // The file that init wrote has to go first, since mkpath cannot make a folder where a file
        // stands.
        QVERIFY(QFile::remove(HistoryStore::DefaultPath()));
        QVERIFY(QDir().mkpath(HistoryStore::DefaultPath()));
        writeFailure_ = QStringLiteral("database is locked");
        Open();
        QVERIFY(window_->isVisible());
        QCOMPARE(Table()->model()->rowCount(), 0);
        QVERIFY(RosterChart()->Chart().lines.empty());
        QVERIFY(!Find<QPushButton>("saveReport")->isEnabled());
        // The status joins two failures: the reading error with its reason comes first, and the
        // failure to write history ends the line.
        QVERIFY2(Status().startsWith(QStringLiteral("기록을 읽을 수 없습니다: ")),
                 qPrintable(Status()));
        QVERIFY2(Status().contains(QStringLiteral("not a regular file")), qPrintable(Status()));
        QVERIFY2(Status().endsWith(QStringLiteral("기록 저장 실패: database is locked")),
                 qPrintable(Status()));
    }

    void theReportIsSavedWhereChosenAndOfferedToTheBrowser() {
        qputenv("LUMENROOK_NOW", "2026-12-08T16:00:00Z");  // 12-09 in Seoul
        Open();
        QString proposed;
        const QString chosen = home_->FilePath(QStringLiteral("officers/week 49"));
        // The chosen path has no extension, to show below that ".html" is added to it.
        SetSaveDialogHandler([&](const QString& path) {
            proposed = path;
            return chosen;
        });
        SetQuestionHandler([this](const QString& text) {
            questions_ << text;
            return true;
        });
        // The spy has to exist before the click, or a signal sent early would be missed.
        QSignalSpy saved(work_.get(), &WeeklyWork::ReportSaved);
        QTest::mouseClick(Find<QPushButton>("saveReport"), Qt::LeftButton);
        QVERIFY(saved.wait());
        qunsetenv("LUMENROOK_NOW");

        // The proposed name takes the Seoul date: 16:00 UTC on 12-08 is 01:00 on 12-09.
        QCOMPARE(proposed, home_->FilePath(QStringLiteral("DATA/report-2026-12-09.html")));
        const QString page = chosen + QStringLiteral(".html");
        QCOMPARE(messages_, QStringList());
        // The handler answers yes, so the saved page, with its added extension, is what the shell
        // is asked to open.
        QCOMPARE(questions_,
                 QStringList{QStringLiteral("보고서를 저장했습니다.\n브라우저에서 여시겠습니까?")});
        QCOMPARE(opened_, QStringList{page});
        QFile file(page);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        QVERIFY(text.contains(QStringLiteral("주간 변화 보고서")));
        QVERIFY(text.contains(QStringLiteral("최근 7일")));
        QVERIFY(Find<QPushButton>("saveReport")->isEnabled());
    }

    void aReportThatCannotBeWrittenSaysSo() {
        Open();
        // A file stands where the report's folder would be.
        QFile blocker(home_->FilePath(QStringLiteral("taken")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SetSaveDialogHandler([this](const QString&) {
            return home_->FilePath(QStringLiteral("taken/report.html"));
        });
        SetQuestionHandler([this](const QString& text) {
            questions_ << text;
            return true;
        });
        QSignalSpy saved(work_.get(), &WeeklyWork::ReportSaved);
        QTest::mouseClick(Find<QPushButton>("saveReport"), Qt::LeftButton);
        QVERIFY(saved.wait());
        // A failed write still ends in ReportSaved, but it leads to the message alone, with no
        // question and nothing opened.
        QCOMPARE(messages_, QStringList{QStringLiteral("파일 저장 실패")});
        QCOMPARE(questions_, QStringList());
        QCOMPARE(opened_, QStringList());

        // Cancel in the dialog starts no write.
        SetSaveDialogHandler([](const QString&) { return QString(); });
        QTest::mouseClick(Find<QPushButton>("saveReport"), Qt::LeftButton);
        QVERIFY(Find<QPushButton>("saveReport")->isEnabled());
        // Delivers what is already queued before the counts are compared; they must still be those
        // of the first attempt.
        QCoreApplication::processEvents();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(messages_.size(), 1);
    }

    void theMinimumItemLevelNamesWhoIsBelowAndIsKept() {
        Open();
        auto* minimum = Find<QSpinBox>("minimum");
        // At its lowest value a QSpinBox can show a text in place of the number, so 0 reads as 없음,
        // no minimum.
        QCOMPARE(minimum->value(), 0);
        QCOMPARE(minimum->text(), QStringLiteral("없음"));
        minimum->setValue(895);
        // Those below are named from the lowest up. 바다 counts by an old reading of 878.00, 사랑 has
        // no reading and is left out, and 가람 at 896.00 is above the limit.
        QTRY_VERIFY(Find<QLabel>("summary")->text().contains(
            QStringLiteral("착용템렙 895 미만: 아라 870.00, 바다 878.00, 다온 883.00, 자람 891.00, "
                           "라온 893.75.")));
        HistorySettings kept;
        // Loaded while the window is still open, so the setting must be written on the change and
        // not on closing.
        QCOMPARE(HistorySettingsFile::Load(HistorySettingsFile::DefaultPath(), kept),
                 HistorySettingsFile::LoadResult::Loaded);
        QCOMPARE(kept.minimumItemLevel, std::optional<double>(895));

        // Destroyed before Open makes the next one, so that the new window has to take 895 from
        // what was kept.
        window_.reset();
        Open();
        QCOMPARE(Find<QSpinBox>("minimum")->value(), 895);
        QVERIFY(Find<QLabel>("summary")->text().contains(QStringLiteral("착용템렙 895 미만")));
    }
};

// The class has Q_OBJECT inside a .cpp file, so moc's output for it is included right after.
LUMENROOK_WIDGET_TEST(WeeklyChangesDlgTest)
#include "WeeklyChangesDlgTest.moc"
