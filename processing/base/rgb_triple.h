#pragma once

// Red, green, blue, each 0-255.
struct RgbTriple {
    int r = 0;
    int g = 0;
    int b = 0;

    friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};
