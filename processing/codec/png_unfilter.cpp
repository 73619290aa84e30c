#include "processing/codec/png_unfilter.h"

#include <cstdlib>

namespace {

int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
        return a;
    return pb <= pc ? b : c;
}

} // namespace

bool unfilter_row(uchar filter, uchar* cur, const uchar* up, size_t n, size_t bpp) {
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = bpp; i < n; ++i)
            cur[i] = uchar(cur[i] + cur[i - bpp]);
        return true;
    case 2:
        if (up) {
            for (size_t i = 0; i < n; ++i)
                cur[i] = uchar(cur[i] + up[i]);
        }
        return true;
    case 3:
        for (size_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? cur[i - bpp] : 0;
            cur[i] = uchar(cur[i] + ((left + (up ? up[i] : 0)) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < n; ++i) {
            const int left = i >= bpp ? cur[i - bpp] : 0;
            const int above = up ? up[i] : 0;
            const int corner = up && i >= bpp ? up[i - bpp] : 0;
            cur[i] = uchar(cur[i] + paeth(left, above, corner));
        }
        return true;
    default:
        return false;
    }
}
