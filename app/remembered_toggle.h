#pragma once

#include <QString>

class QAction;
class QMenu;
class QObject;

// An on/off choice of the Settings menu that the user's settings store keeps
// between starts, under `key`, with `fallback` for a user who never chose.
struct RememberedToggle {
    QString key;
    bool fallback = false;

    // The stored choice, or the fallback.
    bool load() const;
};

// Appends a checkable entry for `toggle` to `menu`, checked as `*value` says.
// Each change by the user goes into `*value` and the settings store; `value`
// must outlive `owner`, which owns the entry.
QAction* add_toggle_entry(QMenu* menu, QObject* owner, const QString& text,
                          const RememberedToggle& toggle, bool* value);
