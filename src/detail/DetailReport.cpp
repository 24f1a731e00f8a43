/*
 * Turns a CharacterDetail into texts with rectangles, creating no widgets itself. BuildReport lays
 * out the general block first, then sets two columns side by side below its last line, and adds
 * the talent buttons, keystone line and raid names. RaidRows lays out the bosses of one chosen
 * raid separately. Column and MoveLineDown do the placing: each label's position follows from the
 * one before, so the order of the calls is the layout. The two address functions build the talent
 * calculator and picture links.
 */
#include "detail/DetailReport.h"

#include "platform/CRuntimeText.h"
#include "raid/RaidPanel.h"
#include "service/AddressEncoding.h"
#include "service/ReferenceTables.h"
#include "service/ServiceAddresses.h"

#include <QByteArray>

#include <cmath>
#include <cstddef>

namespace DetailReport {

namespace {

// The platform's rectangle form, in which all the report's arithmetic is written.
struct Box {
    int left;
    int top;
    // Right and bottom are left plus width and top plus height, one more than QRect::right() and
    // QRect::bottom() return. Mixing the two forms would shift sizes by a pixel.
    int right;
    int bottom;
};

Box BoxOf(const QRect& rect) {
    return {rect.x(), rect.y(), rect.x() + rect.width(), rect.y() + rect.height()};
}

QRect RectOf(const Box& box) {
    return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}

// Keeps the height and leaves one pixel between lines: top 10 and bottom 30 become 31 and 51.
void MoveLineDown(Box& box) {
    const int height = box.bottom - box.top;
    box.top = box.bottom + 1;
    box.bottom = box.top + height;
}

// A column of labels laid out on one moving rectangle.
class Column {
public:
    // The rectangle is copied but the label list is shared, so several columns append to one list
    // while each moves its own position.
    Column(const Box& box, std::vector<ReportLabel>& labels) : box_(box), labels_(labels) {}

    // Header uses the current rectangle as it is, while Line moves down first. A column that
    // begins with Line therefore leaves its starting rectangle empty.
    void Header(const QString& text) { labels_.push_back({text, RectOf(box_), true}); }
    void Line(const QString& text) {
        MoveLineDown(box_);
        labels_.push_back({text, RectOf(box_), false});
    }
    // A new section, set 10 pixels apart from the one before.
    void SectionHeader(const QString& text) {
        // The shift comes on top of the usual line step: after a line with top 31 and bottom 51,
        // the header lies at 62 to 82.
        box_.top += 10;
        box_.bottom += 10;
        MoveLineDown(box_);
        Header(text);
    }
    const Box& Current() const { return box_; }

private:
    Box box_;
    std::vector<ReportLabel>& labels_;
};

// The share of physical damage that armor takes off.
double PhysicalReduction(double armor) {
    // An armor of 2610 gives 261000 / 10000, or 26.1 percent. The zero test guards the division,
    // and the finite test below turns an infinite or NaN result into 0.
    const double denominator = armor + 7390.0;
    if (denominator == 0.0) {
        return 0.0;
    }
    const double reduction = 100.0 * armor / denominator;
    return std::isfinite(reduction) ? reduction : 0.0;
}

// Cuts before converting to UTF-8, so the limit counts characters and not bytes, and no character
// is split. "12.3456" cut to 5 is "12.34".
QByteArray First(const CharacterDetail& detail, Stat stat, qsizetype characters) {
    return detail.StatText(stat).left(characters).toUtf8();
}

QByteArray Utf8(const CharacterDetail& detail, Stat stat) {
    return detail.StatText(stat).toUtf8();
}

int Whole(const CharacterDetail& detail, Stat stat) {
    return LeadingInt32(detail.StatText(stat));
}

double Decimal(const CharacterDetail& detail, Stat stat) {
    return LeadingDouble(detail.StatText(stat));
}

void AddWeapon(Column& column, const CharacterDetail& detail, Stat damageMin, Stat damageMax,
               Stat speed, Stat dps) {
    column.Line(QString::asprintf("└ 공격력      : %d-%d", Whole(detail, damageMin),
                                  Whole(detail, damageMax)));
    column.Line(CFormat("└ 공격 속도   : %.3f", Decimal(detail, speed)));
    column.Line(CFormat("└ 초당 공격력 : %.1f", Decimal(detail, dps)));
}

// Returns the rectangle of the last line, from which BuildReport places both columns. A line added
// here moves them down with it.
Box AddGeneralBlock(const CharacterDetail& detail, const QRect& firstLine,
                    std::vector<ReportLabel>& labels) {
    Column general(BoxOf(firstLine), labels);
    const auto line = [&general](const char* format, const QString& value) {
        // asprintf reads %s as UTF-8, hence the conversion. The temporary byte array lives until
        // the call has returned, so its pointer stays valid.
        general.Line(QString::asprintf(format, value.toUtf8().constData()));
    };
    line("- 서버 \t\t\t: %s", detail.realm);
    line("- 캐릭명 \t\t: %s", detail.name);
    line("- 레벨 \t\t\t: %s", detail.level);
    line("- 업적 점수 \t\t: %s", detail.achievementPoints);
    line("- 보유템 레벨 \t\t: %s", detail.averageItemLevel);
    line("- 착용템 레벨 \t\t: %s", detail.equippedItemLevel);
    line("- 유물 레벨 \t\t: %s", detail.artifactLevel);
    line("- 전장 그룹 \t\t: %s", detail.battlegroup);
    line("- 명예 승수 \t\t: %s", detail.honorableKills);
    return general.Current();
}

void AddFirstColumn(const CharacterDetail& detail, const Box& start,
                    std::vector<ReportLabel>& labels) {
    Column column(start, labels);
    const auto line = [&column, &detail](const char* format, Stat stat) {
        column.Line(QString::asprintf(format, Utf8(detail, stat).constData()));
    };
    column.Header(QStringLiteral("=========== 능력치 ==========="));
    line("- 힘     : %s", Stat::Str);
    line("- 민첩성 : %s", Stat::Agi);
    line("- 지능   : %s", Stat::Int);
    line("- 체력   : %s", Stat::Sta);
    line("- 생명력 : %s", Stat::Health);

    column.SectionHeader(QStringLiteral("============ 공격 ============"));
    column.Line(QStringLiteral("- 주장비"));
    AddWeapon(column, detail, Stat::MainHandDmgMin, Stat::MainHandDmgMax, Stat::MainHandSpeed,
              Stat::MainHandDps);
    // Needs both the off-hand flag and a maximum damage above 0. When the block is left out, the
    // spell section moves up, because it is placed from the last line written.
    if (detail.hasOffHand == 1 && Whole(detail, Stat::OffHandDmgMax) > 0) {
        column.Line(QStringLiteral("- 보조장비"));
        AddWeapon(column, detail, Stat::OffHandDmgMin, Stat::OffHandDmgMax, Stat::OffHandSpeed,
                  Stat::OffHandDps);
    }

    column.SectionHeader(QStringLiteral("============ 주문 ============"));
    column.Line(QString::asprintf("- 주문 극대화 : %s (%s%%)",
                                  Utf8(detail, Stat::SpellCritRating).constData(),
                                  First(detail, Stat::SpellCrit, 5).constData()));
    column.Line(QStringLiteral("- 마나 회복"));
    line("└ 비전투 : %s / 5초", Stat::Mana5);
    line("└ 전투중 : %s / 5초", Stat::Mana5Combat);
}

void AddSecondColumn(const CharacterDetail& detail, const Box& start,
                     std::vector<ReportLabel>& labels) {
    Column column(start, labels);
    // A rating beside its percentage, cut to the first n characters and not rounded.
    const auto rated = [&column, &detail](const char* format, Stat rating, Stat percent) {
        // The format must take the rating first and the percentage second; %%%% is not needed, as
        // a single doubled sign already prints one.
        column.Line(QString::asprintf(format, Utf8(detail, rating).constData(),
                                      First(detail, percent, 5).constData()));
    };
    const auto percent = [&column, &detail](const char* format, Stat stat, qsizetype characters) {
        column.Line(QString::asprintf(format, First(detail, stat, characters).constData()));
    };
    column.Header(QStringLiteral("========== 강화 수치 ========="));
    rated("- 치명타   : %s (%s%%)", Stat::CritRating, Stat::Crit);
    rated("- 가속     : %s (%s%%)", Stat::HasteRating, Stat::HasteRatingPercent);
    rated("- 특화     : %s (%s%%)", Stat::MasteryRating, Stat::Mastery);
    rated("- 유연성   : %s (%s%%)", Stat::Versatility, Stat::VersatilityDamageDoneBonus);
    // The same bonus as in the line above, cut one character later: "12.3456" reads 12.34 there
    // and 12.345 here.
    percent("└ 공격력, 치유량 %s%% 증가", Stat::VersatilityDamageDoneBonus, 6);
    percent("└ 받는 피해 %s%% 감소", Stat::VersatilityDamageTakenBonus, 6);
    percent("- 생기흡수 : %s%%", Stat::Leech, 6);
    column.Line(QString::asprintf("- 광역회피 : %s%% (+%s%%)",
                                  First(detail, Stat::AvoidanceRating, 3).constData(),
                                  First(detail, Stat::AvoidanceRatingBonus, 3).constData()));

    column.SectionHeader(QStringLiteral("============ 방어 ============"));
    column.Line(QString::asprintf("- 방어도    : %s", Utf8(detail, Stat::Armor).constData()));
    // The line above prints the armor text unchanged; this one needs it as a number.
    column.Line(
        CFormat("└ 물리피해 감소 : %.3f%%", PhysicalReduction(Decimal(detail, Stat::Armor))));
    rated("- 회피율    : %s (%s%%)", Stat::DodgeRating, Stat::Dodge);
    rated("- 무기 막기 : %s (%s%%)", Stat::ParryRating, Stat::Parry);
    rated("- 방패 막기 : %s (%s%%)", Stat::BlockRating, Stat::Block);
}

// Places the four slots in a grid of two columns: slots 0 and 1 on the left, 2 and 3 on the right,
// the odd ones a line lower.
std::vector<TalentButton> TalentButtons(const CharacterDetail& detail, const QRect& firstTalent) {
    const Box first = BoxOf(firstTalent);
    Box second = first;
    // Same width as the first column, 10 pixels to its right: with left 10 and right 210, the
    // second runs from 220 to 420.
    second.left = first.right + 10;
    second.right = 2 * first.right - first.left + 10;

    std::vector<TalentButton> buttons;
    for (size_t i = 0; i < detail.talents.size(); ++i) {
        const TalentEntry& entry = detail.talents[i];
        // An empty slot leaves a gap and the others do not close up. Place, button id and index
        // all come from the slot number, so slot 3 keeps id kFirstTalentButtonId + 3 even when
        // slot 2 is empty.
        if (entry.specName.isEmpty()) {
            continue;
        }
        Box place = i < 2 ? first : second;
        if (i % 2 == 1) {
            MoveLineDown(place);
        }
        QString caption = QString::asprintf("%s (%s)", entry.specName.toUtf8().constData(),
                                            entry.specRole.toUtf8().constData());
        if (entry.selected != 0) {
            caption += QStringLiteral("  Selected");
        }
        caption += QStringLiteral("\n특성 계산기에서 보기");
        const int index = static_cast<int>(i);
        buttons.push_back({kFirstTalentButtonId + index, caption, RectOf(place), index});
    }
    return buttons;
}

// Characters a fragment may hold as they are, besides letters, digits and "-._~".
constexpr char kFragmentCharacters[] = "!$&'()*+,;=:@/?";

}  // namespace

QString WindowTitle(const CharacterRow& row) {
    return QString::asprintf("[ %s ] %s - %s", row.locale.toUtf8().constData(),
                             row.characterName.toUtf8().constData(),
                             row.realmName.toUtf8().constData());
}

Report BuildReport(const CharacterDetail& detail, const Geometry& geometry) {
    Report report;
    report.firstLine =
        QString::asprintf("- 마지막 수정시간 \t: %s\r\n", detail.lastModified.toUtf8().constData());

    const Box below = AddGeneralBlock(detail, geometry.firstLine, report.labels);
    const int left = below.left;
    const int bottom = below.bottom;
    // Both columns are 180 wide and start 10 below the general block, with 10 between them. With
    // left 10 and bottom 200, they span 10 to 190 and 200 to 380, and their first line lies at 210
    // to 230.
    AddFirstColumn(detail, {left, bottom + 10, left + 180, bottom + 30}, report.labels);
    AddSecondColumn(detail, {left + 190, bottom + 10, left + 370, bottom + 30}, report.labels);

    report.buttons = TalentButtons(detail, geometry.firstTalent);
    report.keystoneLine =
        QStringLiteral("쐐기돌 클리어 : ") + RaidPanel::KeystoneText(detail.keystoneClears);

    // Names keep the order of detail.raids, so selectedRaid, counted from 0, fits both lists.
    // Without raids it is -1.
    for (const DetailRaid& raid : detail.raids) {
        report.raidNames.append(raid.name);
    }
    // The latest raid comes last in the document.
    report.selectedRaid = static_cast<int>(detail.raids.size()) - 1;
    return report;
}

// Here n counts from 1, unlike selectedRaid. With three raids, n = 3 gives the last and n = 4 no
// rows; 1, 0 and negative values all give the first.
std::vector<RaidLabel> RaidRows(const CharacterDetail& detail, int n, const QRect& raidRow) {
    // The n > 1 test comes before the cast, which would turn a negative n into a huge size.
    if (detail.raids.empty() || (n > 1 && static_cast<size_t>(n) > detail.raids.size())) {
        return {};
    }
    const DetailRaid& raid = detail.raids[n > 1 ? static_cast<size_t>(n - 1) : 0];

    const Box row = BoxOf(raidRow);
    // Splits the row into names and counts with 20 pixels between. A row from 10 to 410 gives half
    // 200 and mid 210, so names run from 10 to 190 and counts from 210 to 410.
    const int half = (row.right - row.left) / 2;
    const int mid = row.right - half;
    Box names{row.left, row.top, mid - 20, row.bottom};
    Box counts{mid, row.top, row.right, row.bottom};

    std::vector<RaidLabel> labels;
    MoveLineDown(counts);
    labels.push_back({QStringLiteral(" 공찾   일반   영웅   신화"), RectOf(counts), false});
    // Brings the names level with the heading line. Both rectangles then move down once per boss,
    // which keeps each name beside its own counts.
    names.top = counts.top;
    names.bottom = counts.bottom;
    for (const DetailBoss& boss : raid.bosses) {
        MoveLineDown(names);
        labels.push_back(
            {QString::asprintf("%s :", boss.name.toUtf8().constData()), RectOf(names), true});
        MoveLineDown(counts);
        labels.push_back(
            {QString::asprintf("%4d   %4d   %4d   %4d", boss.kills.lfr, boss.kills.normal,
                               boss.kills.heroic, boss.kills.mythic),
             RectOf(counts), false});
    }
    return labels;
}

QString TalentCalculatorAddress(const TalentEntry& entry) {
    // The order of the parts matters: codes "x", "Y" and "012" give "xYa!012".
    const QString choices =
        entry.classCode + entry.specCode + QStringLiteral("a!") + entry.talentCode;
    // The # is added after the encoding, so it stays a separator, while a # or % within the codes
    // is escaped. The result is plain ASCII, which makes fromLatin1 lossless.
    return ServiceAddresses::Current().TalentCalculator() + u'#' +
           QString::fromLatin1(choices.toUtf8().toPercentEncoding(kFragmentCharacters));
}

QString PictureAddress(const QString& thumbnail, const QString& locale) {
    const qsizetype avatar = thumbnail.indexOf(QStringLiteral("avatar.jpg"));
    // Swaps the file name and keeps what precedes it: "a/12/345-avatar.jpg" becomes
    // "a/12/345-profilemain.jpg". A thumbnail without "avatar.jpg" loses its whole path and leaves
    // just "profilemain.jpg".
    const QString path =
        (avatar < 0 ? QString() : thumbnail.left(avatar)) + QStringLiteral("profilemain.jpg");
    // Each part is encoded by itself, so the slashes between them remain separators. Empty parts
    // are kept by split and come back in the join.
    QStringList segments = path.split(u'/');
    for (QString& segment : segments) {
        segment = PathSegment(segment);
    }
    return ReferenceTables::PictureHostForLocale(locale) + QStringLiteral("/character/") +
           segments.join(u'/');
}

}  // namespace DetailReport
