#include "help_dialog.h"

#include "app_texts.h"

#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

HelpDialog::HelpDialog(const QString& title, const QString& content, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setMinimumSize(500, 400);

    auto* layout = new QVBoxLayout(this);
    auto* text_view = new QTextEdit;
    text_view->setReadOnly(true);
    // Plain text, so that no character of the content is taken for markup.
    text_view->setPlainText(content);
    layout->addWidget(text_view);

    auto* btn_close = new QPushButton(HELP_CLOSE_TEXT);
    // Enter closes the dialog as Escape does, wherever the focus is.
    btn_close->setDefault(true);
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(btn_close);
}
