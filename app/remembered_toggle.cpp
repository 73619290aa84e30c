/*
 * Reads an on/off choice from QSettings and builds the checkable menu entry that writes each later
 * change back under the same key.
 */
#include "remembered_toggle.h"

#include <QAction>
#include <QMenu>
#include <QSettings>

bool RememberedToggle::load() const {
    return QSettings().value(key, fallback).toBool();
}

QAction* add_toggle_entry(QMenu* menu, QObject* owner, const QString& text,
                          const RememberedToggle& toggle, bool* value) {
    auto* action = new QAction(text, owner);
    action->setCheckable(true);
    // Before the connection: the stored state is no change by the user.
    action->setChecked(*value);
    // The key is copied into the lambda, since `toggle` need not outlive this call.
    QObject::connect(action, &QAction::toggled, owner, [key = toggle.key, value](bool on) {
        *value = on;
        QSettings().setValue(key, on);
    });
    menu->addAction(action);
    return action;
}
