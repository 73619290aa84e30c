#pragma once

#include "history.h"
#include "history_card.h"
#include "processing/image_processor.h"
#include "run_notes.h"

#include <QImage>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>
#include <optional>

class ClickableLabel;
class QAction;
class CustomTitleBar;
class PreviewFitter;
class QComboBox;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QFocusFrame;
class ResultView;
class QFrame;
class QGridLayout;
class QLabel;
class QMenu;
class QMenuBar;
class QMessageBox;
class QPushButton;
class QScrollArea;
class QShortcut;
class QVBoxLayout;
class QWidget;

// The program's one window: choose a sheet image, the grid, the stamp count,
// the key colour and the output folder, and make the stamp package.
//
// The widget members and the state are public, as in the rest of the window's
// classes, so that the parts built around the window and its tests reach
// them directly; the widgets themselves belong to the window's widget tree.
class LineStampApp : public QMainWindow {
    Q_OBJECT

public:
    LineStampApp();
    ~LineStampApp() override;

    std::unique_ptr<LineStampProcessor> processor;
    std::optional<QString> selected_image_path;
    RgbTriple target_color;
    QString output_dir;
    QList<HistoryEntry> history;
    QString history_file;
    // Whether runs key with clean edges rather than the exact key colour; kept
    // in the user's settings and read at each run.
    bool clean_edges = false;
    // A colour of the drawing that clean edges keeps opaque where the
    // background does not reach it (paint close to the key, see-through
    // glass); none unless the user picked one. Kept in the user's settings.
    std::optional<RgbTriple> keep_colour;
    // Whether runs fit each stamp's drawing to the canvas less the advised
    // margin (FitMode::Content) rather than the whole cell, and whether they
    // move drawings that cross a cell's border whole into their cell
    // (CellMode::Objects). Both kept in the user's settings, off at first.
    bool fill_canvas = false;
    bool follow_drawings = false;
    // Whether the result view opens by itself after a run; kept too, on at
    // first.
    bool show_result_after_run = true;
    // Whether a sheet is being cut (off the GUI thread, the window taking
    // input meanwhile): one at a time.
    bool running = false;
    // Whether the next pick on the preview is the keep colour rather than
    // the key colour.
    bool picking_keep_colour = false;
    // Shows a package folder in the desktop's file manager, after a run and
    // from the history's buttons; tests put a recorder in its place.
    FolderOpener open_folder = open_package_folder;

    QWidget* container = nullptr;
    QVBoxLayout* main_layout = nullptr;
    CustomTitleBar* title_bar = nullptr;
    QMenuBar* menu_bar = nullptr;
    QAction* clean_edges_action = nullptr;
    QAction* pick_keep_colour_action = nullptr;
    QAction* keep_colour_action = nullptr;
    QAction* clear_keep_colour_action = nullptr;
    QAction* fill_canvas_action = nullptr;
    QAction* follow_drawings_action = nullptr;
    QAction* show_result_action = nullptr;
    // Cancels picking a keep colour; enabled only while picking.
    QShortcut* cancel_pick_shortcut = nullptr;
    QPushButton* btn_select_file = nullptr;
    QComboBox* combo_split = nullptr;
    QComboBox* combo_count = nullptr;
    QPushButton* btn_select_color = nullptr;
    QLabel* color_preview = nullptr;
    // Says what a click on the preview picks.
    QLabel* lbl_pick_hint = nullptr;
    QPushButton* btn_output_dir = nullptr;
    QLabel* lbl_output_path = nullptr;
    ClickableLabel* preview_label = nullptr;
    PreviewFitter* preview_fitter = nullptr;
    QPushButton* btn_run = nullptr;
    // Around the window's button that has the keyboard focus.
    QFocusFrame* focus_ring = nullptr;
    QLabel* lbl_history = nullptr;
    QScrollArea* history_scroll = nullptr;
    QWidget* history_container = nullptr;
    QVBoxLayout* history_layout = nullptr;
    // The result view last opened, while it is open.
    QPointer<ResultView> result_view;
    // The notice of what the chosen sheet looks like, while open; and the
    // sheet's preview, looked at again when an offer of it is taken.
    QPointer<QMessageBox> sheet_notice;
    QImage chosen_preview;

    void load_history();
    void save_history();
    void add_to_history(const QString& source, const QString& output);
    void update_history_display();
    // Chooses the sheet at `path` and previews it, as the file dialog does;
    // false (after saying why) when it cannot be read.
    bool load_sheet(const QString& path);
    // Opens the result view of the package in `folder`, in place of one
    // already open; stickers are placed again as the settings say.
    // `notes`: what the run that made it found out, shown beside the stickers.
    void show_result_view(const QString& folder, const RunNotes& notes = {});
    // The rows (and columns) of the grid selected for the run, and the
    // stamps it is to make.
    int selected_grid() const;
    int selected_count() const;
    // Chooses another sheet and adds its stamps to the package the result
    // view `view` shows, numbered on after its last, as the CLI's --set
    // does; main.png and tab.png stay. The view reads the package again.
    void add_sheet_to_set(ResultView* view);
    // In a notice beside the window: offers the grid the gutters of the sheet
    // just chosen make, when it is not the one selected (see other_grid), and
    // the colour around it, when the key colour would leave it
    // (missed_background).
    void advise_sheet(const QImage& preview);

public slots:
    void select_image();
    void select_output_dir();
    void run_process();
    void on_color_picked(const QColor& color);
    void select_color_dialog();
    void copy_prompt();
    void show_about();
    void show_disclaimer();
    void show_environment();
    void set_clean_edges(bool on);
    // The keep colour as a pick on the preview while picking one, else the
    // key colour.
    void pick_from_preview(const QColor& color);
    void set_picking_keep_colour(bool on);
    // Stores `colour` (none clears it) and shows it in the Settings menu.
    void set_keep_colour(std::optional<RgbTriple> colour);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void init_ui();
    void add_shortcuts();
    void build_left_panel(QVBoxLayout* left_layout);
    QFrame* build_settings_frame();
    void add_choice_rows(QGridLayout* settings_layout);
    void add_colour_row(QGridLayout* settings_layout);
    void add_output_row(QGridLayout* settings_layout);
    void build_preview();
    void build_run_button();
    void load_settings();
    // The Settings entries of the run's layout and of the result view.
    void add_run_option_entries(QMenu* settings_menu);
    void show_keep_colour_state();
    // How the run keys: the mode, and the keep colour with clean edges.
    KeySettings key_settings() const;
    void fit_to_screen();
    // The run itself; `notes` gets what it found out about the stamps.
    KeyingReport make_package(QString& package_folder, int grid, int total_count, RunNotes& notes);
    // The job of a run of `sheet` into `package_folder` with the settings
    // as they are.
    StampJob run_job(const QString& sheet, const QString& package_folder, int grid,
                     int total_count) const;
    // Cuts `job`'s sheet off the GUI thread, waiting for it (see
    // run_off_gui_thread), and returns what the run found out.
    RunNotes cut_sheet(const StampJob& job, KeyingReport& report);
    void warn_if_background_missed(const KeyingReport& report);
    void warn_if_inside_cleared(const KeyingReport& report);
    void show_run_failure(const QString& description);
};
