#pragma once

#include <QLabel>

// A one-line label that shows as much of its text as fits, with an ellipsis
// in the middle where it does not (a file name keeps its start and its
// extension), and asks the layout for no more width than the ellipsis: a long
// text never widens what holds it. text() stays whole.
class ElidedLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override;
    // The text as drawn in the label's present width.
    QString shown_text() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};
