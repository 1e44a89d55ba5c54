#pragma once
// The application object for the window tests, and a way to act on a modal window once it
// is up.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "support/application_environment.h"

namespace tova::core::testing {

// The one application object of the test program, made before the first test and deleted
// after the last by the shared test environment.
inline QApplication& app() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

// Makes the window the active one, so that focus moves (and entries are left) as they would
// for a user; the offscreen platform activates nothing by itself.
inline bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 2000);
}

// Calls `action` with the modal window as soon as one is open (from inside its event loop).
inline void whenModal(std::function<void(QWidget*)> action) {
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [shared, poll] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            (*shared)(w);
            *poll = nullptr;
        } else {
            QTimer::singleShot(0, [poll] {
                if (*poll) (*poll)();
            });
        }
    };
    QTimer::singleShot(0, [poll] {
        if (*poll) (*poll)();
    });
}

}  // namespace tova::core::testing
