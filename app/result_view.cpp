/*
 * Builds a dialog over one package folder and keeps it in step with the files there. The
 * constructor lays out the widgets and ends in reload(), which matches the tiles to the stamps,
 * loads the pictures, runs the package check, and then puts back the run's notes, the backdrop and
 * the columns. Remaking main.png or tab.png changes the folder and so reloads, while making the
 * ZIP only fills the label under the grid. `chosen` is an index into sticker_tiles and is reset
 * before those tiles are replaced.
 */
#include "result_view.h"

#include "check_verdict.h"
#include "processing/base/package_facts.h"
#include "processing/base/package_paths.h"
#include "processing/base/stamp_error.h"
#include "processing/store/package_check.h"
#include "result_actions.h"
#include "sticker_tile.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString TITLE = u"生成結果"_s;
const QString ERROR_TITLE = u"エラー"_s;
// Stickers are shown at half their size unless the user asks for the real
// one; main.png and tab.png, small already, always at theirs.
constexpr double FITTED_SCALE = 0.5;
const QString SUMMARY_STYLE = u"color: #2c3e50; font-weight: bold;"_s;
const QString ZIP_STYLE = u"color: #2c3e50;"_s;
// Starts each line that the run adds to the summary. show_run_notes() also cuts the text at the
// first mark to get the check's own part back.
const QString RUN_NOTE_MARK = u"生成時: "_s;
// The view takes most of the screen it opens on, and no more than it needs.
constexpr QSize MOST_SIZE(1500, 1000);

} // namespace

ResultView::ResultView(const LineStampProcessor& processor, const QString& package_folder,
                       FitMode fit, FolderOpener open_folder, QWidget* parent,
                       std::function<void(ResultView*)> add_sheet)
    : QDialog(parent), processor(processor), package_folder(package_folder), fit(fit),
      open_folder(std::move(open_folder)), add_sheet(std::move(add_sheet)) {
    setWindowTitle(TITLE + u" - "_s + last_path_component(package_folder));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(build_top_row());

    auto* body = new QHBoxLayout;
    sticker_scroll = new QScrollArea;
    sticker_scroll->setWidgetResizable(true);
    auto* grid_holder = new QWidget;
    sticker_grid = new QGridLayout(grid_holder);
    sticker_grid->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    sticker_scroll->setWidget(grid_holder);
    // The viewport is watched rather than the dialog, because a scroll bar that appears narrows
    // the room for tiles without any change in the dialog's size.
    sticker_scroll->viewport()->installEventFilter(this);
    body->addWidget(sticker_scroll, 1);
    body->addWidget(build_side_column());
    layout->addLayout(body, 1);

    lbl_zip = new QLabel;
    lbl_zip->setTextFormat(Qt::PlainText);
    lbl_zip->setWordWrap(true);
    lbl_zip->setStyleSheet(ZIP_STYLE);
    lbl_zip->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbl_zip);
    layout->addWidget(build_button_row());

    // Needs all the widgets above: the tiles' menus copy their captions from the buttons, and the
    // pictures depend on the backdrop and size controls.
    reload();
    if (const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen()) {
        // Nine tenths of the free screen, capped in each direction on its own: 1920 x 1040 gives
        // 1728 x 936, which the cap turns into 1500 x 936.
        const QSize room = screen->availableGeometry().size() * 0.9;
        resize(room.boundedTo(MOST_SIZE));
    }
}

QWidget* ResultView::build_top_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    lbl_summary = new QLabel;
    lbl_summary->setTextFormat(Qt::PlainText);
    lbl_summary->setWordWrap(true);
    lbl_summary->setStyleSheet(SUMMARY_STYLE);
    layout->addWidget(lbl_summary, 1);
    layout->addWidget(new QLabel(u"背景:"_s));
    combo_backdrop = new QComboBox;
    // backdrop() casts the list index straight to the enum, so this order has to follow the
    // enumerators' values from zero.
    for (const Backdrop backdrop : {Backdrop::Checkerboard, Backdrop::White, Backdrop::DarkGrey})
        combo_backdrop->addItem(backdrop_name(backdrop));
    // Connected only once the items are in: the first addItem moves the index from -1 to 0, and
    // show_pictures() would then use main_tile while it is still null.
    connect(combo_backdrop, &QComboBox::currentIndexChanged, this, [this] { show_pictures(); });
    layout->addWidget(combo_backdrop);
    chk_real_size = new QCheckBox(u"原寸で表示"_s);
    connect(chk_real_size, &QCheckBox::toggled, this, [this] {
        // The pictures change first, because arrange_tiles() works out the columns from a tile's
        // size hint.
        show_pictures();
        arrange_tiles();
    });
    layout->addWidget(chk_real_size);
    return row;
}

QWidget* ResultView::build_side_column() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    main_tile = new StickerTile(MAIN_FILE_NAME);
    tab_tile = new StickerTile(TAB_FILE_NAME);
    layout->addWidget(main_tile);
    layout->addWidget(tab_tile);
    layout->addStretch();
    return column;
}

QWidget* ResultView::build_button_row() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    btn_make_main = new QPushButton(u"選んだスタンプをメイン画像に"_s);
    btn_make_tab = new QPushButton(u"選んだスタンプをタブ画像に"_s);
    btn_make_zip = new QPushButton(u"アップロード用ZIPを作成"_s);
    btn_add_sheet = new QPushButton(u"シートをセットに追加…"_s);
    btn_add_sheet->setVisible(bool(add_sheet));
    // Calling an empty std::function would throw, which is why the button is hidden when no
    // callback was given.
    connect(btn_add_sheet, &QPushButton::clicked, this, [this] { add_sheet(this); });
    btn_open_folder = new QPushButton(u"フォルダを開く"_s);
    btn_close = new QPushButton(u"閉じる"_s);
    connect(btn_make_main, &QPushButton::clicked, this, &ResultView::make_main);
    connect(btn_make_tab, &QPushButton::clicked, this, &ResultView::make_tab);
    connect(btn_make_zip, &QPushButton::clicked, this, &ResultView::make_zip);
    connect(btn_open_folder, &QPushButton::clicked, this, [this] { open_folder(package_folder); });
    connect(btn_close, &QPushButton::clicked, this, &QDialog::close);
    for (QPushButton* button : {btn_make_main, btn_make_tab, btn_make_zip, btn_add_sheet})
        layout->addWidget(button);
    layout->addStretch();
    layout->addWidget(btn_open_folder);
    layout->addWidget(btn_close);
    // Nothing chosen yet.
    btn_make_main->setEnabled(false);
    btn_make_tab->setEnabled(false);
    return row;
}

// A right press chooses the sticker too, and its context menu offers what
// the buttons do.
void ResultView::add_sticker_tile(const QString& name) {
    auto* tile = new StickerTile(name);
    // The tile's place is fixed in the lambda. That holds because match_tiles_to_stamps() replaces
    // the tiles all together instead of taking single ones out.
    const int index = int(sticker_tiles.size());
    sticker_tiles.append(tile);
    connect(tile, &StickerTile::pressed, this, [this, index] { choose(index); });
    tile->setContextMenuPolicy(Qt::ActionsContextMenu);
    // Both actions are children of the tile, so they are deleted with it when the tiles are
    // replaced.
    auto* as_main = new QAction(btn_make_main->text(), tile);
    auto* as_tab = new QAction(btn_make_tab->text(), tile);
    connect(as_main, &QAction::triggered, this, &ResultView::make_main);
    connect(as_tab, &QAction::triggered, this, &ResultView::make_tab);
    tile->addAction(as_main);
    tile->addAction(as_tab);
}

// A tile for each stamp the folder holds now: a sheet added to the set
// brings new ones.
void ResultView::match_tiles_to_stamps() {
    QStringList names;
    for (const QString& stamp : package_stamps(package_folder))
        names.append(last_path_component(stamp));
    QStringList shown;
    for (const StickerTile* tile : sticker_tiles)
        shown.append(tile->name);
    // With the same names in the same order, the tiles, the choice and the layout stay, so
    // remaking main.png does not lose the chosen sticker.
    if (names == shown)
        return;
    // Done while the old tiles still exist, as choose() goes through them. A kept index could mean
    // another sticker afterwards, or lie past the end.
    choose(-1);
    qDeleteAll(sticker_tiles);
    sticker_tiles.clear();
    // arrange_tiles() works with at least one column, so zero matches no result of it and the new
    // tiles are sure to be laid out.
    columns = 0;
    for (const QString& name : names)
        add_sticker_tile(name);
}

void ResultView::reload() {
    match_tiles_to_stamps();
    QList<StickerTile*> all = sticker_tiles;
    all << main_tile << tab_tile;
    for (StickerTile* tile : all)
        tile->load(join_path(package_folder, tile->name));
    try {
        const PackageCheck check = check_package_folder(package_folder);
        lbl_summary->setText(summary_text(check));
        for (StickerTile* tile : all) {
            // Findings reach the tiles by file name. A tile whose name the check does not list,
            // such as a main.png that was never made, is given a failure of its own.
            const auto file =
                std::find_if(check.files.cbegin(), check.files.cend(),
                             [tile](const CheckedFile& f) { return f.name == tile->name; });
            tile->show_verdict(file == check.files.cend()
                                   ? QList<Finding>{{Severity::Failure, u"ファイルがありません"_s}}
                                   : file->findings);
        }
    } catch (const StampError& error) {
        // If the check itself cannot be done, the tiles are handed no new verdicts and the reason
        // takes the summary's place.
        lbl_summary->setText(error.description());
    }
    // The summary has just been written anew without the run's lines, so the stored notes are put
    // under it again.
    show_run_notes(run_notes);
    show_pictures();
    arrange_tiles();
}

// Under the check's own lines: the run's, marked as the run's, which a
// package read again keeps.
void ResultView::show_run_notes(const RunNotes& notes) {
    // reload() passes in run_notes itself, which this assignment leaves unchanged.
    run_notes = notes;
    for (StickerTile* tile : sticker_tiles)
        tile->show_notes(notes.stamps.value(stamp_file_number(tile->name)));
    // Keeps only what stands before the first mark, or the whole text if there is none, and trims
    // the line break left at the end. Repeated calls therefore replace the run's lines instead of
    // piling them up.
    const QString summary = lbl_summary->text().section(RUN_NOTE_MARK, 0, 0).trimmed();
    QStringList lines{summary};
    for (const QString& note : notes.package)
        lines.append(RUN_NOTE_MARK + note);
    lbl_summary->setText(lines.join(u'\n'));
}

// An index of -1 matches no tile, so it clears the mark everywhere and turns both picture buttons
// off.
void ResultView::choose(int index) {
    chosen = index;
    for (int i = 0; i < sticker_tiles.size(); ++i)
        sticker_tiles[i]->set_chosen(i == index);
    btn_make_main->setEnabled(index >= 0);
    btn_make_tab->setEnabled(index >= 0);
}

void ResultView::make_main() {
    make_icon(true);
}

void ResultView::make_tab() {
    make_icon(false);
}

void ResultView::make_icon(bool main) {
    // The actions in a tile's context menu are not disabled along with the buttons, so a call with
    // nothing chosen has to end here.
    if (chosen < 0)
        return;
    const QString stamp = join_path(package_folder, sticker_tiles[chosen]->name);
    try {
        remake_package_icon(processor, package_folder, stamp,
                            main ? PackageIcon::Main : PackageIcon::Tab, fit);
    } catch (const StampError& error) {
        show_failure(main ? u"メイン画像を作成できませんでした。"_s
                          : u"タブ画像を作成できませんでした。"_s,
                     error.description());
    }
    // Runs after a failure as well, so that the view shows what the folder holds now.
    reload();
}

// The ZIP's verdict in two lines under the stickers, the files' own findings
// (those the tiles show for the folder) on hovering, so that a package with
// many warnings does not crowd the stickers out.
void ResultView::make_zip() {
    try {
        const QString zip_path = write_package_zip(package_folder);
        // The finished ZIP is checked rather than the folder, so the verdict is about the file to
        // be uploaded.
        const PackageCheck check = check_upload_zip(zip_path);
        lbl_zip->setText(u"アップロード用ZIPを作成しました: "_s + zip_path + u'\n' +
                         summary_text(check));
        QStringList files;
        for (const CheckedFile& file : check.files) {
            if (!file.findings.isEmpty())
                files.append(file.name + u": "_s + verdict_text(file.findings));
        }
        lbl_zip->setToolTip(files.join(u'\n'));
    } catch (const StampError& error) {
        // Clears the path and verdict of an earlier ZIP, which would otherwise still stand there
        // after the failure.
        lbl_zip->setText(QString());
        lbl_zip->setToolTip(QString());
        show_failure(u"アップロード用ZIPを作成できませんでした。"_s, error.description());
    }
}

void ResultView::show_failure(const QString& what, const QString& description) {
    QMessageBox::critical(this, ERROR_TITLE, what + u'\n' + description);
}

void ResultView::show_pictures() {
    for (StickerTile* tile : sticker_tiles)
        tile->show_picture(backdrop(), scale());
    main_tile->show_picture(backdrop(), 1.0);
    tab_tile->show_picture(backdrop(), 1.0);
}

void ResultView::arrange_tiles() {
    // The width of the first tile is taken for all of them below, so there has to be one.
    if (sticker_tiles.isEmpty())
        return;
    const int spacing = sticker_grid->spacing();
    const QMargins margins = sticker_grid->contentsMargins();
    const int step = sticker_tiles.first()->sizeHint().width() + spacing;
    const int room = sticker_scroll->viewport()->width() - margins.left() - margins.right();
    // A row of n tiles has only n - 1 gaps, so one spacing is added to the room. With tiles 185
    // wide and gaps of 6, a room of 567 gives 573 / 191 = 3 columns, and 566 gives 2. A view
    // narrower than one tile still gets one column.
    const int fit_columns = std::max(1, (room + spacing) / std::max(step, 1));
    // Most steps of a resize leave the column count as it is and end here. The second test lets
    // the layout go on while some tile is not in the grid yet.
    if (fit_columns == columns && sticker_grid->count() == sticker_tiles.size())
        return;
    columns = fit_columns;
    for (StickerTile* tile : sticker_tiles)
        sticker_grid->removeWidget(tile);
    // Fills row by row: with 3 columns, the tile at index 7 goes to row 2, column 1, both counted
    // from zero.
    for (int i = 0; i < sticker_tiles.size(); ++i)
        sticker_grid->addWidget(sticker_tiles[i], i / columns, i % columns);
}

bool ResultView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sticker_scroll->viewport() && event->type() == QEvent::Resize)
        arrange_tiles();
    return QDialog::eventFilter(watched, event);
}

Backdrop ResultView::backdrop() const {
    // The index is -1 while the box has no selection, which counts as the first backdrop.
    return Backdrop(std::max(combo_backdrop->currentIndex(), 0));
}

double ResultView::scale() const {
    return chk_real_size->isChecked() ? 1.0 : FITTED_SCALE;
}
