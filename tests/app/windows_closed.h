#pragma once
// A procedure that should open no window: while a WindowsClosed lives, every modal window that
// opens is closed at once and its caption noted, so the test shows what opened instead of
// waiting for a user.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

namespace tova::app {

class WindowsClosed {
public:
    WindowsClosed() : state_(std::make_shared<State>()) { poll(state_); }
    ~WindowsClosed() { state_->armed = false; }
    WindowsClosed(const WindowsClosed&) = delete;
    WindowsClosed& operator=(const WindowsClosed&) = delete;
    std::vector<std::string> captions() const { return state_->captions; }

private:
    struct State {
        bool armed = true;
        std::vector<std::string> captions;
    };
    static void poll(std::weak_ptr<State> weak) {
        QTimer::singleShot(0, [weak] {
            auto state = weak.lock();
            if (!state || !state->armed) return;
            if (QWidget* w = QApplication::activeModalWidget()) {
                state->captions.push_back(w->windowTitle().toStdString());
                w->close();
            }
            poll(weak);
        });
    }
    std::shared_ptr<State> state_;
};

}  // namespace tova::app
