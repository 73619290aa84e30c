#pragma once

#include "history_card.h"
#include "processing/base/stamp_job.h"
#include "run_notes.h"
#include "sticker_backdrop.h"

#include <QDialog>

#include <QList>
#include <QString>
#include <functional>

class LineStampProcessor;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QEvent;
class QScrollArea;
class StickerTile;

// Shows a package as the store will take it: every sticker in a grid, with
// main.png and tab.png beside them, over the backdrop the user picks, each
// with the package check's verdict. A sticker chosen by a click makes
// main.png or tab.png; a button makes the upload ZIP beside the folder.
class ResultView : public QDialog {
    Q_OBJECT

public:
    // `fit` is how main.png and tab.png are placed when they are made again;
    // `open_folder` shows the package folder in the file manager.
    // `add_sheet`, when given, adds another sheet's stamps to the package,
    // behind a button of its own.
    ResultView(const LineStampProcessor& processor, const QString& package_folder, FitMode fit,
               FolderOpener open_folder, QWidget* parent = nullptr,
               std::function<void(ResultView*)> add_sheet = {});

    const LineStampProcessor& processor;
    const QString package_folder;
    const FitMode fit;
    FolderOpener open_folder;
    std::function<void(ResultView*)> add_sheet;

    QComboBox* combo_backdrop = nullptr;
    QCheckBox* chk_real_size = nullptr;
    QLabel* lbl_summary = nullptr;
    QScrollArea* sticker_scroll = nullptr;
    QGridLayout* sticker_grid = nullptr;
    QList<StickerTile*> sticker_tiles;
    StickerTile* main_tile = nullptr;
    StickerTile* tab_tile = nullptr;
    QLabel* lbl_zip = nullptr;
    QPushButton* btn_make_main = nullptr;
    QPushButton* btn_make_tab = nullptr;
    QPushButton* btn_make_zip = nullptr;
    QPushButton* btn_add_sheet = nullptr;
    QPushButton* btn_open_folder = nullptr;
    QPushButton* btn_close = nullptr;
    // The sticker a click chose, by its place in sticker_tiles; -1 for none.
    int chosen = -1;

    // What the run that made the package found out, shown beside the
    // stickers and under the package's verdict until the view closes.
    RunNotes run_notes;

    // Reads the package again: its pictures and the check's verdicts.
    void reload();
    void show_run_notes(const RunNotes& notes);
    void choose(int index);
    // main.png or tab.png from the chosen sticker.
    void make_main();
    void make_tab();
    void make_zip();

protected:
    // The sticker list's viewport: its width sets the columns.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* build_top_row();
    QWidget* build_side_column();
    QWidget* build_button_row();
    void add_sticker_tile(const QString& name);
    void match_tiles_to_stamps();
    void show_pictures();
    // Lays the stickers out in as many columns as the view's width holds.
    void arrange_tiles();
    void make_icon(bool main);
    void show_failure(const QString& what, const QString& description);
    Backdrop backdrop() const;
    double scale() const;
    int columns = 0;
};
