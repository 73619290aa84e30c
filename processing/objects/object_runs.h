#pragma once

#include <QImage>

#include <vector>

// The visible pixels of a straight-alpha Format_RGBA8888 picture as runs
// along its rows, each run labelled with the object it belongs to: an
// 8-connected group of pixels whose alpha is above 0. Runs rather than a
// label per pixel, so that a sheet's labels take memory in proportion to its
// drawings' outlines rather than to its area.
class ObjectRuns {
public:
    struct Run {
        int left;   // first pixel
        int right;  // last pixel
        int object; // from 0 to objects() - 1
    };

    // The runs of `rgba`'s top-left `width` x `height` pixels. Gives up (and
    // holds no runs) past `max_runs`: a picture of noise has about a run per
    // two pixels, and labelling it would take more memory than it is worth.
    ObjectRuns(const QImage& rgba, int width, int height, qsizetype max_runs);

    // False when labelling gave up.
    bool complete() const { return complete_; }
    int objects() const { return objects_; }
    int height() const { return int(row_start_.size()) - 1; }

    // The runs of row y, from left to right.
    const Run* row_begin(int y) const { return runs_.data() + row_start_[size_t(y)]; }
    const Run* row_end(int y) const { return runs_.data() + row_start_[size_t(y) + 1]; }

private:
    // Labelling given up: no runs, every row empty.
    void give_up(int height);
    // Each run's label replaced by its object's number.
    void number_objects(std::vector<int>& parent);

    std::vector<Run> runs_;
    std::vector<qsizetype> row_start_; // one per row and one past the last
    int objects_ = 0;
    bool complete_ = true;
};
