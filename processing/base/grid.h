#pragma once

// The rows and columns a sheet is cut into.
struct Grid {
    int rows = 3;
    int cols = 3;

    friend bool operator==(const Grid&, const Grid&) = default;
};
