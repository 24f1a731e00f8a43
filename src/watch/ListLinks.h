#pragma once

#include "lists/ListLineModel.h"

#include <QString>

// The outside sites a left click on a link column (9 to 12) of a list line opens, built from
// the line's cells. An empty address means the click opens nothing.
namespace ListLinks {

// Search list lines are Korean characters found by realm display name.
QString SearchListLink(const ListLineModel& lines, int line, int column);
// Watch list lines may be of any region; the locale cell picks the region.
QString WatchListLink(const ListLineModel& lines, int line, int column);

}  // namespace ListLinks
