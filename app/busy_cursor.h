#pragma once

#include <QApplication>

// Shows the busy cursor for as long as it lives, so that a run which blocks
// the window still tells the user that work is going on; the cursor comes
// back however the scope is left, a thrown failure included.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }

    BusyCursor(const BusyCursor&) = delete;
    BusyCursor& operator=(const BusyCursor&) = delete;
};
