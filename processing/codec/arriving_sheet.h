#pragma once

#include <QImage>

#include <condition_variable>
#include <exception>
#include <functional>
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

    // The picture: rows below those waited for may not have arrived yet, and
    // rows given back are gone. Reading rows is safe once wait_for_rows has
    // returned true for them, until they are given back; nothing but the
    // decoding thread writes to it. A copy shares the pixels (QImage's
    // implicit sharing) and must only be read, never written.
    const QImage& picture() const { return picture_; }
    QSize size() const { return picture_.size(); }

    // Waits until rows [0, end) have arrived; false, at once, when decoding
    // has failed (damaged data), after which no more rows arrive.
    bool wait_for_rows(int end) const;
    // Waits for every row and the end of the compressed data with its checksum
    // matching; false when decoding failed anywhere.
    bool wait_for_all() const;
    // Whether that is so already, without waiting.
    bool arrived_whole() const;

    // The whole picture once every row has arrived; the sheet holds none
    // after. Null when rows have been given back.
    QImage take_picture();

    // Called on the decoding thread with each run of rows as soon as it has
    // arrived (first row, count, the first row's pixels and the bytes between
    // rows), after first being called here with the rows arrived already, so
    // that it sees every row once, in order. An empty function stops the
    // calls; it must, before whatever the watcher uses is gone.
    using RowWatcher =
        std::function<void(int first, int count, const uchar* bits, qsizetype stride)>;
    void watch_rows(RowWatcher watcher);

    // Rows [0, end) will not be read again: their memory goes back to the
    // system as soon as they have arrived (where the system allows it), and
    // with decode_ahead, the decoding runs no further than that many rows
    // past them. The picture is not whole after.
    void give_back_rows(int end);
    void decode_ahead(int rows);

private:
    void decode();
    // Calls the watcher, if any, with rows arrived; false when it threw.
    bool tell_watcher(int first, int count, qsizetype stride) noexcept;
    // Gives back the pages of rows [given_back_, min(released_, rows_ready_)).
    void give_back_arrived(std::unique_lock<std::mutex>& lock);
    // How many rows from `next` on may decode now, up to `wanted`: none
    // (after waiting for room) only when the sheet is being stopped.
    int wait_for_room(int next, int wanted);

    std::unique_ptr<PngRowStream> rows_;
    QImage picture_;
    uchar* bits_ = nullptr;
    mutable std::mutex mutex_;
    mutable std::condition_variable arrived_;
    int rows_ready_ = 0;
    // Rows before released_ are no longer needed; those before given_back_
    // have gone back to the system.
    int released_ = 0;
    int given_back_ = 0;
    int ahead_ = 0;
    RowWatcher watcher_;
    std::condition_variable room_;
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
