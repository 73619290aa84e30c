#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QSize>

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

struct inflate_state;

// Decodes an 8-bit RGB or RGBA PNG without interlacing or transparency key a
// few rows at a time, four bytes a pixel (R, G, B, 255 for RGB; straight
// R, G, B, A for RGBA), as the rows are asked for. The data is inflated in
// small pieces and each row unfiltered while its bytes are still in the cache,
// so that a whole sheet never needs a second, filtered copy, and a caller may
// work on the first rows while the rest still decode.
// ISA-L inflates: it streams as fast as libdeflate decodes a whole buffer at
// once, several times faster than zlib.
class PngRowStream {
public:
    // The file's bytes are kept (shared, not copied) until the stream is gone;
    // when the stream holds them alone, the pages of them already inflated go
    // back to the system as rows are read. Every chunk's checksum is checked
    // here, before any row is decoded.
    explicit PngRowStream(QByteArray file);
    ~PngRowStream();
    PngRowStream(const PngRowStream&) = delete;
    PngRowStream& operator=(const PngRowStream&) = delete;

    // Whether the file is one this stream takes: signature, header, chunks and
    // their checksums whole, the colour type and depth above. Rows are only
    // read from a valid stream.
    bool valid() const { return bpp_ != 0; }
    QSize size() const { return {width_, height_}; }
    bool has_alpha() const { return bpp_ == 4; }
    int rows_read() const { return next_row_; }

    // From here on, the image data is read again from `source` (the file the
    // bytes given were read from, open for reading) a piece at a time as it
    // inflates, and the bytes given go back to the system: memory then holds
    // a piece of the file rather than all of it. Data that reads back
    // otherwise than it did fails its checksum, as damaged data does.
    void read_data_from(std::unique_ptr<QIODevice> source);

    // Decodes the next `count` rows into `dst`, `stride` bytes apart. False
    // when the data is damaged or holds fewer rows; no further row is read
    // then.
    bool read_rows(uchar* dst, qsizetype stride, int count);

    // After the last row: whether the compressed data ended there with its
    // checksum matching.
    bool finish();

private:
    bool inflate_into(uchar* out, size_t size);
    bool feed_input();
    bool feed_from_source();
    void release_read_input();

    QByteArray file_;
    // Where each IDAT chunk's data lies in the file, in order.
    std::vector<std::pair<size_t, size_t>> pieces_;
    size_t next_piece_ = 0;
    // Where the file's bytes given back to the system end.
    uintptr_t released_ = 0;
    // With read_data_from: the file, the part of the current piece still to
    // read from it, and the bytes read last.
    std::unique_ptr<QIODevice> source_;
    size_t source_at_ = 0;
    size_t source_left_ = 0;
    std::vector<uchar> input_;
    std::unique_ptr<inflate_state> inflater_;
    int width_ = 0;
    int height_ = 0;
    int bpp_ = 0;
    int next_row_ = 0;
    bool failed_ = false;
    // A few filtered rows inflated at once, after the previous row unfiltered.
    std::vector<uchar> rows_;
};
