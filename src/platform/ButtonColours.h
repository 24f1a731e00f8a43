#pragma once

// The one flat style of the program's own buttons, shared by the main window and the settings
// dialog.
namespace ButtonColours {

struct Rgb {
    int red;
    int green;
    int blue;

    constexpr bool operator==(const Rgb&) const = default;
};

struct Colours {
    Rgb fill;
    Rgb frame;  // one pixel around the edge
    Rgb text;

    constexpr bool operator==(const Colours&) const = default;
};

enum class State { Pressed, Disabled, Focus, Normal };

// A pressed button looks pressed even with the focus; a disabled one never shows its focus.
constexpr State StateOf(bool pressed, bool enabled, bool focus) {
    if (pressed) {
        return State::Pressed;
    }
    if (!enabled) {
        return State::Disabled;
    }
    return focus ? State::Focus : State::Normal;
}

constexpr Colours For(State state) {
    switch (state) {
        case State::Pressed:
            return {{157, 207, 255}, {0, 0, 0}, {0, 0, 0}};
        case State::Disabled:
            // The frame in the fill's colour: a disabled button has no visible edge.
            return {{200, 200, 200}, {200, 200, 200}, {100, 100, 100}};
        case State::Focus:
            return {{255, 255, 255}, {255, 0, 0}, {0, 0, 0}};
        case State::Normal:
            break;
    }
    return {{255, 255, 255}, {0, 0, 0}, {0, 0, 0}};
}

}  // namespace ButtonColours
