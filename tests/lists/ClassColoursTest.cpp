#include "lists/ClassColours.h"

#include <gmock/gmock.h>

namespace {

TEST(ClassColours, FirstClassOfTheTableFoundDecides) {
    struct Case {
        const char* description;
        LineColours colours;
    };
    const LineColours white{255, 255, 255, false};
    for (const Case& c : {
             Case{"110 조화 드루이드 나이트엘프", {255, 125, 10, false}},
             Case{"110 고통 흑마법사 언데드", {148, 130, 201, false}},
             Case{"110 비전 마법사 인간", {105, 204, 240, false}},
             Case{"110 냉기 죽음의 기사 오크", {196, 30, 59, true}},
             Case{"110 복원 주술사 드레나이", {0, 112, 222, true}},
             Case{"110 신성 사제 인간", white},
             Case{"110 무기 전사 인간", {199, 156, 110, false}},
             Case{"110 ??? ??? ???", white},
             Case{"110 신성 사제", white},
             Case{"드루이드 at the start has no blank", white},
             // The death knight is tried before anything the text also holds.
             Case{"110 x 죽음의 기사 전사", {196, 30, 59, true}},
         }) {
        EXPECT_EQ(ColoursForDescription(QString::fromUtf8(c.description)), c.colours)
            << c.description;
    }
}

}  // namespace
