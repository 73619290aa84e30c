#pragma once

#include <QImage>

#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

class PngRowStream;

// A sheet whose rows arrive while it is already being worked on: its picture
// exists whole from the start, and a thread of its own decodes the rows into
// it from top to bottom. Cells whose rows have arrived can be cut, keyed and
// fitted while the rows below them still decode, so that decoding, the
// largest part of a run on one core, overlaps the rest.
class ArrivingSheet {
public:
    // Starts decoding `rows` (a valid stream) into `picture`, a picture of the
    // stream's size whose rows are written as they decode.
    ArrivingSheet(std::unique_ptr<PngRowStream> rows, QImage picture);
    // Stops decoding and waits for the decoding thread to end.
    ~ArrivingSheet();
    ArrivingSheet(const ArrivingSheet&) = delete;
    ArrivingSheet& operator=(const ArrivingSheet&) = delete;

    // The picture: rows below those waited for may not have arrived yet.
    // Reading rows is safe once wait_for_rows has returned true for them;
    // nothing but the decoding thread writes to it. A copy shares the pixels
    // (QImage's implicit sharing) and must only be read, never written.
    const QImage& picture() const { return picture_; }
    QSize size() const { return picture_.size(); }

    // Waits until rows [0, end) have arrived; false, at once, when decoding
    // has failed (damaged data), after which no more rows arrive.
    bool wait_for_rows(int end) const;
    // Waits for every row and the end of the compressed data with its checksum
    // matching; false when decoding failed anywhere.
    bool wait_for_all() const;

    // The whole picture once every row has arrived; the sheet holds none
    // after.
    QImage take_picture();

private:
    void decode(uchar* bits);

    std::unique_ptr<PngRowStream> rows_;
    QImage picture_;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    int rows_ready_ = 0;
    bool finished_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread decoder_;
};

// Thrown by a run on an ArrivingSheet whose rows stopped arriving: the data
// is damaged past what the checks before decoding could tell. Nothing of the
// run is written then; the sheet's file is for the reader that says what is
// wrong with it.
class SheetArrivalFailed : public std::exception {
public:
    const char* what() const noexcept override { return "the sheet's rows stopped arriving"; }
};
