#pragma once
// What the window tests share: the application object, a fresh data folder, a way to act
// on a modal window once it is up, and typing over an entry.

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "dictionary/records.h"
#include "store/database.h"
#include "store/file.h"

namespace tova::ui::testing {

// The one application object of the test program; windows need it. It is made before
// the first test and destroyed after the last (ui_test_support.cpp), before the program's
// own exit, where Qt cannot be taken down safely.
QApplication& app();

// Calls `action` with the modal window as soon as one is open (from inside its event
// loop). The watch ends when the returned object is destroyed, so a window that never
// opens leaves nothing behind for a later test.
class ModalWatch {
public:
    explicit ModalWatch(std::function<void(QWidget*)> action) : state_(std::make_shared<State>()) {
        state_->action = std::move(action);
        poll(state_);
    }
    ModalWatch(const ModalWatch&) = delete;
    ModalWatch& operator=(const ModalWatch&) = delete;

private:
    struct State {
        bool armed = true;
        std::function<void(QWidget*)> action;
    };
    static void poll(std::weak_ptr<State> weak) {
        QTimer::singleShot(0, [weak] {
            auto state = weak.lock();
            if (!state || !state->armed) return;
            if (QWidget* w = QApplication::activeModalWidget()) {
                state->armed = false;
                state->action(w);
            } else {
                poll(weak);
            }
        });
    }
    std::shared_ptr<State> state_;
};

[[nodiscard]] inline std::unique_ptr<ModalWatch> whenModal(std::function<void(QWidget*)> action) {
    return std::make_unique<ModalWatch>(std::move(action));
}

// Types `text` over what the entry holds, as a user does after selecting it all.
inline void retype(QLineEdit* entry, const QString& text) {
    entry->selectAll();
    QTest::keyClicks(entry, text);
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
    const std::filesystem::path& folder() const { return folder_; }

    // Adds `count` clients in one frame, client i numbered i + 1 under the identity `id(i)`,
    // its other fields as `fill` sets them; false when a write failed.
    bool addClients(int count, const std::function<std::string(int)>& id,
                    const std::function<void(rec::CLIENT&, int)>& fill) {
        store::File<rec::CLIENT> clients(*db_);
        store::Transaction frame(*db_);
        if (!frame.ok()) return false;
        for (int i = 0; i < count; ++i) {
            clients.clear();
            clients.rec.NUMBER = i + 1;
            clients.rec.CLIENT_ID = id(i);
            fill(clients.rec, i);
            if (!clients.add()) return false;
        }
        return static_cast<bool>(frame.commit());
    }

private:
    std::filesystem::path folder_;
    std::unique_ptr<store::Database> db_;
};

}  // namespace tova::ui::testing
