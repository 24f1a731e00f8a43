/*
 * Opens character detail windows and checks what they show: the report, the raid rows, the
 * picture, the failure verdicts and how they close. Most tests right-click a line of the main
 * window's search list and let the download run against one sandbox server, whose faults shape the
 * answers. The tests about picture size, row layout and outside texts instead build a lone window
 * through ReadWindow and hand it a finished detail, which needs no sandbox. Before each test init
 * makes a fresh home and main window, and cleanup takes them down in reverse, while message boxes
 * and opened links land in lists.
 */
#include "app/CLumenrookDlg.h"

#include "Sandbox.h"
#include "app/BuildStamp.h"
#include "app/MainWindowTemplate.h"
#include "detail/CLinkedListControl.h"
#include "lists/ListColumns.h"
#include "lists/ListLines.h"
#include "platform/DialogUnits.h"
#include "platform/MessageBoxes.h"
#include "platform/Shell.h"
#include "service/CurlHttpClient.h"
#include "service/ServiceAddresses.h"
#include "settings/Settings.h"
#include "support/ScriptedHttpClient.h"
#include "support/TempHome.h"
#include "support/WidgetTestMain.h"

#include <QBuffer>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace MainWindowTemplate;

namespace {

// Drops the status and busy reports a detail window sends its host, so that a window can live in a
// test without a main window behind it.
class SilentHost : public DetailHost {
public:
    void ShowStatus(const QString&) override {}
    void SetBusyState(bool, int) override {}
};

// A detail window of its own whose document has been read: the report is built from the
// detail given, and the picture comes from the pictures client.
struct ReadWindow {
    ReadWindow(HttpClient& pictures, const CharacterDetail& detail) : pictures_(pictures) {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmName = row.realmSlug = QStringLiteral("아즈샤라");
        row.characterName = QStringLiteral("검은방패");
        window = std::make_unique<CAdvancedCharInfoDlg>(
            row, CAdvancedCharInfoDlg::Services{http_, pictures_, settings_, host_}, nullptr);
        // The spy must listen before DownloadEnded, which sets the picture going; a signal sent
        // earlier than the spy exists would be lost and the wait for it would time out.
        pictured =
            std::make_unique<QSignalSpy>(window.get(), &CAdvancedCharInfoDlg::PictureSettled);
        // Called by hand in place of a real download: the window goes on as if its document had
        // arrived and been read with success.
        window->DownloadEnded(true, detail);
    }

    // The order of the members matters. The window holds references to the clients, settings and
    // host, so it is declared after them and destroyed before them; the spy, which watches the
    // window, goes first of all.
    CurlHttpClient http_;
    HttpClient& pictures_;
    SettingsStore settings_;
    SilentHost host_;
    std::unique_ptr<CAdvancedCharInfoDlg> window;
    std::unique_ptr<QSignalSpy> pictured;
};

// Where a widget can paint in the window: its rectangle cut by every widget it lies in.
QRect PaintedRect(const QWidget* widget, const QWidget* window) {
    // Works in the window's coordinates and narrows the rectangle at each parent on the way up. A
    // label 20 pixels high at y 275, in an area whose last row is y 289, keeps 15 rows. A widget
    // scrolled wholly out of sight gives an empty rectangle, which intersects nothing.
    QRect painted(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* outer = widget->parentWidget(); outer != nullptr && outer != window;
         outer = outer->parentWidget()) {
        painted &= QRect(outer->mapTo(window, QPoint(0, 0)), outer->size());
    }
    return painted & window->rect();
}

QByteArray Png(const QSize& size) {
    // One bit per pixel and a single value throughout, so the image packs very small: 5600 x 5600
    // pixels take 3,920,000 bytes raw, yet the PNG stays below the 150000 bytes the picture test
    // allows.
    QImage image(size, QImage::Format_Mono);
    image.fill(1);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace

// Detail windows opened from the main window's lists against the sandbox.
class DetailWindowTest : public QObject {
    Q_OBJECT

private:
    // One server serves the whole run, which is why init has to clear the faults a previous test
    // left. The home and the window below are made anew for each test.
    Sandbox sandbox_;
    std::unique_ptr<TempHome> home_;
    std::unique_ptr<CLumenrookDlg> dialog_;
    QStringList messages_;
    QStringList opened_;

    // Fills the row list and the line model together, as a search result needs both, without
    // running a search. The realm's name doubles as its slug.
    void AddSearchLine(const char* realm, const char* name) {
        CharacterRow row;
        row.locale = QStringLiteral("ko_KR");
        row.realmName = QString::fromUtf8(realm);
        row.realmSlug = row.realmName;
        row.characterName = QString::fromUtf8(name);
        dialog_->SearchList().AppendRow(row);
        dialog_->SearchLines().InsertLine(dialog_->SearchLines().LineCount(), LineCellsFor(row));
    }

    // A right click on the line, through the window as the platform delivers it.
    CAdvancedCharInfoDlg* OpenFromLine(int line) {
        // The cell's rectangle is in viewport coordinates and is mapped to the main window,
        // because the click goes to the native window handle and Qt finds the widget under it. A
        // click sent straight to the view would skip that routing.
        auto* view = qobject_cast<QTableView*>(dialog_->Control(kSearchList));
        const QPoint at = view->viewport()->mapTo(
            dialog_.get(),
            view->visualRect(view->model()->index(line, ListColumns::kCharacter)).center());
        // The count from before the click tells a new window from those already open, so the
        // helper also works when called twice in a row. The newest window is the last one; null
        // means that none appeared in time.
        const size_t before = dialog_->DetailWindows().Windows().size();
        QTest::mouseClick(dialog_->windowHandle(), Qt::RightButton, {}, at);
        if (!QTest::qWaitFor([&] { return dialog_->DetailWindows().Windows().size() > before; })) {
            return nullptr;
        }
        return dialog_->DetailWindows().Windows().back();
    }

    static QString Label(const CAdvancedCharInfoDlg* window, int id) {
        return qobject_cast<QLabel*>(window->Control(id))->text();
    }

    static QStringList ReportTexts(const CAdvancedCharInfoDlg* window) {
        QStringList texts;
        // The report's labels are told apart by having no object name and by lying directly in the
        // window. Named controls are left out by the first rule, and the raid rows, which lie
        // inside the scroll area, by the second.
        for (const QLabel* label : window->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (label->objectName().isEmpty()) {
                texts << label->text();
            }
        }
        return texts;
    }

    // The labels of the raid rows, below and right of the first row's place, as created.
    // The raid rows, in the order they were made, from the area that scrolls them.
    static QStringList RaidTexts(const CAdvancedCharInfoDlg* window) {
        QStringList texts;
        const auto* area = window->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
        if (area != nullptr && area->widget() != nullptr) {
            for (const QLabel* label :
                 area->widget()->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
                texts << label->text();
            }
        }
        return texts;
    }

    void WaitForDownload(const CAdvancedCharInfoDlg* window) {
        // Two steps in this order: the detail window hides control 1098 when its download is over,
        // then the main window enables its find button again. Tests that read the main window's
        // title or buttons rely on the second.
        QTRY_VERIFY_WITH_TIMEOUT(!window->Control(1098)->isVisible(), 15000);
        QTRY_VERIFY(dialog_->Control(kFindButton)->isEnabled());
    }

private slots:
    void initTestCase() {
        QVERIFY(sandbox_.Start(0) > 0);
        ServiceAddresses::Configure(sandbox_.Root());
    }

    // The handlers come before the window so that no message box can block a test and no link
    // reaches the real shell. The home also precedes the window, whose settings are kept there.
    void init() {
        messages_.clear();
        opened_.clear();
        sandbox_.ClearFaults();
        SetMessageBoxHandler([this](const QString& text, MessageIcon) { messages_ << text; });
        SetShellOpenHandler([this](const QString& target) { opened_ << target; });
        home_ = std::make_unique<TempHome>();
        dialog_ = std::make_unique<CLumenrookDlg>();
        dialog_->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("key"); });
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    // The window goes first, while the home and the handlers it may still use exist. The handlers
    // capture this object and are taken out last.
    void cleanup() {
        dialog_.reset();
        home_.reset();
        SetShellOpenHandler({});
        SetMessageBoxHandler({});
    }

    void aRightClickOpensTheReportAndThePicture() {
        AddSearchLine("아즈샤라", "검은방패");
        CAdvancedCharInfoDlg* window = OpenFromLine(0);
        QVERIFY(window != nullptr);
        QCOMPARE(window->windowTitle(), QStringLiteral("[ ko_KR ] 검은방패 - 아즈샤라"));
        QVERIFY(window->isVisible());
        QCOMPARE(window->pos(), dialog_->mapToGlobal(QPoint(0, 0)) + QPoint(300, 0));
        // Listens before the wait for the download, as the picture may settle while that wait
        // runs.
        QSignalSpy pictured(window, &CAdvancedCharInfoDlg::PictureSettled);
        WaitForDownload(window);

        QVERIFY2(Label(window, 1097).startsWith(QStringLiteral("다운로드 완료 (응답: ")),
                 qPrintable(Label(window, 1097)));
        QVERIFY(Label(window, 1097).contains(QStringLiteral(" Bytes, 분석완료 : ")));
        QVERIFY(Label(window, 1097).endsWith(QStringLiteral("ms")));
        QVERIFY(Label(window, 1099).startsWith(QStringLiteral("- 마지막 수정시간 \t: ")));
        const QStringList report = ReportTexts(window);
        QVERIFY(report.contains(QStringLiteral("- 캐릭명 \t\t: 검은방패")));
        QVERIFY(report.contains(QStringLiteral("=========== 능력치 ===========")));
        QVERIFY(Label(window, 1103).startsWith(QStringLiteral("쐐기돌 클리어 : 2+: 48   ")));
        QCOMPARE(dialog_->windowTitle(),
                 BuildStamp::Title(QStringLiteral("캐릭터 상세정보 수집완료")));

        // A raid is chosen, and the talent buttons open the calculator.
        auto* raids = qobject_cast<QComboBox*>(window->Control(1101));
        QVERIFY(raids->isVisible());
        QVERIFY(raids->count() > 0);
        // The last raid of the list is the one chosen at the start.
        QCOMPARE(raids->currentIndex(), raids->count() - 1);
        auto* talent = window->findChild<QPushButton*>(QStringLiteral("ctl30000"));
        QVERIFY(talent != nullptr);
        QVERIFY(talent->text().endsWith(QStringLiteral("\n특성 계산기에서 보기")));
        // Press and release are sent apart, and the size check below expects the pair to open the
        // calculator exactly once.
        QTest::mousePress(talent, Qt::LeftButton);
        QTest::mouseRelease(talent, Qt::LeftButton);
        QCOMPARE(opened_.size(), 1);
        QVERIFY(opened_.front().startsWith(ServiceAddresses::Current().TalentCalculator()));

        // QSignalSpy::wait reports only signals that arrive after the call. The second condition
        // covers a picture that had already settled during the steps above.
        QVERIFY(pictured.wait(10000) || !window->Picture().isNull());
        QVERIFY(!window->Picture().isNull());
        QVERIFY(messages_.isEmpty());
    }

    void choosingAnotherRaidReplacesItsRows() {
        AddSearchLine("아즈샤라", "검은방패");
        CAdvancedCharInfoDlg* window = OpenFromLine(0);
        QVERIFY(window != nullptr);
        WaitForDownload(window);
        auto* raids = qobject_cast<QComboBox*>(window->Control(1101));
        QCOMPARE(raids->count(), 5);
        QCOMPARE(raids->currentText(), QStringLiteral("밤의 요새"));
        // One heading and two labels for each of ten bosses, a name and its counts: 1 + 2 * 10 =
        // 21.
        QCOMPARE(RaidTexts(window).size(), 1 + 2 * 10);

        raids->setFocus();
        // Key up moves from the last raid to the one before it. Its three bosses give 1 + 2 * 3 =
        // 7 labels, and comparing the whole list proves that none of the 21 earlier ones stayed
        // behind.
        QTest::keyClick(raids, Qt::Key_Up);
        QCOMPARE(raids->currentText(), QStringLiteral("용맹의 시험"));
        QCOMPARE(RaidTexts(window), QStringList({
                                        QStringLiteral(" 공찾   일반   영웅   신화"),
                                        QStringLiteral("오딘 :"),
                                        QStringLiteral("   1      1      3      4"),
                                        QStringLiteral("구아름 :"),
                                        QStringLiteral("   2      7      7      0"),
                                        QStringLiteral("헬리아 :"),
                                        QStringLiteral("   3      3      6      1"),
                                    }));
    }

    // Each case arranges one way for the download to fail and names the status text it must lead
    // to. The main window has to recover the same way in each: buttons enabled, the usual closing
    // title and no message box.
    void failuresShowTheirVerdictAndNoReport() {
        struct Case {
            const char* name;
            std::function<void()> arrange;
            const char* status;
        };
        const std::vector<Case> cases{
            {"no key",
             [this] { dialog_->SettingsRecord().Update([](Settings& s) { s.apiKey.clear(); }); },
             "유효한 API KEY가 필요합니다."},
            {"unknown character", [] {}, "응답 : 404, 요청 오류, 요청한 URL을 찾을 수 없습니다."},
            {"malformed",
             [this] {
                 sandbox_.AddFault(
                     {SandboxFaultMatch::PathPart, "/api/", {SandboxFaultKind::MalformedJson}});
             },
             "json 분석 실패"},
            {"inactive",
             [this] {
                 sandbox_.AddFault({SandboxFaultMatch::PathPart,
                                    "/api/",
                                    {SandboxFaultKind::AccountInactive, 200}});
             },
             "Account Inactivate"},
            {"nok",
             [this] {
                 sandbox_.AddFault(
                     {SandboxFaultMatch::PathPart, "/api/", {SandboxFaultKind::Nok, 200}});
             },
             "서버로 부터 NOT OK 응답을 수신했습니다."},
        };
        AddSearchLine("아즈샤라", "검은방패");
        AddSearchLine("아즈샤라", "없는캐릭터");
        for (const Case& c : cases) {
            qInfo("%s", c.name);
            // Faults and key are put back before arrange runs, since the case without a key
            // empties it and a fault left over would decide the next verdict.
            sandbox_.ClearFaults();
            dialog_->SettingsRecord().Update([](Settings& s) { s.apiKey = QStringLiteral("k"); });
            c.arrange();
            // The second line names a character the sandbox does not have, which is what draws the
            // 404; the other cases use the known one and fail through their own arrangement.
            CAdvancedCharInfoDlg* window =
                OpenFromLine(QByteArray(c.name) == "unknown character" ? 1 : 0);
            QVERIFY(window != nullptr);
            WaitForDownload(window);
            QCOMPARE(Label(window, 1097), QString::fromUtf8(c.status));
            QVERIFY(ReportTexts(window).isEmpty());
            QVERIFY(!window->Control(1101)->isVisible());
            QVERIFY(window->findChild<QPushButton*>(QStringLiteral("ctl30000")) == nullptr);
            QVERIFY(dialog_->Control(kRefreshButton)->isEnabled());
            QCOMPARE(dialog_->windowTitle(),
                     BuildStamp::Title(QStringLiteral("캐릭터 상세정보 수집완료")));
            window->close();
        }
        QVERIFY(messages_.isEmpty());
    }

    void closingDuringTheDownloadHidesAtOnceAndBuildsNothing() {
        // The answer is held back for 1500 ms, so the close below comes while the download still
        // runs.
        sandbox_.AddFault(
            {SandboxFaultMatch::PathPart, "/api/", {SandboxFaultKind::Latency, 0, 1500}});
        AddSearchLine("아즈샤라", "검은방패");
        CAdvancedCharInfoDlg* window = OpenFromLine(0);
        QVERIFY(window != nullptr);
        QPointer<CAdvancedCharInfoDlg> watched(window);
        window->close();
        QVERIFY(!window->isVisible());
        // The window is hidden by the close but its object lives on until the download has ended.
        // QPointer turns null once the object is deleted, which shows that it is not kept for
        // good.
        QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), 10000);
        QVERIFY(dialog_->DetailWindows().Windows().empty());
        QTRY_VERIFY(dialog_->Control(kFindButton)->isEnabled());
        QVERIFY(messages_.isEmpty());
    }

    void twoRightClicksOpenTwoWindows() {
        AddSearchLine("아즈샤라", "검은방패");
        CAdvancedCharInfoDlg* first = OpenFromLine(0);
        // No wait lies between the two clicks: the second must be accepted without the first
        // window's download having been waited for, and open a window of its own for the same
        // line.
        CAdvancedCharInfoDlg* second = OpenFromLine(0);
        QVERIFY(first != nullptr && second != nullptr && first != second);
        WaitForDownload(first);
        WaitForDownload(second);
        QCOMPARE(dialog_->DetailWindows().Windows().size(), size_t{2});
        QVERIFY(ReportTexts(first) == ReportTexts(second));
        QVERIFY(!ReportTexts(first).isEmpty());
    }

    void aPictureThatIsNoPictureLeavesTheControlBlank() {
        struct Case {
            const char* name;
            SandboxFault fault;
        };
        // One server answers with an error page, the other stalls for 30000 ms. The wait below
        // lasts 15000 ms, so in the second case the window has to give up on its own before the
        // server would.
        for (const Case& c : {Case{"not found", {SandboxFaultKind::HtmlPage, 404}},
                              Case{"stalled", {SandboxFaultKind::Stall, 0, 30000}}}) {
            qInfo("%s", c.name);
            sandbox_.ClearFaults();
            sandbox_.AddFault({SandboxFaultMatch::PathPart, "/render/", c.fault});
            AddSearchLine("아즈샤라", "검은방패");
            CAdvancedCharInfoDlg* window = OpenFromLine(dialog_->SearchLines().LineCount() - 1);
            QVERIFY(window != nullptr);
            QSignalSpy pictured(window, &CAdvancedCharInfoDlg::PictureSettled);
            WaitForDownload(window);
            QVERIFY(!ReportTexts(window).isEmpty());
            QVERIFY(pictured.wait(15000));
            QVERIFY(window->Picture().isNull());
        }
    }

    // A few kilobytes of picture may declare thousands of pixels a side: decoded whole, six
    // windows held most of a gigabyte.
    void aPictureIsDecodedNoLargerThanItsBox() {
        struct Case {
            const char* name;
            QSize declared;
            QSize decoded;
        };
        // The box is 381 x 284 pixels.
        for (const Case& c :
             {Case{"fits", {254, 189}, {254, 189}}, Case{"wide", {3000, 1000}, {381, 127}},
              Case{"tall", {1000, 2000}, {142, 284}},
              Case{"declares too much", {5600, 5600}, {0, 0}}}) {
            qInfo("%s", c.name);
            const QByteArray png = Png(c.declared);
            // Keeps the case honest: the file is small, so it must be the declared size that
            // limits the decoding.
            QVERIFY(png.size() < 150000);
            ScriptedHttpClient pictures;
            pictures.Script({ScriptedHttpClient::Body(png)});
            ReadWindow read(pictures, CharacterDetail{});
            QCOMPARE(read.window->Control(1095)->size(), QSize(381, 284));
            QVERIFY(read.pictured->wait(10000));
            QCOMPARE(read.window->Picture().size(), c.decoded);
        }
    }

    // Forty bosses' rows reached below the window's OK button and drew over it.
    void raidRowsStayAboveTheOkButton() {
        // Forty rows overflow the area and have to scroll, three fit; both the clipping and the
        // plain layout are covered.
        for (const int bosses : {40, 3}) {
            qInfo("%d bosses", bosses);
            CharacterDetail detail;
            DetailRaid raid;
            raid.name = QStringLiteral("공격대");
            for (int boss = 0; boss < bosses; ++boss) {
                raid.bosses.push_back({QStringLiteral("우두머리%1").arg(boss), {}});
            }
            detail.raids.push_back(raid);
            ScriptedHttpClient pictures;
            ReadWindow read(pictures, detail);
            read.window->show();
            QVERIFY(QTest::qWaitForWindowExposed(read.window.get()));
            const QWidget* window = read.window.get();
            const QRect ok = window->findChild<QPushButton*>(ControlName(1))->geometry();
            std::vector<QLabel*> names;
            for (QLabel* label : window->findChildren<QLabel*>()) {
                if (label->text().startsWith(QStringLiteral("우두머리"))) {
                    names.push_back(label);
                }
                // Tests what a label can paint, not its geometry: a row scrolled out of sight may
                // lie at the button's place by its coordinates without drawing there.
                QVERIFY2(!PaintedRect(label, window).intersects(ok), qPrintable(label->text()));
            }
            QCOMPARE(names.size(), size_t(bosses));
            // Each row can be brought into sight, whole.
            for (QLabel* name : {names.front(), names.back()}) {
                // Climbs from the label to the scroll area that holds it. Scrolling to the first
                // and then the last name covers both ends of the range, and equal sizes mean that
                // nothing of the label is cut off.
                QScrollArea* area = nullptr;
                for (QWidget* outer = name->parentWidget(); outer != nullptr && area == nullptr;
                     outer = outer->parentWidget()) {
                    area = qobject_cast<QScrollArea*>(outer);
                }
                QVERIFY(area != nullptr);
                area->ensureWidgetVisible(name, 0, 0);
                QCOMPARE(PaintedRect(name, window).size(), name->size());
            }
        }
    }

    // A right-to-left override in a name reversed the window's own words after it.
    void outsideTextsCannotReorderTheWindowsWords() {
        const QString override = QStringLiteral("\u202E");
        CharacterDetail detail;
        // Control characters go into each text used here that comes from outside: realm, name,
        // specialisation, role, raid and boss. Some stand before the text and some after it.
        detail.realm = QStringLiteral("아즈샤라") + override;
        detail.name = QStringLiteral("\u2067검은방패");
        detail.talents[0].specName = QStringLiteral("신성") + override;
        detail.talents[0].specRole = QStringLiteral("HEALING\u2069\u202D");
        detail.talents[0].selected = 1;
        DetailRaid raid;
        raid.name = QStringLiteral("공격대\u200F");
        raid.bosses.push_back({QStringLiteral("우두머리\u202B"), {}});
        detail.raids.push_back(raid);
        ScriptedHttpClient pictures;
        ReadWindow read(pictures, detail);
        // Gathers the title, labels, buttons and raid choices into one string, so that a control
        // character slipping through any of them is found by a single search.
        QStringList shown{read.window->windowTitle()};
        for (const QLabel* label : read.window->findChildren<QLabel*>()) {
            shown << label->text();
        }
        for (const QPushButton* button : read.window->findChildren<QPushButton*>()) {
            shown << button->text();
        }
        const auto* raids = qobject_cast<QComboBox*>(read.window->Control(1101));
        for (int item = 0; item < raids->count(); ++item) {
            shown << raids->itemText(item);
        }
        const QString all = shown.join(u'|');
        // The controls must be dropped, not replaced: the name and role, each with marks behind
        // it, still have to read as one plain phrase.
        QVERIFY(all.contains(QStringLiteral("신성 (HEALING)")));
        QVERIFY(all.contains(QStringLiteral("우두머리 :")));
        // The Arabic letter mark, the two direction marks, the embeddings and overrides with their
        // end, and the isolates with theirs: twelve characters, more than the texts above contain.
        for (const char16_t control :
             {u'\u061C', u'\u200E', u'\u200F', u'\u202A', u'\u202B', u'\u202C', u'\u202D',
              u'\u202E', u'\u2066', u'\u2067', u'\u2068', u'\u2069'}) {
            QVERIFY2(!all.contains(QChar(control)), qPrintable(QString::number(control, 16)));
        }
    }

    void closingTheMainWindowWithDetailWindowsOpenEndsCleanly() {
        // A byte every 500 ms keeps the detail window's download alive, so the main window closes
        // with work still under way. The test passes by coming to its end: RunModal has to return
        // and the reset has to finish its join.
        sandbox_.AddFault(
            {SandboxFaultMatch::PathPart, "/api/", {SandboxFaultKind::Trickle, 0, 500}});
        AddSearchLine("아즈샤라", "검은방패");
        QVERIFY(OpenFromLine(0) != nullptr);
        QTimer::singleShot(0, dialog_.get(), [this] { dialog_->close(); });
        dialog_->RunModal();
        dialog_.reset();  // joins the detail window's download, which is abandoned
    }
};

LUMENROOK_WIDGET_TEST(DetailWindowTest)
#include "DetailWindowTest.moc"
