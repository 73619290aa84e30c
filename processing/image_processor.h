#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// Red, green, blue, each 0-255.
struct RgbTriple {
    int r = 0;
    int g = 0;
    int b = 0;

    friend bool operator==(const RgbTriple&, const RgbTriple&) = default;
};

// Turns one sheet image into a stamp package: cuts the grid, keys the
// background colour to transparent white, fits each cell shrink-only onto a
// fixed canvas and writes 8-bit RGBA PNGs, then main.png and tab.png from the
// first stamp. Failures are thrown as StampError; nothing written is undone.
class LineStampProcessor {
public:
    LineStampProcessor();

    const int STAMP_WIDTH;
    const int STAMP_HEIGHT;
    const int MAIN_WIDTH;
    const int MAIN_HEIGHT;
    const int TAB_WIDTH;
    const int TAB_HEIGHT;

    // A new 8-bit RGBA image in which every pixel whose three channels all lie
    // within `tolerance` of `target_color` is transparent white.
    QImage remove_background(QImage img, RgbTriple target_color, int tolerance = 30) const;

    // A new 8-bit RGBA canvas of target_w x target_h, transparent white, with
    // the picture shrunk (never enlarged) to fit and copied centred onto it.
    QImage fit_to_size(QImage img, int target_w, int target_h) const;

    // A whole run. Returns the paths of the stamp files in the order written.
    QStringList split_image(const QString& image_path, int rows = 3, int cols = 3,
                            std::optional<RgbTriple> target_color = std::nullopt,
                            const QString& output_dir = QStringLiteral("output"),
                            int total_count = 8) const;
};
