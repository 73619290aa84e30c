// The slots behind the menu bar: the prompt, the information dialogs and the
// settings, which the user's settings store keeps between starts.

#include "app_menu.h"
#include "app_texts.h"
#include "clickable_label.h"
#include "gui_app_final_v4.h"
#include "remembered_toggle.h"

#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QShortcut>
#include <QStringList>

namespace {

const auto CLEAN_EDGES_KEY = QStringLiteral("keying/clean_edges");
const auto KEEP_COLOUR_KEY = QStringLiteral("keying/keep_colour");
const RememberedToggle FILL_CANVAS{QStringLiteral("layout/fill_canvas"), false};
const RememberedToggle FOLLOW_DRAWINGS{QStringLiteral("layout/follow_drawings"), false};
const RememberedToggle SHOW_RESULT{QStringLiteral("result/show_after_run"), true};
// Draws the eye to the hint while the next click picks the keep colour; a
// colour only, as a bolder face would widen the settings' column. The hint's
// tooltip takes the style sheets of the label and the settings frame, whose
// rule has no selector: it is given a tooltip's own look again.
const auto PICKING_HINT_STYLE =
    QStringLiteral(".QLabel { color: #d35400; }"
                   " QToolTip { color: #2c3e50; background-color: white; border: 1px solid #bdc3c7;"
                   " border-radius: 0px; padding: 4px; }");

// "R,G,B" in decimal, as stored. A value edited by hand without quotes comes
// back from the settings file as a list of the three parts, joined again here.
// Anything but three numbers from 0 to 255 is no colour.
std::optional<RgbTriple> parse_colour(const QVariant& stored) {
    const QStringList parts = stored.toStringList().join(u',').split(u',');
    if (parts.size() != 3)
        return std::nullopt;
    int channels[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        channels[i] = parts[i].trimmed().toInt(&ok);
        if (!ok || channels[i] < 0 || channels[i] > 255)
            return std::nullopt;
    }
    return RgbTriple{channels[0], channels[1], channels[2]};
}

QString colour_setting(RgbTriple colour) {
    return QStringLiteral("%1,%2,%3").arg(colour.r).arg(colour.g).arg(colour.b);
}

} // namespace

void LineStampApp::load_settings() {
    const QSettings settings;
    clean_edges = settings.value(CLEAN_EDGES_KEY, false).toBool();
    keep_colour = parse_colour(settings.value(KEEP_COLOUR_KEY));
    fill_canvas = FILL_CANVAS.load();
    follow_drawings = FOLLOW_DRAWINGS.load();
    show_result_after_run = SHOW_RESULT.load();
}

// After the keying entries, apart from them: they change where a run puts
// the drawings, and what the window shows after it.
void LineStampApp::add_run_option_entries(QMenu* settings_menu) {
    settings_menu->addSeparator();
    fill_canvas_action =
        add_toggle_entry(settings_menu, this, FILL_CANVAS_ACTION_TEXT, FILL_CANVAS, &fill_canvas);
    follow_drawings_action = add_toggle_entry(settings_menu, this, FOLLOW_DRAWINGS_ACTION_TEXT,
                                              FOLLOW_DRAWINGS, &follow_drawings);
    show_result_action = add_toggle_entry(settings_menu, this, SHOW_RESULT_ACTION_TEXT, SHOW_RESULT,
                                          &show_result_after_run);
}

void LineStampApp::set_clean_edges(bool on) {
    clean_edges = on;
    QSettings().setValue(CLEAN_EDGES_KEY, on);
    // The keep colour is for clean edges alone, and so is picking one.
    if (!on && picking_keep_colour)
        set_picking_keep_colour(false);
    show_keep_colour_state();
}

void LineStampApp::pick_from_preview(const QColor& color) {
    if (!picking_keep_colour) {
        on_color_picked(color);
        return;
    }
    set_picking_keep_colour(false);
    set_keep_colour(RgbTriple{color.red(), color.green(), color.blue()});
}

// The hint beside the key's swatch says what a click picks, and the preview
// shows a cross while it picks the keep colour. The preview has no tooltip:
// its style sheet, which has no selector, would draw the tip as the preview.
void LineStampApp::set_picking_keep_colour(bool on) {
    picking_keep_colour = on;
    lbl_pick_hint->setText(on ? PICK_KEEP_COLOUR_HINT : KEY_COLOUR_HINT);
    lbl_pick_hint->setStyleSheet(on ? PICKING_HINT_STYLE : QString());
    lbl_pick_hint->setToolTip(on ? PICK_KEEP_COLOUR_HINT_TIP : QString());
    if (on)
        preview_label->setCursor(Qt::CrossCursor);
    else
        preview_label->unsetCursor();
    cancel_pick_shortcut->setEnabled(on);
    show_keep_colour_state();
}

// None removes the stored value, so that a user who clears the colour is
// left with the settings of one who never picked one.
void LineStampApp::set_keep_colour(std::optional<RgbTriple> colour) {
    keep_colour = colour;
    QSettings settings;
    if (colour)
        settings.setValue(KEEP_COLOUR_KEY, colour_setting(*colour));
    else
        settings.remove(KEEP_COLOUR_KEY);
    show_keep_colour_state();
}

void LineStampApp::show_keep_colour_state() {
    show_keep_colour(
        {clean_edges_action, pick_keep_colour_action, keep_colour_action, clear_keep_colour_action},
        keep_colour, clean_edges, picking_keep_colour);
}

KeySettings LineStampApp::key_settings() const {
    if (!clean_edges)
        return KeySettings(KeyMode::Exact);
    QList<RgbTriple> keep;
    if (keep_colour)
        keep.append(*keep_colour);
    return KeySettings(KeyMode::CleanEdges, keep);
}

void LineStampApp::copy_prompt() {
    copy_prompt_to_clipboard(this);
}

void LineStampApp::show_about() {
    show_about_dialog(this);
}

void LineStampApp::show_disclaimer() {
    show_disclaimer_dialog(this);
}

void LineStampApp::show_environment() {
    show_environment_dialog(this);
}
