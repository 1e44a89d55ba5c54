#pragma once
// Driving a window test as a user would: making a window the active one, and acting on a
// modal window once it is up, from inside its event loop.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

namespace tova::test {

// Makes the window the active one, so that focus moves (and entries are left) as they would
// for a user; the offscreen platform activates nothing by itself.
inline bool activate(QWidget* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window, 2000);
}

// Calls `action` with the modal window as soon as one is open that is not `below` (a list
// opened over a form: the form is `below`).
inline void whenModal(std::function<void(QWidget*)> action, const QWidget* below = nullptr) {
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [shared, poll, below] {
        QWidget* w = QApplication::activeModalWidget();
        if (w && w != below) {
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

}  // namespace tova::test
