#pragma once

#include "detail/CharacterDetail.h"
#include "model/CharacterRow.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

// Everything a detail window shows of its character, as texts and places: the window only
// creates the labels and buttons where these say.
//
// Rectangles are in the window's client pixels. A rectangle's width and height are those of
// the platform's (left, top, right, bottom) form, right and bottom lying just outside: a line
// "one line down" starts one pixel below the previous line's bottom edge, leaving a pixel free.
namespace DetailReport {

inline constexpr int kFirstTalentButtonId = 30000;

QString WindowTitle(const CharacterRow& row);

// Where the window's template puts the first report line (1099), the first talent button
// (1100) and the raid rows (1102).
struct Geometry {
    QRect firstLine;
    QRect firstTalent;
    QRect raidRow;
};

struct ReportLabel {
    QString text;
    QRect rect;
    bool centred;
};

struct TalentButton {
    int id;
    QString caption;
    QRect rect;
    int entry;  // index into the detail's talents
};

struct Report {
    QString firstLine;  // the text of label 1099, which stays where it is
    std::vector<ReportLabel> labels;
    std::vector<TalentButton> buttons;
    QString keystoneLine;
    QStringList raidNames;
    int selectedRaid;  // -1 when the character has no raids
};

Report BuildReport(const CharacterDetail& detail, const Geometry& geometry);

struct RaidLabel {
    QString text;
    QRect rect;
    bool rightAligned;
};

// The rows of raid n, counted from 1: the header, then one line per boss. An n of 1 or less
// takes the first raid; an n past the last raid, or a character without raids, gives none.
std::vector<RaidLabel> RaidRows(const CharacterDetail& detail, int n, const QRect& raidRow);

// The talent calculator with the entry's choices after the "#". Characters a fragment may
// hold stay readable; anything else is percent-encoded, so that a code cannot end the
// fragment or the address.
QString TalentCalculatorAddress(const TalentEntry& entry);

// The full-size picture beside the thumbnail on the locale's picture server. Each segment of
// the path is encoded, so that a thumbnail cannot leave "/character/".
QString PictureAddress(const QString& thumbnail, const QString& locale);

}  // namespace DetailReport
