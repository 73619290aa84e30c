#include "preview_fitter.h"

#include "processing/codec/image_reader.h"

#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QScreen>

namespace {

// The preview can never be shown larger than the screens together.
QSize screens_size(const QWidget& shown_on) {
    const QScreen* screen = shown_on.screen();
    return screen ? screen->virtualSize() : QSize(4096, 4096);
}

} // namespace

QImage read_sheet_preview(const QString& path, const QWidget& shown_on) {
    const QSize bound = screens_size(shown_on);
    QImageReader reader(path);
    // Upright and in sRGB, as the processor reads it (see as_shown), so that
    // the eyedropper picks the colours the run sees.
    reader.setAutoTransform(false);
    // Qt's default limit (128 MB) would refuse sheets the run accepts; a
    // format without scaled decoding is read whole and then shrunk.
    reader.setAllocationLimit(int(MAX_IMAGE_PIXELS * 8 / (1024 * 1024)) + 1);
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > bound.width() || size.height() > bound.height()))
        reader.setScaledSize(size.scaled(bound, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)));
    QImage picture = reader.read();
    return as_shown(std::move(picture), reader.transformation());
}

PreviewFitter::PreviewFitter(QLabel* label) : QObject(label), label(label) {
    label->installEventFilter(this);
}

void PreviewFitter::show_picture(const QPixmap& picture) {
    fit(picture);
    source = picture;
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
