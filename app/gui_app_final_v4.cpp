#include "gui_app_final_v4.h"

#include "app_constants.h"
#include "app_menu.h"
#include "app_texts.h"
#include "clickable_label.h"
#include "custom_title_bar.h"
#include "history_card.h"
#include "preview_fitter.h"
#include "run_captions.h"
#include "swatch_style.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

constexpr int MIN_WIDTH = 1100;
constexpr int MIN_HEIGHT = 850;
constexpr int RIGHT_PANEL_WIDTH = 320;
constexpr int PREVIEW_MIN_HEIGHT = 400;
// On a screen too low for the whole window the preview gives up height first,
// down to this; the settings, the run button and the footer keep theirs.
constexpr int PREVIEW_SMALLEST_HEIGHT = 160;
constexpr RgbTriple DEFAULT_KEY_COLOUR{0, 255, 0};
// The long-standing default on Windows machines that have a G: drive.
const QString WINDOWS_OUTPUT_DIR = u"G:\\Kestrow\\LINE-STAMP"_s;
const QString OUTPUT_FOLDER_NAME = u"LINE-STAMP"_s;
// The settings frame's padding and round corners are for its labels and
// buttons; a combo box given them draws its arrow's frame as a stray bracket.
const QString COMBO_STYLE =
    u"QComboBox { padding: 6px 10px; border: 1px solid #bdc3c7; border-radius: 5px; }"
    " QComboBox:focus { border: 2px solid #3498db; }"
    " QComboBox::drop-down { border: none; width: 28px; }"
    " QComboBox::down-arrow { image: url(:/images/combo-arrow.png); }"
    " QComboBox QAbstractItemView { border: 1px solid #bdc3c7; border-radius: 0px;"
    " padding: 0px; outline: none; selection-background-color: #3498db;"
    " selection-color: white; }"
    " QComboBox QAbstractItemView::item { padding: 4px 10px; border: none; border-radius: 0px;"
    " color: #2c3e50; }"
    " QComboBox QAbstractItemView::item:selected, QComboBox QAbstractItemView::item:hover"
    " { background-color: #3498db; color: white; }"_s;

// Where packages go until the user picks a folder: the Windows default where
// it can exist, else LINE-STAMP in the user's Pictures (the home folder when
// the desktop names none), which every platform has.
QString default_output_dir() {
#ifdef Q_OS_WIN
    if (QFileInfo(u"G:/"_s).isDir())
        return WINDOWS_OUTPUT_DIR;
#endif
    QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        pictures = QDir::homePath();
    return QDir::toNativeSeparators(QDir(pictures).filePath(OUTPUT_FOLDER_NAME));
}

// The list's entries are drawn as menu entries unless a plain item delegate
// draws them, and only that one follows the style sheet's ::item rules.
void style_combo(QComboBox* combo) {
    combo->setStyleSheet(COMBO_STYLE);
    combo->setItemDelegate(new QStyledItemDelegate(combo));
}

QLabel* make_footer() {
    auto* footer = new QLabel(COPYRIGHT);
    footer->setAlignment(Qt::AlignCenter);
    footer->setStyleSheet(u"color: #95a5a6; font-size: 10px; padding: 5px;"_s);
    return footer;
}

} // namespace

LineStampApp::LineStampApp() : QMainWindow(nullptr) {
    // The window draws its own title bar; outside the container's rounded
    // corners the desktop shows through.
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setMinimumSize(MIN_WIDTH, MIN_HEIGHT);
    processor = std::make_unique<LineStampProcessor>();
    selected_image_path.reset();
    target_color = DEFAULT_KEY_COLOUR;
    output_dir = default_output_dir();
    history.clear();
    history_file = history_file_path();
    // Read before any widget exists; a file that cannot be read leaves it empty.
    load_history();
    // The menu entry is built checked or not from it.
    load_settings();
    init_ui();
    add_shortcuts();
    fit_to_screen();
}

// Closing the window in QWidget's destructor moves the focus once more, after
// the widgets the focus ring follows are gone: the ring stops following first.
LineStampApp::~LineStampApp() {
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

void LineStampApp::init_ui() {
    container = new QWidget;
    container->setObjectName(u"MainContainer"_s);
    container->setStyleSheet(
        u"#MainContainer { background-color: #ecf0f1; border-radius: 10px; border: 1px solid #bdc3c7; }"_s);
    setCentralWidget(container);

    main_layout = new QVBoxLayout(container);
    main_layout->setContentsMargins(0, 0, 0, 0);
    main_layout->setSpacing(0);

    title_bar = new CustomTitleBar(this);
    main_layout->addWidget(title_bar);
    // A plain widget below the title bar, not the main window's own menu bar.
    menu_bar =
        build_menu_bar(this, {[this] { copy_prompt(); }, [this] { show_about(); },
                              [this] { show_disclaimer(); }, [this] { show_environment(); }});
    const SettingsEntries settings = add_settings_menu(
        menu_bar, this, clean_edges,
        {[this](bool on) { set_clean_edges(on); }, [this](bool on) { set_picking_keep_colour(on); },
         [this] { set_keep_colour(std::nullopt); }});
    clean_edges_action = settings.clean_edges;
    pick_keep_colour_action = settings.pick_keep_colour;
    keep_colour_action = settings.keep_colour;
    clear_keep_colour_action = settings.clear_keep_colour;
    show_keep_colour_state();
    add_run_option_entries(settings.menu);
    main_layout->addWidget(menu_bar);

    auto* content_widget = new QWidget;
    auto* content_layout = new QHBoxLayout(content_widget);
    content_layout->setContentsMargins(20, 20, 20, 20);
    content_layout->setSpacing(20);
    main_layout->addWidget(content_widget);

    auto* left_panel = new QWidget;
    auto* left_layout = new QVBoxLayout(left_panel);
    content_layout->addWidget(left_panel, 3);
    build_left_panel(left_layout);

    auto* right_panel = new QWidget;
    right_panel->setFixedWidth(RIGHT_PANEL_WIDTH);
    auto* right_layout = new QVBoxLayout(right_panel);
    content_layout->addWidget(right_panel);
    const HistoryPanel panel = create_history_panel(right_layout);
    lbl_history = panel.lbl_history;
    history_scroll = panel.history_scroll;
    history_container = panel.history_container;
    history_layout = panel.history_layout;

    main_layout->addWidget(make_footer());
    update_history_display();
}

// The window's minimum and its size within the screen's available room.
// Fonts differ between systems: where the panel's fixed sizes need more height
// than the minimum gives, the window keeps room for them rather than letting
// the run button slide over the preview. Where the screen is lower than that
// (a 1366 x 768 laptop), the preview shrinks so that everything else stays on
// the screen, maximised or not.
void LineStampApp::fit_to_screen() {
    preview_label->setMinimumHeight(PREVIEW_MIN_HEIGHT);
    setMinimumSize(QSize(MIN_WIDTH, MIN_HEIGHT).expandedTo(minimumSizeHint()));
    const QScreen* here = screen();
    if (here == nullptr)
        return;
    const QRect room = here->availableGeometry();
    const int excess = minimumHeight() - room.height();
    if (excess > 0) {
        // The preview lies in a column of fixed heights: what it gives up,
        // the window's minimum gives up.
        const int preview = std::max(PREVIEW_SMALLEST_HEIGHT, PREVIEW_MIN_HEIGHT - excess);
        preview_label->setMinimumHeight(preview);
        setMinimumSize(std::min(MIN_WIDTH, room.width()),
                       minimumHeight() - (PREVIEW_MIN_HEIGHT - preview));
    }
    const QSize size = sizeHint().expandedTo(minimumSize()).boundedTo(room.size());
    resize(size);
    if (!room.contains(geometry()))
        move(room.topLeft() +
             QPoint((room.width() - size.width()) / 2, (room.height() - size.height()) / 2));
}

void LineStampApp::build_left_panel(QVBoxLayout* left_layout) {
    left_layout->addWidget(build_settings_frame());
    build_preview();
    left_layout->addWidget(preview_label);
    build_run_button();
    left_layout->addWidget(btn_run);
}

QFrame* LineStampApp::build_settings_frame() {
    auto* settings_frame = new QFrame;
    // No selector on purpose: every widget in the frame inherits the white
    // background and the padding unless it sets its own.
    settings_frame->setStyleSheet(u"background: white; border-radius: 10px; padding: 15px;"_s);
    auto* settings_layout = new QGridLayout(settings_frame);
    add_choice_rows(settings_layout);
    add_colour_row(settings_layout);
    add_output_row(settings_layout);
    return settings_frame;
}

void LineStampApp::add_choice_rows(QGridLayout* settings_layout) {
    btn_select_file = new QPushButton(u"元画像を選択 (3x3 or 4x4)"_s);
    btn_select_file->setFixedHeight(40);
    btn_select_file->setStyleSheet(
        u"background-color: #3498db; color: white; font-weight: bold;"_s);
    connect(btn_select_file, &QPushButton::clicked, this, &LineStampApp::select_image);
    settings_layout->addWidget(btn_select_file, 0, 0, 1, 3);

    settings_layout->addWidget(new QLabel(u"分割モード:"_s), 1, 0);
    combo_split = new QComboBox;
    combo_split->addItems({u"3x3 (9分割)"_s, u"4x4 (16分割)"_s});
    style_combo(combo_split);
    settings_layout->addWidget(combo_split, 1, 1, 1, 2);

    settings_layout->addWidget(new QLabel(u"スタンプセット数:"_s), 2, 0);
    combo_count = new QComboBox;
    combo_count->addItems({u"8個"_s, u"16個"_s, u"24個"_s, u"32個"_s, u"40個"_s});
    style_combo(combo_count);
    settings_layout->addWidget(combo_count, 2, 1, 1, 2);
}

void LineStampApp::add_colour_row(QGridLayout* settings_layout) {
    btn_select_color = new QPushButton(u"背景透過色を指定"_s);
    connect(btn_select_color, &QPushButton::clicked, this, &LineStampApp::select_color_dialog);
    settings_layout->addWidget(btn_select_color, 3, 0);

    color_preview = new QLabel;
    color_preview->setFixedSize(40, 30);
    color_preview->setStyleSheet(swatch_style(target_color));
    settings_layout->addWidget(color_preview, 3, 1);

    lbl_pick_hint = new QLabel(KEY_COLOUR_HINT);
    settings_layout->addWidget(lbl_pick_hint, 3, 2);
}

void LineStampApp::add_output_row(QGridLayout* settings_layout) {
    btn_output_dir = new QPushButton(u"出力先フォルダ"_s);
    connect(btn_output_dir, &QPushButton::clicked, this, &LineStampApp::select_output_dir);
    settings_layout->addWidget(btn_output_dir, 4, 0);

    lbl_output_path = new QLabel(output_dir);
    lbl_output_path->setWordWrap(true);
    lbl_output_path->setStyleSheet(u"color: #7f8c8d; font-size: 11px;"_s);
    settings_layout->addWidget(lbl_output_path, 4, 1, 1, 2);
}

void LineStampApp::build_preview() {
    preview_label = new ClickableLabel;
    preview_label->setText(u"画像をここに読み込んでください"_s);
    preview_label->setAlignment(Qt::AlignCenter);
    preview_label->setStyleSheet(
        u"border: 2px dashed #bdc3c7; background: #f9f9f9; border-radius: 10px; color: #95a5a6;"_s);
    preview_label->setMinimumHeight(PREVIEW_MIN_HEIGHT);
    // The fitted pixmap is as large as the label, and a label's size hint
    // follows its pixmap plus the border: were the layout to honour that hint,
    // every refit would enlarge the label a little and so cause the next. So
    // the hint is ignored, and the preview takes the room the window gains.
    preview_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    preview_fitter = new PreviewFitter(preview_label);
    connect(preview_label, &ClickableLabel::color_picked, this, &LineStampApp::pick_from_preview);
}

void LineStampApp::build_run_button() {
    btn_run = new QPushButton(RUN_CAPTION);
    btn_run->setFixedHeight(60);
    btn_run->setStyleSheet(
        u"QPushButton { background-color: #2ecc71; color: white; font-size: 20px; font-weight: bold; border-radius: 10px; } QPushButton:hover { background-color: #27ae60; }"_s);
    connect(btn_run, &QPushButton::clicked, this, &LineStampApp::run_process);
}
