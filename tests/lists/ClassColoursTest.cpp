/*
 * Passes whole description texts to ColoursForDescription and compares the background and the
 * choice of white text with the expected values. One table covers the classes, the other the texts
 * where no class or more than one is found.
 */
#include "lists/ClassColours.h"

#include <gmock/gmock.h>

namespace {

// Both the priest's background and the answer when no class is found, so these cases alone cannot
// tell the two apart.
constexpr LineColours kWhite{255, 255, 255, false};

struct Case {
    const char* description;
    LineColours colours;
};

void ExpectColours(std::initializer_list<Case> cases) {
    for (const Case& c : cases) {
        const LineColours colours = ColoursForDescription(QString::fromUtf8(c.description));
        EXPECT_EQ(colours.red, c.colours.red) << c.description;
        EXPECT_EQ(colours.green, c.colours.green) << c.description;
        EXPECT_EQ(colours.blue, c.colours.blue) << c.description;
        EXPECT_EQ(colours.whiteText, c.colours.whiteText) << "white text: " << c.description;
    }
}

TEST(ClassColours, EachClassHasItsBackgroundAndTextColour) {
    ExpectColours({
        {"110 냉기 죽음의 기사 오크", {196, 30, 59, true}},
        {"110 파멸 악마사냥꾼 블러드엘프", {163, 48, 201, true}},
        {"110 조화 드루이드 나이트엘프", {255, 125, 10, false}},
        {"110 사격 사냥꾼 드워프", {171, 212, 115, false}},
        {"110 비전 마법사 인간", {105, 204, 240, false}},
        {"110 양조 수도사 판다렌", {0, 255, 150, false}},
        {"110 징벌 성기사 인간", {245, 140, 186, false}},
        {"110 신성 사제 인간", kWhite},
        {"110 잠행 도적 언데드", {255, 245, 105, false}},
        {"110 복원 주술사 드레나이", {0, 112, 222, true}},
        {"110 고통 흑마법사 언데드", {148, 130, 201, false}},
        {"110 무기 전사 인간", {199, 156, 110, false}},
    });
}

// A class name counts only after a blank, so "악마사냥꾼" does not also match "사냥꾼". With two classes
// present the table order decides: the shaman wins although the warrior stands first in the text.
TEST(ClassColours, FirstClassOfTheTableFoundDecides) {
    ExpectColours({
        {"110 ??? ??? ???", kWhite},
        {"110 신성 사제", kWhite},
        {"드루이드 at the start has no blank", kWhite},
        {"", kWhite},
        // The death knight is tried before anything the text also holds.
        {"110 x 죽음의 기사 전사", {196, 30, 59, true}},
        {"110 전사 x 주술사", {0, 112, 222, true}},
    });
}

}  // namespace
