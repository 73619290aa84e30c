/*
 * Paints a label's text shortened to the current width, working out the cut afresh from the full
 * text on each paint, so a resize leaves no stale copy behind.
 */
#include "elided_label.h"

#include <QPainter>
#include <QStyle>

using namespace Qt::StringLiterals;

QSize ElidedLabel::minimumSizeHint() const {
    // Only the width is replaced below; the height stays QLabel's own.
    QSize hint = QLabel::minimumSizeHint();
    const QMargins around = contentsMargins();
    hint.setWidth(fontMetrics().horizontalAdvance(u"…"_s) + around.left() + around.right());
    return hint;
}

QString ElidedLabel::shown_text() const {
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, contentsRect().width());
}

// As QLabel draws plain text, with the elided text in its place.
void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    // Turns leading and trailing alignment into left or right for the layout direction.
    const int align = QStyle::visualAlignment(layoutDirection(), alignment());
    style()->drawItemText(&painter, contentsRect(), align, palette(), isEnabled(), shown_text(),
                          foregroundRole());
}
