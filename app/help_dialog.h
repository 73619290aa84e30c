#pragma once

#include <QDialog>

// A modal, read-only text window for the Help menu's entries. Holds no state
// beyond its children; each entry builds a new one.
class HelpDialog : public QDialog {
    Q_OBJECT

public:
    HelpDialog(const QString& title, const QString& content, QWidget* parent = nullptr);
};
