#include "processing/codec/png_row_stream.h"

#include "processing/codec/huge_pages.h"
#include "processing/codec/png_chunks.h"
#include "processing/codec/png_unfilter.h"

#include <isa-l/igzip_lib.h>
#include <libdeflate.h>

#include <algorithm>
#include <tuple>

#include <cstring>

namespace {

// Filtered bytes inflated at a time: a few rows of a wide sheet, small
// enough to stay in the cache until they are unfiltered.
constexpr size_t INFLATE_PIECE = 64 * 1024;
// A call to the inflater may only move it from one state to the next, or
// flush what it holds, without taking input; a few such calls in a row mean
// the data is cut short.
constexpr int MAX_IDLE_CALLS = 4;
// Read input is given back to the system in steps of at least this much.
constexpr uintptr_t RELEASE_STEP = uintptr_t(1) << 20;
// Image data read again from the file at a time.
constexpr size_t SOURCE_PIECE = 256 * 1024;

// Whether a chunk says the pixels are in colours other than sRGB's: an
// embedded profile, chromaticities, or a gamma other than sRGB's 1/2.2
// (45455 hundred-thousandths). Qt reads those into a colour space that the
// reader then converts.
bool declares_other_colours(const uchar* type, const uchar* body, uint32_t length) {
    constexpr uint32_t SRGB_GAMA = 45455, GAMA_SLACK = 100;
    if (std::memcmp(type, "iCCP", 4) == 0 || std::memcmp(type, "cHRM", 4) == 0)
        return true;
    if (std::memcmp(type, "gAMA", 4) == 0 && length == 4) {
        const uint32_t gamma = be32(body);
        return gamma + GAMA_SLACK < SRGB_GAMA || gamma > SRGB_GAMA + GAMA_SLACK;
    }
    return false;
}

// Walks the chunks after the header, checking every CRC, and notes where the
// IDAT payloads lie. False for a file that this stream does not take whole
// (a damaged or missing chunk, a colour key, a critical chunk it does not
// know, colours other than sRGB's, no image data); that is left to Qt.
bool find_image_data(const uchar* data, size_t size, size_t at,
                     std::vector<std::pair<size_t, size_t>>& pieces) {
    while (at + 12 <= size) {
        const uint32_t length = be32(data + at);
        const uchar* type = data + at + 4;
        const uchar* body = data + at + 8;
        if (length > size - at - 12 || libdeflate_crc32(0, type, length + 4) != be32(body + length))
            return false;
        if (std::memcmp(type, "IDAT", 4) == 0) {
            pieces.emplace_back(at + 8, length);
        } else if (std::memcmp(type, "IEND", 4) == 0) {
            return !pieces.empty();
        } else if (std::memcmp(type, "tRNS", 4) == 0 || !(type[0] & 0x20) ||
                   declares_other_colours(type, body, length)) {
            return false;
        }
        at += size_t(length) + 12;
    }
    return false;
}

// R, G, B bytes to R, G, B, 255.
void rgb_to_rgbx_row(const uchar* src, size_t width, uchar* dst) {
    for (size_t x = 0; x < width; ++x, src += 3, dst += 4) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
        dst[3] = 255;
    }
}

} // namespace

PngRowStream::PngRowStream(QByteArray file) : file_(std::move(file)) {
    const auto* data = reinterpret_cast<const uchar*>(file_.constData());
    const size_t size = size_t(file_.size());
    PngHeader header;
    const size_t after_header = parse_png_header(data, size, header);
    if (!after_header || !find_image_data(data, size, after_header, pieces_))
        return;
    inflater_ = std::make_unique<inflate_state>();
    isal_inflate_init(inflater_.get());
    inflater_->crc_flag = ISAL_ZLIB;
    width_ = header.width;
    height_ = header.height;
    bpp_ = header.bpp;
    const size_t row_bytes = size_t(width_) * size_t(bpp_) + 1;
    const size_t rows = std::max<size_t>(1, INFLATE_PIECE / row_bytes);
    // One slot more than the rows inflated at once: the row above them.
    rows_.resize(row_bytes * (rows + 1));
}

PngRowStream::~PngRowStream() = default;

void PngRowStream::read_data_from(std::unique_ptr<QIODevice> source) {
    if (!valid() || next_piece_ != 0 || !source)
        return;
    source_ = std::move(source);
    // Given back before they are let go: a block this large is kept for
    // reuse rather than returned, with its pages.
    if (file_.isDetached())
        give_back_pages(file_.data(), size_t(file_.size()));
    file_ = QByteArray();
}

bool PngRowStream::feed_from_source() {
    while (source_left_ == 0) {
        if (next_piece_ == pieces_.size())
            return false;
        std::tie(source_at_, source_left_) = pieces_[next_piece_++];
    }
    const size_t size = std::min(source_left_, SOURCE_PIECE);
    input_.resize(size);
    if (!source_->seek(qint64(source_at_)) ||
        source_->read(reinterpret_cast<char*>(input_.data()), qint64(size)) != qint64(size))
        return false;
    source_at_ += size;
    source_left_ -= size;
    inflater_->next_in = input_.data();
    inflater_->avail_in = uint32_t(size);
    return true;
}

bool PngRowStream::feed_input() {
    if (source_)
        return feed_from_source();
    if (next_piece_ == pieces_.size())
        return false;
    const auto [at, length] = pieces_[next_piece_++];
    // ISA-L takes a pointer to non-const input that it only reads.
    inflater_->next_in =
        const_cast<uint8_t*>(reinterpret_cast<const uint8_t*>(file_.constData())) + at;
    inflater_->avail_in = uint32_t(length);
    return true;
}

void PngRowStream::release_read_input() {
    // The file's bytes before the inflater's position are never read again:
    // they go back to the system, so that a large sheet's file does not stay
    // in memory beside its picture. Only bytes this stream alone holds, which
    // no one else may read any more.
    if (source_ || !file_.isDetached())
        return;
    const auto start = reinterpret_cast<uintptr_t>(file_.constData());
    const auto end = reinterpret_cast<uintptr_t>(inflater_->next_in);
    // From the start each time: a page that straddled the last end is whole
    // now, and pages given back already cost nothing to give again.
    if (end >= std::max(start, released_) + RELEASE_STEP) {
        give_back_pages(reinterpret_cast<void*>(start), end - start);
        released_ = end;
    }
}

bool PngRowStream::inflate_into(uchar* out, size_t size) {
    inflater_->next_out = out;
    inflater_->avail_out = uint32_t(size);
    for (int idle = 0; inflater_->avail_out > 0;) {
        if (inflater_->avail_in == 0)
            feed_input();
        const uint32_t in_before = inflater_->avail_in;
        const uint32_t out_before = inflater_->avail_out;
        if (isal_inflate(inflater_.get()) < 0)
            return false;
        const bool moved = inflater_->avail_in != in_before || inflater_->avail_out != out_before;
        idle = moved ? 0 : idle + 1;
        if (idle > MAX_IDLE_CALLS)
            return false; // the data ended before the rows did
    }
    return true;
}

bool PngRowStream::read_rows(uchar* dst, qsizetype stride, int count) {
    if (!valid() || failed_ || count < 0 || count > height_ - next_row_)
        return false;
    const size_t n = size_t(width_) * size_t(bpp_);
    const size_t slot = n + 1;
    const size_t capacity = rows_.size() / slot - 1;
    uchar* const above = rows_.data();
    for (int done = 0; done < count;) {
        const size_t batch = std::min(capacity, size_t(count - done));
        uchar* const first = above + slot;
        if (!inflate_into(first, batch * slot)) {
            failed_ = true;
            return false;
        }
        release_read_input();
        for (size_t i = 0; i < batch; ++i, ++done, ++next_row_, dst += stride) {
            uchar* cur = first + i * slot + 1;
            const uchar* up = next_row_ > 0 ? cur - slot : nullptr;
            if (!unfilter_row(cur[-1], cur, up, n, size_t(bpp_))) {
                failed_ = true;
                return false;
            }
            if (bpp_ == 4)
                std::memcpy(dst, cur, n);
            else
                rgb_to_rgbx_row(cur, size_t(width_), dst);
        }
        // The last row is the next batch's row above.
        std::memcpy(above + 1, first + (batch - 1) * slot + 1, n);
    }
    return true;
}

bool PngRowStream::finish() {
    if (!valid() || failed_ || next_row_ != height_)
        return false;
    // Reads on to the stream's end and its checksum. Data beyond the rows is
    // passed over, as other readers do, into room for one byte at a time.
    uchar spare = 0;
    while (inflater_->block_state != ISAL_BLOCK_FINISH) {
        if (!inflate_into(&spare, 1))
            return inflater_->block_state == ISAL_BLOCK_FINISH;
    }
    return true;
}
