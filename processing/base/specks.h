#pragma once

// A part of a keyed picture holding at most this many pixels is a speck when
// a larger part exists: parts are the 8-connected groups of pixels whose
// alpha is above 0.
constexpr int SPECK_PIXELS = 32;
