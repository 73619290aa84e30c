#pragma once

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

// Says, beside the window, which stamp a run is making: counted from the
// stamp files in its package folder, which the run writes one after the
// other. Shown only when the run takes a while; gone with this object.
class RunProgress {
public:
    RunProgress(QWidget* parent, const QString& package_folder, int stamps);
    ~RunProgress();
    RunProgress(const RunProgress&) = delete;
    RunProgress& operator=(const RunProgress&) = delete;

    // Counts the stamps written so far again.
    void update();

    QPointer<QProgressDialog> dialog;

private:
    const QString package_folder;
    const int stamps;
};
