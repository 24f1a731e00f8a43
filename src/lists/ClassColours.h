#pragma once

#include <QString>

#include <cstdint>

// Colours of a list line by the class named in its description cell (column 8).
struct LineColours {
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    bool whiteText = false;

    bool operator==(const LineColours&) const = default;
};

// The classes are tried in a fixed order, each name with one blank in front; the first found
// anywhere in the text decides (a specialisation or race word can hold another class's name).
LineColours ColoursForDescription(const QString& description);
