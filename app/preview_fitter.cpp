#include "preview_fitter.h"

#include "image_reader.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QScreen>

namespace {

// Rescaling a huge sheet on every step of a window drag would make the drag
// stutter, and the preview can never be shown larger than the screens, so a
// copy no larger than them serves every later size.
QPixmap at_most_screen_size(const QPixmap& picture, const QLabel& label) {
    const QScreen* screen = label.screen();
    if (picture.isNull() || screen == nullptr)
        return picture;
    const QSize bound = screen->virtualSize();
    if (picture.width() <= bound.width() && picture.height() <= bound.height())
        return picture;
    return picture.scaled(bound, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QImage read_sheet_preview(const QString& path, const QSize& bound) {
    QImageReader reader(path);
    reader.setAutoTransform(false); // as the processor reads it
    // Qt's default limit (128 MB) would refuse sheets the run accepts; a
    // format without scaled decoding is read whole and then shrunk.
    reader.setAllocationLimit(int(MAX_IMAGE_PIXELS * 8 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    return reader.read();
}

PreviewFitter::PreviewFitter(QLabel* label) : QObject(label), label(label) {
    label->installEventFilter(this);
}

void PreviewFitter::show_picture(const QPixmap& picture) {
    // The first fit comes from the full picture, as loaded; only later refits
    // use the reduced copy.
    fit(picture);
    source = at_most_screen_size(picture, *label);
}

bool PreviewFitter::eventFilter(QObject* watched, QEvent* event) {
    if (watched == label && event->type() == QEvent::Resize && source)
        fit(*source);
    return QObject::eventFilter(watched, event);
}

void PreviewFitter::fit(const QPixmap& picture) {
    // Scaling a null pixmap would only print a warning; the result is the same.
    if (picture.isNull()) {
        label->setPixmap(picture);
        return;
    }
    label->setPixmap(picture.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
