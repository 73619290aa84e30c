#include "sticker_tile.h"

#include "check_verdict.h"

#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QStringList>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The chosen tile stands out by its frame alone, so that the verdict's
// colours keep their meaning.
const QString TILE_STYLE = u"StickerTile { background: white; border: 2px solid #dcdde1;"
                           u" border-radius: 6px; }"_s;
const QString CHOSEN_TILE_STYLE = u"StickerTile { background: #eaf4fc; border: 2px solid #3498db;"
                                  u" border-radius: 6px; }"_s;
const QString NAME_STYLE = u"font-weight: bold; color: #2f3640;"_s;
// The run's notes in the colour of the check's warnings, which they are.
const QString NOTES_STYLE = u"color: #d35400;"_s;

} // namespace

StickerTile::StickerTile(const QString& name, QWidget* parent) : QFrame(parent), name(name) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    lbl_picture = new QLabel;
    lbl_picture->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbl_picture, 0, Qt::AlignHCenter);
    lbl_name = new QLabel(name);
    lbl_name->setTextFormat(Qt::PlainText);
    lbl_name->setStyleSheet(NAME_STYLE);
    layout->addWidget(lbl_name);
    lbl_verdict = new QLabel;
    lbl_verdict->setTextFormat(Qt::PlainText);
    lbl_verdict->setWordWrap(true);
    lbl_verdict->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(lbl_verdict);
    lbl_notes = new QLabel;
    lbl_notes->setTextFormat(Qt::PlainText);
    lbl_notes->setWordWrap(true);
    lbl_notes->setStyleSheet(NOTES_STYLE);
    lbl_notes->hide();
    layout->addWidget(lbl_notes);
    // As large as its picture and verdict, never stretched by the grid or
    // the column it stands in.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    show_frame();
}

void StickerTile::load(const QString& path) {
    QImageReader reader(path);
    image = reader.read();
}

void StickerTile::show_picture(Backdrop backdrop, double scale) {
    if (image.isNull()) {
        lbl_picture->setText(u"読み込めません"_s);
        return;
    }
    lbl_picture->setPixmap(picture_on_backdrop(image, backdrop, scale));
    // The verdict wraps within the picture's width, which sets the tile's.
    lbl_verdict->setFixedWidth(std::max(lbl_picture->pixmap().width(), 120));
    lbl_notes->setFixedWidth(lbl_verdict->width());
}

void StickerTile::show_verdict(const QList<Finding>& findings) {
    lbl_verdict->setText(verdict_text(findings));
    lbl_verdict->setStyleSheet(u"color: %1;"_s.arg(verdict_colour(findings)));
}

void StickerTile::show_notes(const QStringList& notes) {
    QStringList lines;
    for (const QString& note : notes)
        lines.append(u"生成時: "_s + note);
    lbl_notes->setText(lines.join(u'\n'));
    lbl_notes->setVisible(!notes.isEmpty());
}

void StickerTile::set_chosen(bool on) {
    chosen = on;
    show_frame();
}

void StickerTile::show_frame() {
    setStyleSheet(chosen ? CHOSEN_TILE_STYLE : TILE_STYLE);
}

// Either button: a right press chooses the tile before its context menu
// opens, so that the menu's entries act on what is marked.
void StickerTile::mousePressEvent(QMouseEvent* event) {
    emit pressed();
    QFrame::mousePressEvent(event);
}
