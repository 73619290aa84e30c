// What the window says of a chosen sheet before the run: drawings that lie
// in another grid than the one selected, and a background the key colour
// would leave.

#include "gui_app_final_v4.h"
#include "sheet_advice.h"

#include <QColor>
#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

const QString SHEET_NOTICE_TITLE = u"シートの確認"_s;

QString grid_text(Grid grid) {
    return u"%1x%2"_s.arg(grid.rows).arg(grid.cols);
}

QString colour_text(RgbTriple colour) {
    return u"(%1, %2, %3)"_s.arg(colour.r).arg(colour.g).arg(colour.b);
}

} // namespace

// Read from the texts rather than the positions, so that the numbers follow
// whatever the items say.
int LineStampApp::selected_grid() const {
    return combo_split->currentText().contains(u"3x3"_s) ? 3 : 4;
}

int LineStampApp::selected_count() const {
    return combo_count->currentText().remove(u"個"_s).toInt();
}

// Not modal: the choices stay the user's, who may have meant them as they
// are, and the window stays usable meanwhile. Each offer taken is applied
// and the sheet looked at again, so that one still standing is offered anew;
// a sheet chosen next replaces the notice.
void LineStampApp::advise_sheet(const QImage& preview) {
    chosen_preview = preview;
    if (sheet_notice)
        sheet_notice->close();
    const int selected = selected_grid();
    const std::optional<Grid> found = other_grid(preview, {selected, selected});
    const std::optional<RgbTriple> background =
        missed_background(preview, {selected, selected}, target_color, clean_edges);
    if (!found && !background)
        return;

    QStringList lines;
    // The window cuts 3x3 and 4x4 only; the CLI takes any grid.
    int offered_grid = -1;
    if (found) {
        lines.append(u"この画像は、絵と絵の間のすき間から見ると %1 のシートのようです。"
                     u"いまの分割モード %2 で切ると、絵が途中で切れてしまいます。"_s.arg(
                         grid_text(*found), grid_text({selected, selected})));
        if (found->rows == found->cols)
            offered_grid = combo_split->findText(grid_text(*found), Qt::MatchStartsWith);
        if (offered_grid < 0)
            lines.append(u"この画面で選べる分割は 3x3 と 4x4 だけです。"_s);
    }
    if (background)
        lines.append(
            u"シートの背景色は %1 のようです。いまの背景透過色 %2 では透過されません。"_s.arg(
                colour_text(*background), colour_text(target_color)));
    sheet_notice = new QMessageBox(QMessageBox::Question, SHEET_NOTICE_TITLE, lines.join(u'\n'),
                                   QMessageBox::NoButton, this);
    sheet_notice->setAttribute(Qt::WA_DeleteOnClose);
    sheet_notice->setModal(false);
    if (offered_grid >= 0) {
        QPushButton* btn_grid = sheet_notice->addButton(
            u"%1 に切り替える"_s.arg(combo_split->itemText(offered_grid)), QMessageBox::AcceptRole);
        connect(btn_grid, &QPushButton::clicked, this, [this, offered_grid] {
            combo_split->setCurrentIndex(offered_grid);
            advise_sheet(chosen_preview);
        });
    }
    if (background) {
        QPushButton* btn_key = sheet_notice->addButton(
            u"背景透過色を %1 にする"_s.arg(colour_text(*background)), QMessageBox::AcceptRole);
        connect(btn_key, &QPushButton::clicked, this, [this, colour = *background] {
            on_color_picked(QColor(colour.r, colour.g, colour.b));
            advise_sheet(chosen_preview);
        });
    }
    const bool offers = offered_grid >= 0 || background;
    sheet_notice->addButton(offers ? u"このまま"_s : u"OK"_s, QMessageBox::RejectRole);
    sheet_notice->show();
}
