/*
 * Plays a user of the main window with keys, clicks, menus and closing, and checks titles, control
 * states, lists, panel texts and saved settings. One Sandbox is started for the whole run and the
 * service addresses are pointed at it before the first dialog is built. Each test then gets its
 * own home folder and dialog, and a handler that collects message texts in messages_ instead of
 * opening boxes. For popups and modal boxes a test arms WhenShown first and then makes the call
 * that blocks; the answer comes from a timer inside that call.
 */
#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/BuildStamp.h"
#include "app/CAboutDlg.h"
#include "app/MainWindowTemplate.h"
#include "lists/ListLines.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "raid/CRaidProgressDlg.h"
#include "raid/RaidPanel.h"
#include "service/ServiceAddresses.h"
#include "settings/SettingsFile.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>

using namespace MainWindowTemplate;

class MainWindowTest : public QObject {
    Q_OBJECT

private:
    // Shared by all tests of the run, unlike the home folder and the dialog, which init replaces
    // each time.
    Sandbox sandbox_;
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> dialog_;
    // Texts the window tried to show in message boxes since init, in order. Tests compare the
    // whole list, so an unexpected extra message fails them too.
    QStringList messages_;

    // Null if the control is not a push button; the quick search box, for one, has to be fetched
    // through Control.
    QPushButton* Button(int id) const { return qobject_cast<QPushButton*>(dialog_->Control(id)); }

    // Focus comes first so that the key arrives in the state a user would have. Draining the event
    // queue afterwards lets queued reactions finish before the caller counts clicks or messages.
    void PressIn(QWidget* widget, int key) {
        widget->setFocus();
        QTest::keyClick(widget, static_cast<Qt::Key>(key));
        QCoreApplication::processEvents();
    }

    // A popup or a modal box runs its own event loop, so the test acts from a timer inside it.
    void WhenShown(std::function<QWidget*()> find, std::function<void(QWidget*)> act) {
        // The dialog owns the timer. If the awaited widget does not appear, the timer dies with
        // the dialog in cleanup and cannot act in a later test.
        auto* poll = new QTimer(dialog_.get());
        // find and act are captured by value because this function has returned long before the
        // timer fires.
        connect(poll, &QTimer::timeout, poll, [poll, find, act] {
            if (QWidget* shown = find()) {
                // Stopped before act runs: act may process events itself, and a timer still
                // running would then find the same widget and act a second time. The deletion is
                // deferred because the timer is still in the middle of its own signal.
                poll->stop();
                poll->deleteLater();
                act(shown);
            }
        });
        poll->start(10);
    }

    // What was read from the box while it was open, as the box may be gone once the test can
    // compare. The count starts at 0, so a box that did not appear fails the test instead of
    // passing unseen.
    struct AboutBoxSeen {
        int shown = 0;
        QString title;
        QStringList lines;
        QStringList cutLines;
        QStringList fonts;
        bool iconDrawn = false;
    };

    // Looks at the about box once it is up, then closes it with its own button.
    void CloseAboutBoxWhenShown(AboutBoxSeen& seen) {
        WhenShown([] { return qobject_cast<CAboutDlg*>(QApplication::activeModalWidget()); },
                  [&seen](QWidget* box) {
                      ++seen.shown;
                      seen.title = box->windowTitle();
                      for (const QLabel* label : box->findChildren<QLabel*>()) {
                          // The label with a picture is the icon. It is noted and left out of the
                          // text lines, so it affects neither their number nor the font check.
                          if (!label->pixmap().isNull()) {
                              seen.iconDrawn = true;
                              continue;
                          }
                          seen.lines << label->text();
                          seen.fonts << label->font().family();
                          // A line counts as cut when its text needs more pixels than the label
                          // has inside its margins.
                          if (QFontMetrics(label->font()).horizontalAdvance(label->text()) >
                              label->contentsRect().width()) {
                              seen.cutLines << label->text();
                          }
                      }
                      // The click comes last because it closes the box, and with that ends the
                      // call that opened it.
                      QTest::mouseClick(box->findChild<QPushButton*>(QStringLiteral("ctl1")),
                                        Qt::LeftButton);
                  });
    }

    // A point of the window's own background, where no control lies. Not the corner: QTest
    // takes a null point for the window's centre.
    std::optional<QPoint> BackgroundPoint() const {
        // Tries every fourth pixel from (2, 2) on, so gaps narrower than that may be missed; the
        // result is empty if each sampled point is covered.
        for (int y = 2; y < dialog_->height(); y += 4) {
            for (int x = 2; x < dialog_->width(); x += 4) {
                if (dialog_->childAt(x, y) == nullptr) {
                    return QPoint(x, y);
                }
            }
        }
        return std::nullopt;
    }

private slots:
    // Qt Test runs this once, before the first init, so no dialog is built before the addresses
    // are set.
    void initTestCase() {
        QVERIFY(sandbox_.Start(0) > 0);
        ServiceAddresses::Configure(sandbox_.Root());
    }

    void init() {
        messages_.clear();
        // Without a handler a message would open a modal box and hold the test until someone
        // answered it.
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { messages_ << text; });
        home_ = std::make_unique<TempHome>();
        dialog_ = std::make_unique<CLumenrookDlg>();
        dialog_->show();
        // Waits only until the window is on screen. A test that also needs the window to be active
        // waits for that itself.
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    void cleanup() {
        // The dialog goes first, while its home folder still exists and the message handler is
        // still installed, so a message sent during its destruction is recorded rather than opened
        // as a box.
        dialog_.reset();
        home_.reset();
        // Handlers may hold references to a test's local variables, as the one in
        // linkButtonsOpenTheirAddresses does, so none may stay installed after the test.
        SetShellOpenHandler({});
        SetMessageBoxHandler({});
    }

    void startsIdleWithTheBuildStampInTheTitle() {
        // The first check builds the expected title with the same BuildStamp code; the two after
        // it compare fixed text at both ends and leave the stamp in between open.
        QCOMPARE(dialog_->windowTitle(), BuildStamp::Title(QStringLiteral("대기중")));
        QVERIFY(dialog_->windowTitle().startsWith(QStringLiteral("Lumenrook 검색 (Release : ")));
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral(" )  -------  대기중")));
    }

    void everyControlStandsWithItsIdTextAndPlace() {
        // Where a control stands in the window, whichever pane holds it.
        const auto place = [this](const QWidget* widget) {
            return QRect(widget->mapTo(dialog_.get(), QPoint(0, 0)), widget->size());
        };
        for (const Control& spec : kControls) {
            // Entries with id 0 cannot be looked up by id, so they are passed over.
            if (spec.id == 0) {
                continue;
            }
            QWidget* widget = dialog_->Control(spec.id);
            QVERIFY2(widget != nullptr, qPrintable(QString::number(spec.id)));
            QCOMPARE(widget->isVisible(), !spec.hidden);
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                QCOMPARE(button->text(), QString::fromUtf8(spec.text));
            }
            QCOMPARE(place(widget), DialogUnitsToPixels(spec.x, spec.y, spec.width, spec.height));
        }
        // A fixed rectangle in pixels. The loop above converts units with DialogUnitsToPixels and
        // would not notice if that conversion itself changed.
        QCOMPARE(place(dialog_->Control(kFindButton)), QRect(227, 8, 87, 22));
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
            // A hidden column still counts among the 13, so the indexes used elsewhere, such as 3
            // for the realm, include it.
            QVERIFY(view->isColumnHidden(2));
            QCOMPARE(view->columnWidth(8), 240);
            QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
            QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);
            QVERIFY(view->showGrid());
        }
    }

    void enterAnywherePressesTheFindButton() {
        // Return in the name box, the keypad's Enter in a list and Return on another button must
        // each press the find button: three clicks in all. The settings button must not take the
        // key for itself.
        QSignalSpy clicks(Button(kFindButton), &QPushButton::clicked);
        PressIn(dialog_->Control(kNameEdit), Qt::Key_Return);
        PressIn(dialog_->Control(kWatchList), Qt::Key_Enter);
        PressIn(dialog_->Control(kSettingsButton), Qt::Key_Return);
        QCOMPARE(clicks.count(), 3);
        // With an empty name box every press only asks for a name.
        QCOMPARE(messages_, QStringList(3, QStringLiteral("플레이어 이름을 입력하세요.")));
        // A refused search may leave no trace of work: the caption is the idle one and the refresh
        // button is still enabled.
        QVERIFY(dialog_->windowTitle().endsWith(QStringLiteral("플레이어 이름을 입력하세요.")));
        QCOMPARE(Button(kFindButton)->text(), QStringLiteral("찾기 [Enter]"));
        QVERIFY(dialog_->Control(kRefreshButton)->isEnabled());

        // A disabled find button has to swallow the press, so the count stays at 3.
        Button(kFindButton)->setEnabled(false);
        PressIn(dialog_->Control(kNameEdit), Qt::Key_Return);
        QCOMPARE(clicks.count(), 3);
    }

    void escapeIsSwallowed() {
        // QDialog normally answers Escape with reject(), also when a child widget has the focus
        // and ignores the key. rejected catches that route, and finished catches any other that
        // ends the dialog.
        QSignalSpy rejected(dialog_.get(), &QDialog::rejected);
        QSignalSpy finished(dialog_.get(), &QDialog::finished);
        for (int id : {kNameEdit, kSearchList, kWatchList}) {
            PressIn(dialog_->Control(id), Qt::Key_Escape);
        }
        QCOMPARE(rejected.count(), 0);
        QCOMPARE(finished.count(), 0);
        QVERIFY(dialog_->isVisible());
    }

    void theWindowHasItsIcon() {
        QVERIFY(!dialog_->windowIcon().isNull());
        // A QIcon can be non-null and still yield no picture, for example when its file cannot be
        // read, so a pixmap is requested as well.
        QVERIFY(!dialog_->windowIcon().pixmap(32, 32).isNull());
    }

    void aboutBoxShowsEveryLineWholeInTheWindowsFont() {
        AboutBoxSeen seen;
        // Armed before the box opens, because ShowAboutBox does not return until the box is
        // closed.
        CloseAboutBoxWhenShown(seen);
        dialog_->ShowAboutBox();
        QCOMPARE(seen.shown, 1);
        QCOMPARE(seen.title, QStringLiteral("Lumenrook 정보"));
        QCOMPARE(seen.lines.size(), 2);
        QCOMPARE(seen.lines.constFirst(), QStringLiteral("Lumenrook, 버전 1.0"));
        // Comparing with an empty list, rather than checking a flag, prints the lines that were
        // cut when it fails.
        QCOMPARE(seen.cutLines, QStringList());
        QCOMPARE(seen.fonts, QStringList(2, dialog_->font().family()));
        QVERIFY(seen.iconDrawn);
    }

    void f1OpensTheAboutBox() {
        // Keyboard shortcuts depend on the active window, so being visible is not enough here.
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
        AboutBoxSeen seen;
        CloseAboutBoxWhenShown(seen);
        QTest::keyClick(dialog_->Control(kNameEdit), Qt::Key_F1);
        // Compared without waiting: the box opens, is read and is closed while keyClick is still
        // running.
        QCOMPARE(seen.shown, 1);
        QCOMPARE(seen.title, QStringLiteral("Lumenrook 정보"));
    }

    void theBackgroundMenuOpensTheAboutBox() {
        const std::optional<QPoint> background = BackgroundPoint();
        QVERIFY(background.has_value());
        AboutBoxSeen seen;
        QStringList items;
        WhenShown([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); },
                  [&](QWidget* popup) {
                      auto* menu = qobject_cast<QMenu*>(popup);
                      for (const QAction* action : menu->actions()) {
                          items << action->text();
                      }
                      // The second watch is set up before the menu item is clicked, since the box
                      // may open, with an event loop of its own, before that click returns.
                      CloseAboutBoxWhenShown(seen);
                      QAction* about = menu->actions().constFirst();
                      QTest::mouseClick(menu, Qt::LeftButton, {},
                                        menu->actionGeometry(about).center());
                  });
        // Through the window, as the platform delivers it: that is what makes a context menu.
        QTest::mouseClick(dialog_->windowHandle(), Qt::RightButton, {}, *background);
        // The texts were copied out while the menu was open. The &A in brackets marks the item's
        // access key and is part of the text.
        QCOMPARE(items, QStringList({QStringLiteral("Lumenrook 정보(&A)...")}));
        // Waits, unlike the F1 test, so the about box may also come up after the right click has
        // returned.
        QTRY_COMPARE(seen.shown, 1);
        QCOMPARE(seen.title, QStringLiteral("Lumenrook 정보"));
    }

    void messageBoxesShowTheirTextAsItIsWithTheirIcon() {
        // Takes out the handler from init, so that a real QMessageBox is built and can be
        // inspected.
        SetMessageBoxHandler({});
        // With automatic format detection Qt would take this for rich text, hide the tags and
        // style the name. The box has to show the characters as they stand.
        const QString text = QStringLiteral("<b>서리불꽃</b><img src=x> 캐릭터가 없습니다.");
        for (const auto& [icon, expected] :
             {std::pair{MessageIcon::Warning, QMessageBox::Warning},
              std::pair{MessageIcon::Information, QMessageBox::Information}}) {
            // The starting values differ from the expected ones, so the comparisons fail if the
            // box was not inspected.
            Qt::TextFormat format = Qt::AutoText;
            QString shown;
            QMessageBox::Icon shownIcon = QMessageBox::NoIcon;
            WhenShown([] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
                      [&](QWidget* box) {
                          auto* message = qobject_cast<QMessageBox*>(box);
                          format = message->textFormat();
                          shown = message->text();
                          shownIcon = message->icon();
                          // Pressing OK ends the box and lets ShowMessageBox return, after which
                          // the three copies can be compared.
                          message->button(QMessageBox::Ok)->click();
                      });
            ShowMessageBox(dialog_.get(), text, icon);
            QCOMPARE(format, Qt::PlainText);
            QCOMPARE(shown, text);
            QCOMPARE(shownIcon, expected);
        }
    }

    void theKeyboardMovesThePanelToTheNextRow() {
        const std::vector<std::pair<QString, QString>> characters{
            {QStringLiteral("가로나"), QStringLiteral("첫째")},
            {QStringLiteral("데스윙"), QStringLiteral("둘째")},
        };
        // Each character goes into both the list of records and the list of displayed lines, at
        // the same index. Filling only one would leave the shown rows and the data behind them out
        // of step.
        for (const auto& [realm, name] : characters) {
            CharacterRow row;
            row.realmName = realm;
            row.characterName = name;
            dialog_->SearchList().AppendRow(row);
            dialog_->SearchLines().InsertLine(dialog_->SearchLines().LineCount(),
                                              LineCellsFor(row));
        }
        auto* view = qobject_cast<QTableView*>(dialog_->Control(kSearchList));
        const QModelIndex first = view->model()->index(0, 4);
        // The click makes the first row current and the view focused, the starting point for the
        // arrow key. The coordinates are the viewport's, where the table paints its cells.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(first).center());
        const CRaidProgressDlg& panel = dialog_->RaidPanel();
        QCOMPARE(panel.CellText(RaidPanel::kHeaderId),
                 QStringLiteral("< 가로나-첫째 던전 진행 상황 >"));

        // No click this time: moving the current row by key alone has to update the panel.
        QTest::keyClick(view, Qt::Key_Down);
        QCOMPARE(panel.CellText(RaidPanel::kHeaderId),
                 QStringLiteral("< 데스윙-둘째 던전 진행 상황 >"));
    }

    void busyStateSwitchesTheActionControlsExceptOne() {
        const std::vector<int> switched{kAddToWatchButton, kSaveWatchButton, kLoadRecentButton,
                                        kLoadOtherButton,  kRefreshButton,   kQuickSearchBox};
        // The first argument says whether the controls become enabled, and the second names the
        // one control that is exempt. The settings button is not among the switched ones and stays
        // usable.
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
        // With the exemption moved to the refresh button, the find button is disabled like the
        // others, which shows that it is exempt only by its id.
        dialog_->SetBusyState(false, kRefreshButton);
        QVERIFY(!Button(kFindButton)->isEnabled());
        QVERIFY(Button(kRefreshButton)->isEnabled());
        // Everything is enabled again first, so that a change made while the window is hidden
        // would show in the last check.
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
        // While join blocks the window's thread no event is handled, so both calls have to return
        // without waiting for that thread; otherwise the test would hang here. What they posted
        // arrives afterwards, as QTRY_VERIFY runs the event loop.
        worker.join();
        QTRY_VERIFY(!Button(kFindButton)->isEnabled());
        QTRY_VERIFY(dialog_->windowTitle().endsWith(QStringLiteral("플레이어를 찾고 있습니다.")));
    }

    void quickSearchBoxFollowsAndSetsTheSetting() {
        auto* box = qobject_cast<QCheckBox*>(dialog_->Control(kQuickSearchBox));
        QVERIFY(!box->isChecked());
        QVERIFY(box->toolTip().contains(QStringLiteral("간단한 캐릭터 정보만 확인합니다.")));
        QTest::mouseClick(box, Qt::LeftButton);
        // Checks the record in memory right after the click, before anything is closed or
        // reloaded.
        QCOMPARE(dialog_->SettingsRecord().Snapshot().quickSearch, 1);

        // The next start shows the saved state.
        dialog_.reset();
        // The old dialog is gone before the new one is built, and home_ is kept, so the setting
        // can travel only through what was saved. The old box pointer is dangling by now and is
        // looked up again.
        dialog_ = std::make_unique<CLumenrookDlg>();
        box = qobject_cast<QCheckBox*>(dialog_->Control(kQuickSearchBox));
        QVERIFY(box->isChecked());
    }

    void linkButtonsOpenTheirAddresses() {
        QStringList opened;
        // Records the targets in place of opening them on the desktop.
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
        // Waits up to 15 seconds for the final status, as the search runs on worker threads. The
        // waits after it cover the rest of the work: idle caption, focus back in the name box and
        // no live worker. Only then can a click on the list not race with a late update.
        QTRY_COMPARE_WITH_TIMEOUT(dialog_->windowTitle(),
                                  BuildStamp::Title(QStringLiteral(
                                      "18개의 서버에서 총 4 (110레벨 3)개의 캐릭터를 찾았습니다.")),
                                  15000);
        QTRY_COMPARE_WITH_TIMEOUT(Button(kFindButton)->text(), QStringLiteral("찾기 [Enter]"),
                                  5000);
        QTRY_VERIFY(name->hasFocus());
        QTRY_VERIFY(dialog_->Work().liveWorkers.load() == 0);

        auto* view = qobject_cast<QTableView*>(dialog_->Control(kSearchList));
        // Of the 4 characters found, 3 are at level 110, and the list shows 3 rows.
        QCOMPARE(view->model()->rowCount(), 3);
        const QModelIndex second = view->model()->index(1, 4);
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(second).center());

        // What the sandbox holds for the three characters, keyed by realm (times in Seoul).
        struct Shown {
            // The cells pair a panel control id with the text expected in it.
            const char* lastUpdate;
            const char* keystone;
            std::vector<std::pair<int, const char*>> cells;
        };
        const std::map<QString, Shown> expected{
            {QStringLiteral("가로나"),
             {"마지막 확인시간 : 2017-04-14 18:09:22",
              "2+: 12    / 5+: 4     / 10+: 0     / 15+: 0    ",
              {{1012, "2"}, {1013, "7"}, {1014, "0"}, {1088, "1"}, {1089, "5"}, {1090, "7"}}}},
            {QStringLiteral("데스윙"),
             {"마지막 확인시간 : 2017-02-18 00:47:34",
              "2+: 31    / 5+: 22    / 10+: 9     / 15+: 1    ",
              {{1012, "4"}, {1013, "5"}, {1014, "0"}, {1088, "2"}, {1089, "5"}, {1090, "6"}}}},
            {QStringLiteral("불타는 군단"),
             {"마지막 확인시간 : 2017-02-25 15:20:29",
              "2+: 5     / 5+: 0     / 10+: 0     / 15+: 0    ",
              {{1012, "2"}, {1013, "5"}, {1014, "7"}, {1088, "1"}, {1089, "7"}, {1090, "6"}}}},
        };
        // The row order is not taken for granted: the realm is read from the clicked row and
        // selects the expected values. It is checked first because std::map::at throws for an
        // unknown key.
        const QString realm = view->model()->index(1, 3).data().toString();
        QVERIFY2(expected.contains(realm), qPrintable(realm));
        const CRaidProgressDlg& panel = dialog_->RaidPanel();
        QCOMPARE(panel.CellText(RaidPanel::kHeaderId),
                 QStringLiteral("< ") + realm + QStringLiteral("-서리불꽃 던전 진행 상황 >"));
        const Shown& shown = expected.at(realm);
        QCOMPARE(panel.CellText(RaidPanel::kLastUpdateId), QString::fromUtf8(shown.lastUpdate));
        // Each count is padded with blanks to five places, the last one included, so trailing
        // blanks matter in this comparison.
        QCOMPARE(panel.CellText(RaidPanel::kKeystoneId), QString::fromUtf8(shown.keystone));
        for (const auto& [id, text] : shown.cells) {
            QVERIFY2(panel.CellText(id) == QString::fromUtf8(text),
                     qPrintable(QString::number(id)));
        }
        // None of them has killed a boss on the mythic difficulty.
        QCOMPARE(panel.CellText(1091), QStringLiteral("0"));
    }

    void closeWithoutWorkEndsAtOnceAndWritesTheSettings() {
        // Queued before RunModal blocks, the close fires once the modal loop handles events.
        QTimer::singleShot(0, dialog_.get(), [this] { dialog_->close(); });
        dialog_->RunModal();
        QVERIFY(!dialog_->isVisible());
        // The file is looked for after the dialog has been destroyed, while the home folder still
        // exists.
        dialog_.reset();
        QVERIFY(QFile::exists(home_->FilePath(QStringLiteral("DATA/Lumenrook.ini"))));
    }

    // Settings that cannot be written (a file stands where the data folder belongs) are not
    // lost in silence: the close says so, once.
    void aSettingsSaveThatFailsAtCloseSaysSo() {
        const QString data = home_->FilePath(QStringLiteral("DATA"));
        // The folder has to be removed first, as a file cannot take its name while it exists. The
        // empty file then keeps a folder from being created there.
        QVERIFY(QDir(data).removeRecursively());
        QFile file(data);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QTimer::singleShot(0, dialog_.get(), [this] { dialog_->close(); });
        dialog_->RunModal();
        QCOMPARE(messages_, QStringList({QStringLiteral("파일 저장 실패")}));
        dialog_.reset();
        // Destroying the dialog must not report the same failure a second time, so the count is
        // still 1.
        QCOMPARE(messages_.size(), 1);
    }

    void closeDuringWorkHidesAndWaitsForTheBusyFlag() {
        WorkState& work = dialog_->Work();
        // Plays the part of a running search: no worker exists, only the flag the window looks at.
        work.busy = 1;
        bool hiddenWhileBusy = false;
        QTimer::singleShot(0, dialog_.get(), [&] {
            dialog_->close();
            // Read as soon as close() returns, while busy is still 1, so it shows that hiding does
            // not wait for the work to end.
            hiddenWhileBusy = !dialog_->isVisible();
        });
        // The work notices the stop request and ends a little later.
        QTimer::singleShot(200, dialog_.get(), [&] {
            // 200 ms after the close was requested the work has been told to stop, but closing is
            // still 0 because busy has not dropped. Clearing busy next lets the close go through.
            QVERIFY(work.stop.load() == 1);
            QVERIFY(work.closing.load() == 0);
            work.busy = 0;
        });
        QSignalSpy closed(dialog_.get(), &CLumenrookDlg::Closed);
        dialog_->RunModal();
        QVERIFY(hiddenWhileBusy);
        // The window has to announce its end exactly once, though it was hidden first and finished
        // later.
        QCOMPARE(closed.count(), 1);
        QCOMPARE(work.closing.load(), 1);
        QCOMPARE(work.busy.load(), 0);
    }
};

// The moc include below belongs to the Q_OBJECT class defined in this source file.
LUMENROOK_WIDGET_TEST(MainWindowTest)
#include "MainWindowTest.moc"
