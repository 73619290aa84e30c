#pragma once

// Brightness and the two colour axes of a colour (or of a difference of
// colours), as JPEG and WebP measure them (BT.601), and back.
inline float luma(const float c[3]) {
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
}
inline float chroma_blue(const float c[3]) {
    return -0.168736f * c[0] - 0.331264f * c[1] + 0.5f * c[2];
}
inline float chroma_red(const float c[3]) {
    return 0.5f * c[0] - 0.418688f * c[1] - 0.081312f * c[2];
}
inline void colour_from_axes(float y, float cb, float cr, float out[3]) {
    out[0] = y + 1.402f * cr;
    out[1] = y - 0.344136f * cb - 0.714136f * cr;
    out[2] = y + 1.772f * cb;
}
