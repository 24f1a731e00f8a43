/*
 * Checks the texts a CRaidProgressDlg shows in its numbered cells, before it has a row and after
 * ShowRow. A new panel is built before each test function and dropped after it, so no row carries
 * over. The tests start from a row with all kills at zero, change what they need, hand it to
 * ShowRow and read it back through CellText by cell id.
 */
#include "raid/CRaidProgressDlg.h"
#include "support/WidgetTestMain.h"

#include <QLabel>
#include <QTest>

#include <memory>

// addColumn and QFETCH carry the clears through Qt's metatype system, which has to know the type.
Q_DECLARE_METATYPE(KeystoneClears)

namespace {

// A row with every count at zero; a default row has its kills unknown (-1).
CharacterRow ZeroRow() {
    CharacterRow row;
    // Twenty bosses with four difficulties each make the 80 kill cells 1012 to 1091.
    for (int boss = 0; boss < 20; ++boss) {
        KillsAt(row, boss) = {0, 0, 0, 0};
    }
    return row;
}

}  // namespace

class RaidProgressDlgTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<CRaidProgressDlg> panel_;

private slots:
    void init() { panel_ = std::make_unique<CRaidProgressDlg>(nullptr); }
    void cleanup() { panel_.reset(); }

    void beforeAnyRowEveryCellShowsAHyphen() {
        for (int id = 1012; id <= 1091; ++id) {
            QCOMPARE(panel_->CellText(id), QStringLiteral("-"));
        }
        QCOMPARE(panel_->CellText(1011), QStringLiteral("< 캐릭터 던전 진행 상황 >"));
        QCOMPARE(panel_->CellText(1093), QStringLiteral("마지막 확인시간 : ----.--.--"));
    }

    void anEmptyRowLeavesOnlyTheHyphenAndZeroes() {
        panel_->ShowRow(ZeroRow());
        // Realm and character are both empty here, so the hyphen that joins them stands alone.
        QCOMPARE(panel_->CellText(1011), QStringLiteral("< - 던전 진행 상황 >"));
        QCOMPARE(panel_->CellText(1093), QStringLiteral("마지막 확인시간 : "));
        QCOMPARE(panel_->CellText(1092),
                 QStringLiteral("2+: 0     / 5+: 0     / 10+: 0     / 15+: 0    "));
        for (int id = 1012; id <= 1091; ++id) {
            QCOMPARE(panel_->CellText(id), QStringLiteral("0"));
        }
    }

    void killsLandInTheirBossAndDifficultyCells() {
        CharacterRow row = ZeroRow();
        row.nightFortressKills[9] = {3, 2, 1, 0};      // 굴단
        row.trialOfValorKills[0] = {-1, -1, -1, -1};   // 오딘, not on the page
        row.emeraldNightmareKills[0] = {7, 0, 0, 0};   // 니센드라
        row.emeraldNightmareKills[1] = {0, 0, 0, 12};  // 엘레레스 랜퍼럴
        panel_->ShowRow(row);
        // A cell id is 1012 + 4 * boss + difficulty. The second boss's fourth count, 12, is at
        // 1012 + 4 + 3 = 1019, and the twentieth boss starts at 1012 + 76 = 1088. Cells 1039 and
        // 1044 show that the -1 values do not spill over.
        const std::vector<std::pair<int, const char*>> expected{
            {1088, "3"},  {1089, "2"},  {1090, "1"},  {1091, "0"}, {1040, "-1"},
            {1041, "-1"}, {1042, "-1"}, {1043, "-1"}, {1044, "0"}, {1039, "0"},
            {1012, "7"},  {1013, "0"},  {1019, "12"}, {1020, "0"},
        };
        for (const auto& [id, text] : expected) {
            QVERIFY2(panel_->CellText(id) == QString::fromUtf8(text),
                     qPrintable(QString::number(id)));
        }
    }

    void keystoneClearsStandInFixedWidths_data() {
        QTest::addColumn<KeystoneClears>("clears");
        QTest::addColumn<QString>("line");
        QTest::newRow("12 4 0 0") << KeystoneClears{12, 4, 0, 0}
                                  << QStringLiteral(
                                         "2+: 12    / 5+: 4     / 10+: 0     / 15+: 0    ");
        // Counts are padded to five places but never cut: 123456 keeps its six digits and moves
        // the rest of the line by one.
        QTest::newRow("wider than five")
            << KeystoneClears{123456, -1, 99999, 7}
            << QStringLiteral("2+: 123456 / 5+: -1    / 10+: 99999 / 15+: 7    ");
    }

    void keystoneClearsStandInFixedWidths() {
        QFETCH(KeystoneClears, clears);
        QFETCH(QString, line);
        CharacterRow row = ZeroRow();
        row.keystoneClears = clears;
        panel_->ShowRow(row);
        QCOMPARE(panel_->CellText(1092), line);
    }

    void outsideTextIsShownAsItIs() {
        CharacterRow row = ZeroRow();
        row.realmName = QStringLiteral("<span style=\"color:red\">가로나</span>");
        row.characterName = QStringLiteral("<i>서리</i>&amp;");
        row.lastUpdated = QStringLiteral("<b>굵게</b><img src=x>");
        panel_->ShowRow(row);
        QCOMPARE(
            panel_->CellText(1011),
            QStringLiteral(
                "< <span style=\"color:red\">가로나</span>-<i>서리</i>&amp; 던전 진행 상황 >"));
        QCOMPARE(panel_->CellText(1093),
                 QStringLiteral("마지막 확인시간 : <b>굵게</b><img src=x>"));
        // CellText gives the same string whether or not a label would render the markup, so the
        // format of the labels is checked as well. Without the check for an empty list the loop
        // could pass with nothing looked at.
        const auto labels = panel_->findChildren<QLabel*>();
        QVERIFY(!labels.isEmpty());
        for (const QLabel* label : labels) {
            QVERIFY2(label->textFormat() == Qt::PlainText, qPrintable(label->text()));
        }
    }
};

LUMENROOK_WIDGET_TEST(RaidProgressDlgTest)
#include "RaidProgressDlgTest.moc"
