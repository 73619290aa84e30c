#include "run_progress.h"

#include "result_actions.h"

#include <QProgressDialog>

using namespace Qt::StringLiterals;

namespace {

// A run shorter than this shows nothing.
constexpr int SHOW_AFTER_MS = 500;

QString progress_text(int made, int stamps) {
    return u"スタンプを作成しています… (%1 / %2)"_s.arg(made).arg(stamps);
}

} // namespace

// Not modal and without a cancel button: the run cannot be stopped midway,
// and the window stays as it is, its run button disabled.
RunProgress::RunProgress(QWidget* parent, const QString& package_folder, int stamps)
    : package_folder(package_folder), stamps(stamps) {
    dialog = new QProgressDialog(progress_text(0, stamps), QString(), 0, stamps, parent);
    dialog->setWindowTitle(u"生成中"_s);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setCancelButton(nullptr);
    dialog->setMinimumDuration(SHOW_AFTER_MS);
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setValue(0);
}

RunProgress::~RunProgress() {
    delete dialog;
}

void RunProgress::update() {
    const int made = std::min(int(package_stamps(package_folder).size()), stamps);
    dialog->setLabelText(progress_text(made, stamps));
    dialog->setValue(made);
}
