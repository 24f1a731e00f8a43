/*
 * Builds a fixed grid of labels once and afterwards only changes their texts. The constructor
 * names each changeable label after its control id through AddLabel, and ShowRow and CellText find
 * the labels again by that name. The layout is in dialog units, which AddLabel turns into pixels.
 */
#include "raid/CRaidProgressDlg.h"

#include "platform/DialogUnits.h"
#include "platform/ShownText.h"
#include "raid/BossTable.h"
#include "raid/RaidPanel.h"

#include <QLabel>

#include <array>

namespace {

constexpr int kWidth = 225;  // dialog units
constexpr int kHeight = 523;
constexpr int kLabelHeight = 8;
constexpr int kTextWidth = 197;
constexpr int kCellWidth = 23;
// Left edges of the four difficulty columns: 96 + 23 ends at 119, four units before the next
// column at 123.
constexpr std::array<int, RaidPanel::kDifficulties> kCellX{96, 123, 150, 177};

struct RaidSection {
    const char* heading;
    int headingY;
    int firstBoss;
    std::array<int, 10> bossY;  // one per boss of the raid, in boss order
    // Ends the loop over bossY: a raid of 3 bosses leaves the other seven entries 0, which are no
    // positions.
    int bossCount;
};

// Listed from top to bottom, which is the reverse of the boss order, so firstBoss ties each
// section to its bosses in the table.
constexpr std::array<RaidSection, 3> kSections{{
    {"------------------- 밤의 요새 -------------------",
     64,
     10,
     {89, 101, 113, 125, 137, 149, 161, 172, 184, 196},
     10},
    {"------------------ 용맹의 시험 ------------------", 213, 7, {239, 251, 263}, 3},
    {"---------------- 에메랄드의 악몽 ----------------",
     280,
     0,
     {305, 317, 329, 341, 353, 365, 377},
     7},
}};

}  // namespace

CRaidProgressDlg::CRaidProgressDlg(QWidget* parent) : QWidget(parent) {
    resize(DialogUnitsToPixels(0, 0, kWidth, kHeight).size());
    // Without this a child widget does not paint its own Window colour.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(25, 25, 25));
    colours.setColor(QPalette::WindowText, Qt::white);
    setPalette(colours);

    AddLabel(RaidPanel::kHeaderId, QStringLiteral("< 캐릭터 던전 진행 상황 >"), 3, 5, kTextWidth,
             Qt::AlignHCenter);
    AddLabel(RaidPanel::kLastUpdateId, QStringLiteral("마지막 확인시간 : ----.--.--"), 3, 18,
             kTextWidth, Qt::AlignHCenter);
    AddLabel(0, QStringLiteral("----------------- 쐐기돌 클리어 -----------------"), 3, 33,
             kTextWidth, Qt::AlignLeft);
    AddLabel(RaidPanel::kKeystoneId,
             QStringLiteral("2+: ------ / 5+: ----- / 10+: ----- / 15+: -----"), 3, 45, 193,
             Qt::AlignLeft);
    for (const RaidSection& section : kSections) {
        AddLabel(0, QString::fromUtf8(section.heading), 3, section.headingY, kTextWidth,
                 Qt::AlignLeft);
        // The difficulty names sit 12 units below the heading: 64 + 12 = 76, above the first boss
        // row at 89.
        for (int d = 0; d < RaidPanel::kDifficulties; ++d) {
            AddLabel(0, QString::fromUtf8(BossTable::kDifficultyNames[static_cast<size_t>(d)]),
                     kCellX[static_cast<size_t>(d)], section.headingY + 12, kCellWidth,
                     Qt::AlignHCenter);
        }
        for (int i = 0; i < section.bossCount; ++i) {
            // In the section that starts at boss 7, i = 2 gives boss 9 at y 263.
            const int boss = section.firstBoss + i;
            const int y = section.bossY[static_cast<size_t>(i)];
            AddLabel(0, BossTable::Label(boss), 3, y, 89, Qt::AlignRight);
            for (int d = 0; d < RaidPanel::kDifficulties; ++d) {
                // The id comes from the boss index, not the place on the panel: boss 9, heroic (2)
                // is 1012 + 4 * 9 + 2 = 1050.
                AddLabel(RaidPanel::CellId(boss, d), QStringLiteral("-"),
                         kCellX[static_cast<size_t>(d)], y, kCellWidth, Qt::AlignHCenter);
            }
        }
    }
    AddLabel(0, QStringLiteral("살게라스의 무덤 예비공간 스크롤 테스트"), 3, 514, 211,
             Qt::AlignHCenter);
}

void CRaidProgressDlg::AddLabel(int id, const QString& text, int x, int y, int width,
                                Qt::Alignment alignment) {
    auto* label = new QLabel(this);
    // Names and the last-update line come from outside pages: never let markup in them draw.
    label->setTextFormat(Qt::PlainText);
    label->setText(ShownText(text));
    // Id 0 marks fixed text: it gets no name, so ShowRow and CellText cannot reach it.
    if (id != 0) {
        label->setObjectName(ControlName(id));
    }
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setGeometry(DialogUnitsToPixels(x, y, width, kLabelHeight));
}

void CRaidProgressDlg::ShowRow(const CharacterRow& row) {
    const auto set = [this](int id, const QString& text) {
        // The result is used unchecked, so the constructor must have made a label for every id
        // passed here; the three sections together cover bosses 0 to 19.
        findChild<QLabel*>(ControlName(id), Qt::FindDirectChildrenOnly)->setText(ShownText(text));
    };
    set(RaidPanel::kHeaderId, RaidPanel::HeaderText(row));
    set(RaidPanel::kLastUpdateId, RaidPanel::LastUpdateText(row));
    set(RaidPanel::kKeystoneId, RaidPanel::KeystoneText(row.keystoneClears));
    for (int d = 0; d < RaidPanel::kDifficulties; ++d) {
        for (int boss = 0; boss < BossTable::kBossCount; ++boss) {
            set(RaidPanel::CellId(boss, d),
                QString::number(RaidPanel::KillsFor(KillsAt(row, boss), d)));
        }
    }
}

QString CRaidProgressDlg::CellText(int id) const {
    const auto* label = findChild<QLabel*>(ControlName(id), Qt::FindDirectChildrenOnly);
    // An id without a label gives an empty string; otherwise the text is as ShownText left it.
    return label ? label->text() : QString();
}
