#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/BuildStamp.h"
#include "app/MainWindowTemplate.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "raid/CRaidProgressDlg.h"
#include "raid/RaidPanel.h"
#include "service/ServiceAddresses.h"
#include "settings/SettingsFile.h"
#include "support/TempHome.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace MainWindowTemplate;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    Sandbox sandbox_;
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> dialog_;
    QStringList messages_;

    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(dialog_->Control(id)); }

    void PressIn(QWidget* widget, int key) {
        widget->setFocus();
        QTest::keyClick(widget, static_cast<Qt::Key>(key));
        QCoreApplication::processEvents();
    }

private slots:
    void initTestCase() {
        QVERIFY(sandbox_.Start(0) > 0);
        ServiceAddresses::Configure(sandbox_.Root());
    }

    void init() {
        messages_.clear();
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { messages_ << text; });
        home_ = std::make_unique<TempHome>();
        dialog_ = std::make_unique<CLumenrookDlg>();
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    void cleanup() {
        dialog_.reset();
        home_.reset();
        SetShellOpenHandler({});
        SetMessageBoxHandler({});
    }

    void startsIdleWithTheBuildStampInTheTitle() {
        QCOMPARE(dialog_->windowTitle(), BuildStamp::Title(QStringLiteral("대기중")));
        QVERIFY(dialog_->windowTitle().startsWith(QStringLiteral("Lumenrook 검색 (Release : ")));
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral(" )  -------  대기중")));
    }

    void everyControlStandsWithItsIdTextAndPlace() {
        for (const Control& spec : kControls) {
            if (spec.id == 0) {
                continue;
            }
            QWidget* widget = dialog_->Control(spec.id);
            QVERIFY2(widget != nullptr, qPrintable(QString::number(spec.id)));
            QCOMPARE(widget->isVisible(), !spec.hidden);
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                QCOMPARE(button->text(), QString::fromUtf8(spec.text));
            }
        }
        QCOMPARE(dialog_->Control(kFindButton)->geometry(), QRect(227, 8, 87, 22));
        QVERIFY(dialog_->Control(kNameEdit)->hasFocus());
        // Tab order follows the template.
        QCOMPARE(dialog_->Control(kNameEdit)->nextInFocusChain(), dialog_->Control(kFindButton));
    }

    void bothListsShowTheThirteenColumns() {
        for (int id : {kSearchList, kWatchList}) {
            auto* view = qobject_cast<QTableView*>(dialog_->Control(id));
            QVERIFY(view != nullptr);
            QCOMPARE(view->model()->columnCount(), 13);
            QCOMPARE(view->model()->rowCount(), 0);
            QCOMPARE(view->model()->headerData(5, Qt::Horizontal).toString(),
                     QStringLiteral("보유템렙"));
            QCOMPARE(view->model()->headerData(6, Qt::Horizontal).toString(),
                     QStringLiteral("착용템렙"));
            QVERIFY(view->isColumnHidden(2));
            QCOMPARE(view->columnWidth(8), 240);
            QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
            QVERIFY(view->showGrid());
        }
    }

    void enterAnywherePressesTheFindButton() {
        QSignalSpy clicks(Button(kFindButton), &QPushButton::clicked);
        PressIn(dialog_->Control(kNameEdit), Qt::Key_Return);
        PressIn(dialog_->Control(kWatchList), Qt::Key_Enter);
        PressIn(dialog_->Control(kSettingsButton), Qt::Key_Return);
        QCOMPARE(clicks.count(), 3);
        // With an empty name box every press only asks for a name.
        QCOMPARE(messages_, QStringList(3, QStringLiteral("플레이어 이름을 입력하세요.")));
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral("플레이어 이름을 입력하세요.")));
        QCOMPARE(Button(kFindButton)->text(), QStringLiteral("찾기 [Enter]"));
        QVERIFY(dialog_->Control(kRefreshButton)->isEnabled());

        Button(kFindButton)->setEnabled(false);
        PressIn(dialog_->Control(kNameEdit), Qt::Key_Return);
        QCOMPARE(clicks.count(), 3);
    }

    void escapeIsSwallowed() {
        PressIn(dialog_->Control(kNameEdit), Qt::Key_Escape);
        PressIn(dialog_->Control(kSearchList), Qt::Key_Escape);
        QVERIFY(dialog_->isVisible());
        QCOMPARE(dialog_->result(), 0);
    }

    void busyStateSwitchesTheActionControlsExceptOne() {
        const std::vector<int> switched{kAddToWatchButton, kSaveWatchButton, kLoadRecentButton,
                                        kLoadOtherButton,  kRefreshButton,   kQuickSearchBox};
        dialog_->SetBusyState(false, kFindButton);
        for (int id : switched) {
            QVERIFY2(!dialog_->Control(id)->isEnabled(), qPrintable(QString::number(id)));
        }
        QVERIFY(Button(kFindButton)->isEnabled());
        QVERIFY(Button(kSettingsButton)->isEnabled());

        dialog_->SetBusyState(true, 0);
        for (int id : switched) {
            QVERIFY(dialog_->Control(id)->isEnabled());
        }
        dialog_->SetBusyState(false, kRefreshButton);
        QVERIFY(!Button(kFindButton)->isEnabled());
        QVERIFY(Button(kRefreshButton)->isEnabled());
        dialog_->SetBusyState(true, 0);

        // Hidden (during the close protocol): nothing changes.
        dialog_->hide();
        dialog_->SetBusyState(false, 0);
        QVERIFY(Button(kFindButton)->isEnabled());
    }

    void busyStateAndStatusFromAWorkerLandOnTheWindowsThread() {
        std::thread worker([this] {
            dialog_->SetBusyState(false, 0);
            dialog_->ShowStatus(QStringLiteral("플레이어를 찾고 있습니다."));
        });
        worker.join();
        QTRY_VERIFY(!Button(kFindButton)->isEnabled());
        QTRY_VERIFY(dialog_->windowTitle().endsWith(QStringLiteral("플레이어를 찾고 있습니다.")));
    }

    void quickSearchBoxFollowsAndSetsTheSetting() {
        auto* box = qobject_cast<QCheckBox*>(dialog_->Control(kQuickSearchBox));
        QVERIFY(!box->isChecked());
        QVERIFY(box->toolTip().contains(QStringLiteral("간단한 캐릭터 정보만 확인합니다.")));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(dialog_->SettingsRecord().Snapshot().quickSearch, 1);

        // The next start shows the saved state.
        dialog_.reset();
        dialog_ = std::make_unique<CLumenrookDlg>();
        box = qobject_cast<QCheckBox*>(dialog_->Control(kQuickSearchBox));
        QVERIFY(box->isChecked());
    }

    void linkButtonsOpenTheirAddresses() {
        QStringList opened;
        SetShellOpenHandler([&opened](const QString& target) { opened << target; });
        QTest::mouseClick(Button(kReleaseButton), Qt::LeftButton);
        QTest::mouseClick(Button(kApiKeyButton), Qt::LeftButton);
        QCOMPARE(opened, QStringList({ServiceAddresses::Current().ReleasePage(),
                                      ServiceAddresses::Current().DeveloperPortal()}));
    }

    void searchFromTheNameBoxFillsTheListAndThePanel() {
        dialog_->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        auto* name = qobject_cast<QLineEdit*>(dialog_->Control(kNameEdit));
        name->setText(QStringLiteral("서리불꽃"));
        QTest::keyClick(name, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(dialog_->windowTitle(),
                                  BuildStamp::Title(QStringLiteral(
                                      "18개의 서버에서 총 4 (110레벨 3)개의 캐릭터를 찾았습니다.")),
                                  15000);
        QTRY_COMPARE_WITH_TIMEOUT(Button(kFindButton)->text(), QStringLiteral("찾기 [Enter]"),
                                  5000);
        QTRY_VERIFY(name->hasFocus());
        QTRY_VERIFY(dialog_->Work().liveWorkers.load() == 0);

        auto* view = qobject_cast<QTableView*>(dialog_->Control(kSearchList));
        QCOMPARE(view->model()->rowCount(), 3);
        const QModelIndex second = view->model()->index(1, 4);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());

        const CharacterRow row = *dialog_->SearchList().RowAt(1);
        const CRaidProgressDlg& panel = dialog_->RaidPanel();
        QCOMPARE(panel.CellText(RaidPanel::kHeaderId), RaidPanel::HeaderText(row));
        QCOMPARE(panel.CellText(RaidPanel::kKeystoneId),
                 RaidPanel::KeystoneText(row.keystoneClears));
        bool someKills = false;
        for (int boss = 0; boss < 20; ++boss) {
            for (int d = 0; d < RaidPanel::kDifficulties; ++d) {
                const int kills = RaidPanel::KillsFor(KillsAt(row, boss), d);
                QCOMPARE(panel.CellText(RaidPanel::CellId(boss, d)), QString::number(kills));
                someKills = someKills || kills > 0;
            }
        }
        QVERIFY(someKills);
    }

    void closeWithoutWorkEndsAtOnceAndWritesTheSettings() {
        QTimer::singleShot(0, dialog_.get(), [this] { dialog_->close(); });
        dialog_->RunModal();
        QVERIFY(!dialog_->isVisible());
        dialog_.reset();
        QVERIFY(QFile::exists(home_->FilePath(QStringLiteral("DATA/Lumenrook.ini"))));
    }

    void closeDuringWorkHidesAndWaitsForTheBusyFlag() {
        WorkState& work = dialog_->Work();
        work.busy = 1;
        bool hiddenWhileBusy = false;
        QTimer::singleShot(0, dialog_.get(), [&] {
            dialog_->close();
            hiddenWhileBusy = !dialog_->isVisible();
        });
        // The work notices the stop request and ends a little later.
        QTimer::singleShot(200, dialog_.get(), [&] {
            QVERIFY(work.stop.load() == 1);
            QVERIFY(work.closing.load() == 0);
            work.busy = 0;
        });
        QSignalSpy closed(dialog_.get(), &CLumenrookDlg::Closed);
        dialog_->RunModal();
        QVERIFY(hiddenWhileBusy);
        QCOMPARE(closed.count(), 1);
        QCOMPARE(work.closing.load(), 1);
        QCOMPARE(work.busy.load(), 0);
    }
};

QTEST_MAIN(MainWindowTest)
#include "MainWindowTest.moc"
