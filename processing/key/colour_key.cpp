#include "processing/key/colour_key.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define COLOUR_KEY_SSE2 1
#endif

namespace {

constexpr uchar TRANSPARENT_WHITE[4] = {255, 255, 255, 0};

bool in_byte_range(const RgbTriple& c) {
    return std::min({c.r, c.g, c.b}) >= 0 && std::max({c.r, c.g, c.b}) <= 255;
}

// The plain rule, for any key and tolerance. Returns the pixels done.
void key_scalar(uchar* p, int count, RgbTriple key, int tolerance) {
    // Capped only so that the unsigned range test cannot overflow.
    const int tol = std::min(tolerance, 1 << 20);
    const auto near = [tol](int value, int target) {
        return unsigned(value - target + tol) <= 2u * unsigned(tol);
    };
    for (int x = 0; x < count; ++x, p += 4) {
        if (near(p[0], key.r) && near(p[1], key.g) && near(p[2], key.b))
            std::memcpy(p, TRANSPARENT_WHITE, 4);
    }
}

#ifdef COLOUR_KEY_SSE2
// Four pixels at a time: |v - key| per byte from two saturating differences;
// a pixel matches when no byte exceeds the tolerance. The alpha byte's
// tolerance is 255, so alpha never decides. Returns the pixels done.
int key_sse2(uchar* p, int count, RgbTriple key, int tolerance) {
    const int tol = std::min(tolerance, 255);
    const auto word = [](int b0, int b1, int b2, int b3) {
        return int(quint32(b0) | quint32(b1) << 8 | quint32(b2) << 16 | quint32(b3) << 24);
    };
    const __m128i target = _mm_set1_epi32(word(key.r, key.g, key.b, 0));
    const __m128i limit = _mm_set1_epi32(word(tol, tol, tol, 255));
    quint32 white_word;
    std::memcpy(&white_word, TRANSPARENT_WHITE, 4);
    const __m128i white = _mm_set1_epi32(int(white_word));
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 4 <= count; x += 4, p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i distance = _mm_or_si128(_mm_subs_epu8(v, target), _mm_subs_epu8(target, v));
        const __m128i match = _mm_cmpeq_epi32(_mm_subs_epu8(distance, limit), zero);
        const __m128i out = _mm_or_si128(_mm_and_si128(match, white), _mm_andnot_si128(match, v));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), out);
    }
    return x;
}
#endif

} // namespace

void key_to_transparent_white(QImage& rgba, RgbTriple key, int tolerance) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    if (tolerance < 0)
        return;
    const int width = rgba.width();
    for (int y = 0; y < rgba.height(); ++y) {
        uchar* row = rgba.scanLine(y);
        int done = 0;
#ifdef COLOUR_KEY_SSE2
        if (in_byte_range(key))
            done = key_sse2(row, width, key, tolerance);
#endif
        key_scalar(row + size_t(done) * 4, width - done, key, tolerance);
    }
}
