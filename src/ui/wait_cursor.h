#pragma once
// The wait cursor for the length of a block: shown from the declaration until the block is
// left, however it is left (a return, an exception), so a run that keeps the window busy
// never leaves the cursor behind.

#include <QApplication>

namespace tova::ui {

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace tova::ui
