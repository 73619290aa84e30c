#pragma once

#include <QImage>
#include <QObject>
#include <QPixmap>

#include <optional>

class QLabel;
class QString;
class QWidget;

// The sheet image at `path` decoded for the preview: no larger than the
// screens `shown_on` is shown on together (decoded at that scale where the
// format allows, as JPEG does), whatever the sheet's size up to the
// processor's limit, so that refitting it as the window is dragged stays
// quick. Null when it cannot be read.
QImage read_sheet_preview(const QString& path, const QWidget& shown_on);

// Keeps the chosen sheet image and shows it in the preview label scaled to
// fit the label, again whenever the label changes size, so that the picture
// the user sees is always the one the eyedropper's arithmetic assumes.
class PreviewFitter : public QObject {
    Q_OBJECT

public:
    // Watches `label`, which also owns the fitter.
    explicit PreviewFitter(QLabel* label);

    // Replaces whatever the label shows by `picture` fitted to the label,
    // again at every resize: `picture` should be no larger than the screens
    // (see read_sheet_preview). A null picture leaves the label empty,
    // without its placeholder text.
    void show_picture(const QPixmap& picture);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fit(const QPixmap& picture);

    QLabel* label;
    // Absent until the first picture, so the placeholder text survives resizes.
    std::optional<QPixmap> source;
};
