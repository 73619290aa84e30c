// What the window's buttons and the eyedropper do: choosing the sheet image,
// the output folder and the key colour, and the run itself.

#include "app_texts.h"
#include "background_run.h"
#include "busy_cursor.h"
#include "clickable_label.h"
#include "gui_app_final_v4.h"
#include "preview_fitter.h"
#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "processing/base/stamp_error.h"
#include "processing/key/sheet_border.h"
#include "processing/layout/grid_finder.h"
#include "run_captions.h"
#include "run_notes.h"
#include "run_progress.h"
#include "sheet_advice.h"
#include "sheet_files.h"
#include "swatch_style.h"

#include <QColor>
#include <QColorDialog>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>

#include <exception>
#include <new>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString ERROR_TITLE = u"エラー"_s;
const QString SHEET_UNREADABLE_TEXT = u"この画像は読み込めません:\n"_s;
const QString SHORT_COUNT_TITLE = u"スタンプの数"_s;
const QString SHORT_COUNT_TEXT =
    u"%1x%1 のシートからできるスタンプは %2 個です。%3 個ではなく %2 個で作成します。"_s;

// Named after the local time to the second; a run whose name is taken (two
// runs in the same second, or a folder someone else made) gets a suffix.
QString package_folder_name() {
    return dated_package_folder_name(QDateTime::currentDateTime());
}

} // namespace

void LineStampApp::select_image() {
    const QString path =
        QFileDialog::getOpenFileName(this, u"画像を選択"_s, QString(), SHEET_FILE_FILTERS);
    if (path.isEmpty())
        return;
    load_sheet(path);
}

// A sheet the run would refuse is named at once, with the processor's
// reason, and the previous choice stays.
bool LineStampApp::load_sheet(const QString& path) {
    QImage preview;
    try {
        processor->check_sheet(path);
        preview = read_sheet_preview(path, *preview_label);
        if (preview.isNull())
            processor->read_sheet(path); // only to learn why: it throws
    } catch (const StampError& error) {
        QMessageBox::warning(this, ERROR_TITLE, SHEET_UNREADABLE_TEXT + error.description());
        return false;
    } catch (const std::bad_alloc&) {
        QMessageBox::warning(this, ERROR_TITLE,
                             SHEET_UNREADABLE_TEXT +
                                 tr("Not enough memory to read \"%1\"").arg(path));
        return false;
    }
    selected_image_path = path;
    preview_fitter->show_picture(QPixmap::fromImage(preview));
    btn_run->setText(RUN_CAPTION);
    advise_sheet(preview);
    return true;
}

void LineStampApp::select_output_dir() {
    const QString dir =
        QFileDialog::getExistingDirectory(this, u"出力先フォルダを選択"_s, output_dir);
    if (dir.isEmpty())
        return;
    output_dir = dir;
    lbl_output_path->setText(output_dir);
}

void LineStampApp::run_process() {
    if (!selected_image_path || selected_image_path->isEmpty()) {
        QMessageBox::warning(this, ERROR_TITLE, u"元画像を選択してください。"_s);
        return;
    }
    const int grid = selected_grid();
    const int total_count = selected_count();
    // A set larger than the sheet's cells cannot be made from it; said
    // before the run, which then writes every cell.
    if (total_count > grid * grid)
        QMessageBox::information(this, SHORT_COUNT_TITLE,
                                 SHORT_COUNT_TEXT.arg(grid).arg(grid * grid).arg(total_count));

    QString package_folder;
    try {
        RunNotes notes;
        const KeyingReport report = make_package(package_folder, grid, total_count, notes);
        btn_run->setText(DONE_CAPTION);
        // Before the folder opens, so that the notes are not hidden behind it.
        warn_if_background_missed(report);
        warn_if_inside_cleared(report);
        open_folder(package_folder);
        if (show_result_after_run)
            show_result_view(package_folder, notes);
    } catch (const StampError& error) {
        show_run_failure(error.description());
    } catch (const std::exception& error) {
        show_run_failure(QString::fromUtf8(error.what()));
    }
}

// Unwinding restores the cursor and the run button before a failure is
// shown, and returning restores them before any note after the run; a run
// ends as it always did.
KeyingReport LineStampApp::make_package(QString& package_folder, int grid, int total_count,
                                        RunNotes& notes) {
    BusyCursor busy;
    // The folder before the sheet: a run that cannot write anything fails
    // before decoding. A folder of this run's own, removed again when the run
    // fails before writing anything into it.
    package_folder = create_new_folder(output_dir, package_folder_name());
    // Everything the run reads is fixed before it starts: the window takes
    // input while it works.
    const QString sheet_path = *selected_image_path;
    const StampJob job = run_job(sheet_path, package_folder, grid, total_count);
    KeyingReport report;
    try {
        notes = cut_sheet(job, report);
    } catch (...) {
        remove_if_empty_folder(package_folder);
        throw;
    }
    add_to_history(sheet_path, package_folder);
    update_history_display();
    return report;
}

StampJob LineStampApp::run_job(const QString& sheet, const QString& package_folder, int grid,
                               int total_count) const {
    return {.sheet = sheet,
            .package_folder = package_folder,
            .grid = {grid, grid},
            .count = total_count,
            .key = target_color,
            .keying = key_settings(),
            .fit = fill_canvas ? FitMode::Content : FitMode::Cell,
            .cells = follow_drawings ? CellMode::Objects : CellMode::Grid};
}

// The work runs off the GUI thread, so that the window repaints meanwhile
// and the progress shows, and this waits for it. The run button is disabled
// until it ends.
RunNotes LineStampApp::cut_sheet(const StampJob& job, KeyingReport& report) {
    QList<QPair<int, int>> crossed;
    QStringList stamps;
    running = true;
    btn_run->setEnabled(false);
    const auto enable_run = qScopeGuard([this] {
        btn_run->setEnabled(true);
        running = false;
    });
    RunProgress progress(this, job.package_folder,
                         job.place.first_number - 1 +
                             std::min(job.count, job.grid.rows * job.grid.cols));
    run_off_gui_thread(
        [&] {
            // Drawings over the borders, as the CLI warns of them for a grid
            // cut; following the drawings tells of those it left cut.
            const auto find_crossed = [&](const QImage& sheet) {
                if (job.cells == CellMode::Grid)
                    crossed = crossed_borders(
                        sheet, estimate_key_colour(sheet, job.grid).value_or(*job.key), job.grid);
            };
            SheetSample sample;
            if (std::optional<QStringList> cut =
                    processor->split_while_arriving(job, &report, sample)) {
                stamps = std::move(*cut);
                if (job.cells == CellMode::Grid)
                    crossed = sample.crossed_borders(sample.key_colour().value_or(*job.key));
                return;
            }
            QImage sheet = processor->read_sheet(job.sheet);
            find_crossed(sheet);
            stamps = processor->split_sheet(std::move(sheet), job, &report);
        },
        [&progress] { progress.update(); });
    return run_notes(report, crossed, int(stamps.size()), job.place.first_number);
}

// The package is written all the same: the user may want it as it is, or
// choose the key colour again and run once more.
void LineStampApp::warn_if_background_missed(const KeyingReport& report) {
    if (!report.background_missed() || !report.border_colour)
        return;
    const RgbTriple background = *report.border_colour;
    const bool suggest_clean_edges =
        !clean_edges && clean_edges_would_key(background, target_color);
    QMessageBox::warning(this, BACKGROUND_MISSED_TITLE,
                         background_missed_text(background, suggest_clean_edges));
}

// Only clean edges clears such parts; the exact key keeps them. Written all
// the same: the stamps may be as drawn, and only the user can tell.
void LineStampApp::warn_if_inside_cleared(const KeyingReport& report) {
    if (report.insides_cleared.isEmpty())
        return;
    QMessageBox::warning(this, INSIDE_CLEARED_TITLE, inside_cleared_text(report.insides_cleared));
}

void LineStampApp::show_run_failure(const QString& description) {
    QMessageBox::critical(this, ERROR_TITLE, u"処理中にエラーが発生しました:\n"_s + description);
}

void LineStampApp::on_color_picked(const QColor& color) {
    target_color = {color.red(), color.green(), color.blue()};
    color_preview->setStyleSheet(swatch_style(target_color));
}

void LineStampApp::select_color_dialog() {
    const QColor color = QColorDialog::getColor();
    if (color.isValid())
        on_color_picked(color);
}
