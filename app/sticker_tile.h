#pragma once

#include "processing/store/finding.h"
#include "sticker_backdrop.h"

#include <QFrame>
#include <QImage>
#include <QList>
#include <QString>

class QLabel;
class QMouseEvent;

// One picture of a package in the result view: the picture over the chosen
// backdrop, its file name and the package check's verdict on it. A press
// chooses it (the view marks the chosen one).
class StickerTile : public QFrame {
    Q_OBJECT

public:
    explicit StickerTile(const QString& name, QWidget* parent = nullptr);

    // The file's name in the package, and the picture read from it (null
    // when it could not be read).
    QString name;
    QImage image;
    bool chosen = false;

    QLabel* lbl_picture = nullptr;
    QLabel* lbl_name = nullptr;
    QLabel* lbl_verdict = nullptr;
    // What the run found out about this sticker; hidden when nothing.
    QLabel* lbl_notes = nullptr;

    // Reads the picture again from `path`.
    void load(const QString& path);
    void show_picture(Backdrop backdrop, double scale);
    void show_verdict(const QList<Finding>& findings);
    void show_notes(const QStringList& notes);
    void set_chosen(bool on);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void show_frame();
};
