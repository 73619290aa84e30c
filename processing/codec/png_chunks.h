#pragma once

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

// What the fast PNG readers share about a file's structure.

constexpr char PNG_SIGNATURE[] = "\x89PNG\r\n\x1a\n";
constexpr size_t PNG_SIGNATURE_SIZE = 8;

inline uint32_t be32(const uchar* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

struct PngHeader {
    int width = 0;
    int height = 0;
    int bpp = 0; // bytes per pixel
};

// The signature and the IHDR chunk of an 8-bit RGB or RGBA PNG with deflate,
// filter method 0 and no interlacing. Returns the offset of the next chunk, or
// 0 for any other file.
size_t parse_png_header(const uchar* data, size_t size, PngHeader& header);
