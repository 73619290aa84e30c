#pragma once

// Answers the modal dialog that a click is about to open. The click blocks in
// the dialog's own event loop; a timer started before it finds the dialog
// there, notes what it showed and then answers it.

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <optional>

// What the answered dialog showed.
struct SeenDialog {
    QString class_name;
    QString title;
    QString text; // message boxes
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QStringList name_filters; // file dialogs
    QString selected_filter;  // file dialogs: the filter in use when it opened
    QString directory;        // file dialogs: the folder it opened in
};

class ModalAnswer {
public:
    using Answer = std::function<void(QDialog*)>;

    explicit ModalAnswer(Answer answer) : answer(std::move(answer)) {
        QObject::connect(&timer, &QTimer::timeout, [this] { poll(); });
        timer.start(10);
    }

    // Empty while no dialog was answered.
    std::optional<SeenDialog> seen;
    // Dialogs that stayed open after the answer, or opened from it: each was
    // rejected so that the click could return, and each is a failure.
    QList<SeenDialog> stuck;

private:
    void poll() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (seen)
                timer.stop();
            return;
        }
        if (seen) {
            stuck.append(describe(dialog));
            dialog->reject();
            return;
        }
        seen = describe(dialog);
        answer(dialog);
    }

    static SeenDialog describe(QDialog* dialog) {
        SeenDialog seen;
        seen.class_name = QString::fromLatin1(dialog->metaObject()->className());
        seen.title = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.text = box->text();
            seen.icon = box->icon();
        }
        if (auto* files = qobject_cast<QFileDialog*>(dialog)) {
            seen.name_filters = files->nameFilters();
            seen.selected_filter = files->selectedNameFilter();
            seen.directory = files->directory().absolutePath();
        }
        return seen;
    }

    Answer answer;
    QTimer timer;
};

// selectFile leaves the file name field alone while it has the keyboard
// focus, which it gets or not depending on when the dialog was activated.
inline void select_in(QFileDialog* files, const QString& path) {
    const QFileInfo info(path);
    files->setDirectory(info.absolutePath());
    if (QWidget* focused = files->focusWidget())
        focused->clearFocus();
    files->selectFile(info.fileName());
}

// Answers: choose this file, choose this folder, confirm as shown, cancel.
inline ModalAnswer::Answer choose_file(const QString& path) {
    return [path](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        if (files == nullptr)
            return dialog->reject();
        select_in(files, path);
        dialog->accept();
    };
}

inline ModalAnswer::Answer choose_folder(const QString& path) {
    return [path](QDialog* dialog) {
        if (auto* files = qobject_cast<QFileDialog*>(dialog))
            select_in(files, path);
        dialog->accept();
    };
}

inline ModalAnswer::Answer confirm() {
    return [](QDialog* dialog) { dialog->accept(); };
}

inline ModalAnswer::Answer cancel() {
    return [](QDialog* dialog) { dialog->reject(); };
}
