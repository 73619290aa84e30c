// The window's keyboard shortcuts, and sheets dropped onto it.

#include "gui_app_final_v4.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFocusFrame>
#include <QKeySequence>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QUrl>

namespace {

// Drawn around the button, outside it: a border inside would take room from
// buttons whose fixed height the padding already fills, and their own style
// sheets leave the style's focus mark faint or hidden.
const QString FOCUS_RING_STYLE = QStringLiteral(
    "QFocusFrame { border: 2px solid #1f4e79; border-radius: 8px; background: transparent;"
    " padding: 0px; margin: 0px; }");

// The one local file a drag carries; empty for several files, a folder's
// contents, text or a web address.
QString dropped_file(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return {};
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1 || !urls.first().isLocalFile())
        return {};
    return urls.first().toLocalFile();
}

void add_shortcut(LineStampApp* window, const QKeySequence& keys,
                  const std::function<void()>& action) {
    auto* shortcut = new QShortcut(keys, window);
    QObject::connect(shortcut, &QShortcut::activated, window, action);
}

} // namespace

void LineStampApp::add_shortcuts() {
    add_shortcut(this, QKeySequence::Open, [this] { btn_select_file->click(); });
    // The keypad's Enter as well as the main Return key.
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter})
        add_shortcut(this, QKeySequence(keys), [this] { btn_run->click(); });
    add_shortcut(this, QKeySequence::Quit, [this] { close(); });
    // Escape means nothing else in the window, and would be taken from its
    // widgets while enabled: only while a click is to pick a keep colour.
    cancel_pick_shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    cancel_pick_shortcut->setEnabled(false);
    connect(cancel_pick_shortcut, &QShortcut::activated, this,
            [this] { set_picking_keep_colour(false); });
    setAcceptDrops(true);

    focus_ring = new QFocusFrame(container);
    focus_ring->setStyleSheet(FOCUS_RING_STYLE);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        const bool ours = qobject_cast<QAbstractButton*>(now) && container->isAncestorOf(now);
        focus_ring->setWidget(ours ? now : nullptr);
    });
}

void LineStampApp::dragEnterEvent(QDragEnterEvent* event) {
    if (!dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void LineStampApp::dragMoveEvent(QDragMoveEvent* event) {
    if (!dropped_file(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

// Loaded as a chosen sheet is, with the same refusal for a file the run
// could not read.
void LineStampApp::dropEvent(QDropEvent* event) {
    const QString path = dropped_file(event->mimeData());
    if (path.isEmpty())
        return;
    event->acceptProposedAction();
    load_sheet(path);
}
