#pragma once
// What the window tests share: the application object, a fresh data folder, and a way to
// act on a modal window once it is up.

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "store/database.h"

namespace tova::ui::testing {

// The one application object of the test program; windows need it. It is made before
// the first test and destroyed after the last (ui_test_support.cpp), before the program's
// own exit, where Qt cannot be taken down safely.
QApplication& app();

// Calls `action` with the modal window as soon as one is open (from inside its event loop).
inline void whenModal(std::function<void(QWidget*)> action) {
    auto shared = std::make_shared<std::function<void(QWidget*)>>(std::move(action));
    auto poll = std::make_shared<std::function<void()>>();
    *poll = [shared, poll] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            (*shared)(w);
            *poll = nullptr;
        } else {
            QTimer::singleShot(0, [poll] { if (*poll) (*poll)(); });
        }
    };
    QTimer::singleShot(0, [poll] { if (*poll) (*poll)(); });
}

// A working folder with a new, empty store, removed afterwards.
class TempStore {
public:
    TempStore() {
        std::random_device rd;
        folder_ = std::filesystem::temp_directory_path() / ("tova-ui-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(folder_);
        store::Status st;
        db_ = store::Database::open(folder_, "test-owner-password", store::Database::Mode::CreateNew, st);
        if (!db_) throw std::runtime_error("store not created: " + st.detail);
    }
    ~TempStore() {
        db_.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder_, ec);
    }
    store::Database& db() { return *db_; }

private:
    std::filesystem::path folder_;
    std::unique_ptr<store::Database> db_;
};

}  // namespace tova::ui::testing
