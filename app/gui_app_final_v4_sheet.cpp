// What the window says of a chosen sheet before the run: a sheet whose
// drawings lie in another grid than the one selected.

#include "gui_app_final_v4.h"
#include "sheet_advice.h"

#include <QComboBox>
#include <QMessageBox>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

const QString GRID_NOTICE_TITLE = u"分割モードの確認"_s;

QString grid_text(Grid grid) {
    return u"%1x%2"_s.arg(grid.rows).arg(grid.cols);
}

} // namespace

// Read from the text rather than the position, so that the number follows
// whatever the items say.
int LineStampApp::selected_grid() const {
    return combo_split->currentText().contains(u"3x3"_s) ? 3 : 4;
}

// Not modal: the choice stays the user's, who may have meant the grid as it
// is, and the window stays usable meanwhile. A sheet chosen next replaces
// the notice.
void LineStampApp::offer_grid(const QImage& preview) {
    if (grid_notice)
        grid_notice->close();
    const int selected = selected_grid();
    const std::optional<Grid> found = other_grid(preview, {selected, selected});
    if (!found)
        return;
    QString text = u"この画像は、絵と絵の間のすき間から見ると %1 のシートのようです。"
                   u"いまの分割モード %2 で切ると、絵が途中で切れてしまいます。"_s.arg(
                       grid_text(*found), grid_text({selected, selected}));
    // The window cuts 3x3 and 4x4 only; the CLI takes any grid.
    const int offered = found->rows == found->cols
                            ? combo_split->findText(grid_text(*found), Qt::MatchStartsWith)
                            : -1;
    if (offered < 0)
        text += u"\nこの画面で選べる分割は 3x3 と 4x4 だけです。"_s;
    grid_notice = new QMessageBox(QMessageBox::Question, GRID_NOTICE_TITLE, text,
                                  QMessageBox::NoButton, this);
    grid_notice->setAttribute(Qt::WA_DeleteOnClose);
    grid_notice->setModal(false);
    if (offered >= 0) {
        QPushButton* btn_switch = grid_notice->addButton(
            u"%1 に切り替える"_s.arg(combo_split->itemText(offered)), QMessageBox::AcceptRole);
        connect(btn_switch, &QPushButton::clicked, this,
                [this, offered] { combo_split->setCurrentIndex(offered); });
    }
    grid_notice->addButton(offered >= 0 ? u"このまま"_s : u"OK"_s, QMessageBox::RejectRole);
    grid_notice->show();
}
