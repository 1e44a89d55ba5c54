#pragma once
// What the offscreen report window tests share: the application object, and acting on the
// next selection dialog once it is open.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <functional>

#include "reports/ui/selection_dialogs.h"

namespace tova::reports::testing {

inline void ensureApp() {
    static int argc = 1;
    static char name[] = "test_reports";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Acts on the next selection dialog as soon as it is open.
inline void whenSelectionOpens(std::function<void(SelectionDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<SelectionDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

}  // namespace tova::reports::testing
