#include "object_cells.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace {

// Room for this many runs per pixel at most: a sheet of drawings has far
// fewer (a run per drawing crossed per row, a few more for outlines and
// holes); past it, the sheet is noise and the runs would take more memory
// than the sheet.
constexpr qsizetype PIXELS_PER_RUN = 16;
constexpr qsizetype MIN_RUNS = 65536;

qsizetype max_runs(int width, int height) {
    return std::max(MIN_RUNS, qsizetype(width) * height / PIXELS_PER_RUN);
}

// Format_RGBA8888 stores it as the bytes 255, 255, 255, 0.
constexpr quint32 TRANSPARENT_WHITE_BYTES = 0x00ffffffu;

} // namespace

ObjectCells::ObjectCells(const QImage& keyed, int rows, int cols, QSize cell)
    : rows_(rows), cols_(cols), cell_(cell),
      runs_(keyed, cols * cell.width(), rows * cell.height(),
            max_runs(cols * cell.width(), rows * cell.height())),
      owner_(size_t(runs_.objects()), -1) {
    for (int i = 0; i < rows_ * cols_; ++i)
        reach_.push_back(cell_rect(i));

    // Bounds of each object.
    std::vector<QRect> bounds(size_t(runs_.objects()));
    for (int y = 0; y < runs_.height(); ++y) {
        for (const auto* run = runs_.row_begin(y); run != runs_.row_end(y); ++run)
            bounds[size_t(run->object)] |= QRect(run->left, y, run->right - run->left + 1, 1);
    }
    place_crossing_objects(keyed, bounds);
    widen_reaches(bounds);
}

QRect ObjectCells::cell_rect(int index) const {
    return QRect((index % cols_) * cell_.width(), (index / cols_) * cell_.height(), cell_.width(),
                 cell_.height());
}

int ObjectCells::cell_at(int x, int y) const {
    return (y / cell_.height()) * cols_ + x / cell_.width();
}

void ObjectCells::place_crossing_objects(const QImage& keyed, const std::vector<QRect>& bounds) {
    // Alpha per cell of the objects whose bounds cross a border; most objects
    // lie inside one cell and are not looked at again.
    std::map<int, std::map<int, qint64>> alpha; // object -> cell -> alpha
    for (int y = 0; y < runs_.height(); ++y) {
        const uchar* line = keyed.constScanLine(y);
        for (const auto* run = runs_.row_begin(y); run != runs_.row_end(y); ++run) {
            const QRect& bound = bounds[size_t(run->object)];
            if (cell_at(bound.left(), bound.top()) == cell_at(bound.right(), bound.bottom()))
                continue;
            auto& cells = alpha[run->object];
            for (int x = run->left; x <= run->right;) {
                const int cell = cell_at(x, y);
                const int end = std::min(run->right, (x / cell_.width() + 1) * cell_.width() - 1);
                qint64 sum = 0;
                for (; x <= end; ++x)
                    sum += line[size_t(x) * 4 + 3];
                cells[cell] += sum;
            }
        }
    }
    for (const auto& [object, cells] : alpha) {
        qint64 total = 0;
        auto most = cells.begin();
        for (auto it = cells.begin(); it != cells.end(); ++it) {
            total += it->second;
            if (it->second > most->second)
                most = it;
        }
        const int reach_x = int(cell_.width() * OBJECT_REACH);
        const int reach_y = int(cell_.height() * OBJECT_REACH);
        const QRect room = cell_rect(most->first).adjusted(-reach_x, -reach_y, reach_x, reach_y);
        if (most->second * 2 > total && room.contains(bounds[size_t(object)])) {
            owner_[size_t(object)] = most->first;
            ++moved_;
        } else if (cells.size() > 1) {
            QList<int> numbers;
            for (const auto& [cell, sum] : cells)
                numbers.append(cell + 1);
            left_cut_.append(numbers);
        }
    }
}

void ObjectCells::widen_reaches(const std::vector<QRect>& bounds) {
    for (size_t object = 0; object < owner_.size(); ++object) {
        const int owner = owner_[object];
        if (owner < 0)
            continue;
        const QRect cell = cell_rect(owner);
        const QRect& bound = bounds[object];
        const QRect& reach = reach_[size_t(owner)];
        const int dx = std::max(
            {cell.left() - reach.left(), cell.left() - bound.left(), bound.right() - cell.right()});
        const int dy = std::max(
            {cell.top() - reach.top(), cell.top() - bound.top(), bound.bottom() - cell.bottom()});
        reach_[size_t(owner)] = cell.adjusted(-dx, -dy, dx, dy);
    }
}

void ObjectCells::cut_into(const QImage& keyed, int index, QImage& out) const {
    const QRect reach = reach_[size_t(index)];
    const QRect cell = cell_rect(index);
    if (out.size() != reach.size() || out.format() != QImage::Format_RGBA8888 || !out.isDetached())
        out = QImage(reach.size(), QImage::Format_RGBA8888);
    if (out.isNull())
        return;
    if (!complete()) {
        // Nothing followed, nothing moved: the cell as it lies.
        for (int y = 0; y < cell.height(); ++y)
            std::memcpy(out.scanLine(y),
                        keyed.constScanLine(cell.top() + y) + size_t(cell.left()) * 4,
                        size_t(cell.width()) * 4);
        return;
    }
    for (int y = 0; y < reach.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(out.scanLine(y));
        std::fill(line, line + reach.width(), TRANSPARENT_WHITE_BYTES);
        const int sheet_y = reach.top() + y;
        if (sheet_y < 0 || sheet_y >= runs_.height())
            continue;
        const bool in_cell_rows = sheet_y >= cell.top() && sheet_y <= cell.bottom();
        const uchar* source = keyed.constScanLine(sheet_y);
        for (const auto* run = runs_.row_begin(sheet_y); run != runs_.row_end(sheet_y); ++run) {
            const int owner = owner_[size_t(run->object)];
            int left = run->left, right = run->right;
            if (owner == index) {
                left = std::max(left, reach.left());
                right = std::min(right, reach.right());
            } else if (owner < 0 && in_cell_rows) {
                left = std::max(left, cell.left());
                right = std::min(right, cell.right());
            } else {
                continue;
            }
            if (left <= right)
                std::memcpy(line + (left - reach.left()), source + size_t(left) * 4,
                            size_t(right - left + 1) * 4);
        }
    }
}
