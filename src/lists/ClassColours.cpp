#include "lists/ClassColours.h"

#include "service/ReferenceTables.h"

#include <array>

namespace {

struct ClassColour {
    unsigned int classId;
    LineColours colours;
};

// In the order they are tried.
constexpr std::array<ClassColour, 12> kClassColours{{
    {6, {196, 30, 59, true}},     // death knight
    {12, {163, 48, 201, true}},   // demon hunter
    {11, {255, 125, 10, false}},  // druid
    {3, {171, 212, 115, false}},  // hunter
    {8, {105, 204, 240, false}},  // mage
    {10, {0, 255, 150, false}},   // monk
    {2, {245, 140, 186, false}},  // paladin
    {5, {255, 255, 255, false}},  // priest
    {4, {255, 245, 105, false}},  // rogue
    {7, {0, 112, 222, true}},     // shaman
    {9, {148, 130, 201, false}},  // warlock
    {1, {199, 156, 110, false}},  // warrior
}};

}  // namespace

LineColours ColoursForDescription(const QString& description) {
    for (const ClassColour& entry : kClassColours) {
        if (description.contains(u' ' + ReferenceTables::ClassName(entry.classId))) {
            return entry.colours;
        }
    }
    return {};
}
