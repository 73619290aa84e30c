/*
 * Finds the visible stretches of each row and gives those that touch one object number. The
 * constructor scans the rows from the top, giving each run its own label and joining it with the
 * runs it touches in the row above; a last pass over the runs turns the joined labels into numbers
 * without gaps.
 */
#include "processing/objects/object_runs.h"

#include <numeric>

namespace {

// Union-find over the runs' first labels (one per run), halving paths.
int root_of(std::vector<int>& parent, int label) {
    // Each label passed is linked to its grandparent: with 3 under 2 under 1 under 0, a search
    // from 3 links 3 to 1 and ends at 0.
    while (parent[size_t(label)] != label) {
        parent[size_t(label)] = parent[size_t(parent[size_t(label)])];
        label = parent[size_t(label)];
    }
    return label;
}

// The smaller root wins, so a root is its object's earliest run and links cannot form a loop.
void join(std::vector<int>& parent, int one, int other) {
    one = root_of(parent, one);
    other = root_of(parent, other);
    if (one != other)
        parent[size_t(std::max(one, other))] = std::min(one, other);
}

} // namespace

ObjectRuns::ObjectRuns(const QImage& rgba, int width, int height, qsizetype max_runs) {
    Q_ASSERT(rgba.format() == QImage::Format_RGBA8888);
    Q_ASSERT(width <= rgba.width() && height <= rgba.height());
    row_start_.reserve(size_t(height) + 1);
    std::vector<int> parent;
    qsizetype previous_row = 0;
    for (int y = 0; y < height; ++y) {
        const qsizetype row = qsizetype(runs_.size());
        row_start_.push_back(row);
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < width;) {
            if (line[size_t(x) * 4 + 3] == 0) {
                ++x;
                continue;
            }
            const int left = x;
            while (x < width && line[size_t(x) * 4 + 3] != 0)
                ++x;
            if (qsizetype(runs_.size()) == max_runs) {
                give_up(height);
                return;
            }
            const int label = int(runs_.size());
            runs_.push_back(Run{left, x - 1, label});
            parent.push_back(label);
        }
        // Runs of the row above that touch a run of this one, diagonally
        // included, are one object with it. Both rows are sorted, so one
        // pass over each does.
        qsizetype above = previous_row;
        for (qsizetype i = row; i < qsizetype(runs_.size()); ++i) {
            const Run& run = runs_[size_t(i)];
            // Runs skipped here end too far left for later runs as well. A run from 10 to 12
            // touches those that end at 9 or later and start at 13 or earlier.
            while (above < row && runs_[size_t(above)].right < run.left - 1)
                ++above;
            for (qsizetype a = above; a < row && runs_[size_t(a)].left <= run.right + 1; ++a)
                join(parent, run.object, runs_[size_t(a)].object);
        }
        previous_row = row;
    }
    row_start_.push_back(qsizetype(runs_.size()));

    number_objects(parent);
}

void ObjectRuns::give_up(int height) {
    complete_ = false;
    runs_ = {};
    // Equal offsets make every row empty while height() stays as asked.
    row_start_.assign(size_t(height) + 1, 0);
}

void ObjectRuns::number_objects(std::vector<int>& parent) {
    // Roots numbered from 0 in the order they first appear.
    std::vector<int> number(parent.size(), -1);
    for (Run& run : runs_) {
        const int root = root_of(parent, run.object);
        if (number[size_t(root)] < 0)
            number[size_t(root)] = objects_++;
        run.object = number[size_t(root)];
    }
}
