#include "processing/codec/png_chunks.h"

#include <libdeflate.h>

#include <cstring>

namespace {

constexpr uchar COLOUR_RGB = 2;
constexpr uchar COLOUR_RGBA = 6;

} // namespace

size_t parse_png_header(const uchar* data, size_t size, PngHeader& header) {
    constexpr size_t IHDR_END = PNG_SIGNATURE_SIZE + 12 + 13;
    if (size < IHDR_END || std::memcmp(data, PNG_SIGNATURE, PNG_SIGNATURE_SIZE) != 0)
        return 0;
    const uchar* type = data + PNG_SIGNATURE_SIZE + 4;
    const uchar* body = type + 4;
    if (be32(data + PNG_SIGNATURE_SIZE) != 13 || std::memcmp(type, "IHDR", 4) != 0 ||
        libdeflate_crc32(0, type, 17) != be32(body + 13))
        return 0;
    const uint32_t w = be32(body);
    const uint32_t h = be32(body + 4);
    if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu || body[8] != 8 ||
        (body[9] != COLOUR_RGB && body[9] != COLOUR_RGBA) || body[10] != 0 || body[11] != 0 ||
        body[12] != 0)
        return 0;
    header = {int(w), int(h), body[9] == COLOUR_RGB ? 3 : 4};
    return IHDR_END;
}
