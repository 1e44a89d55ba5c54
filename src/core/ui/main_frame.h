#pragma once
// Main: the application frame. Its menus come from the menu tree; an item whose procedure
// is not part of the program is shown disabled. The status bar has four zones: the menu
// hints, the user, the weekday and date, and the time (rewritten every second).

#include <QMainWindow>
#include <map>
#include <string>

#include "core/menu.h"
#include "core/session.h"
#include "platform/prompter.h"

class QAction;
class QLabel;
class QMenu;
class QTimer;

namespace tova::core::ui {

class MainFrame : public QMainWindow {
    Q_OBJECT
public:
    MainFrame(Session& session, Prompter& prompter, const Procedures& procedures, QWidget* parent = nullptr);

    // After the start-up: caption, test-area wallpaper, user zone, the menus shown or
    // hidden for the user and branch scope, and the clock started.
    void applyStartup(const std::string& caption, bool testArea, const std::string& userZone);

    // The action of a menu item by its caption path ("&File/&Users"); nullptr when unknown.
    QAction* action(const std::string& path) const;
    QMenu* menu(const std::string& caption) const;
    QLabel* zone(int number) const;   // 1 to 4

    void refreshClock();

    // Which data the program works on ("Data: <where>"): zone 1 shows it whenever no menu
    // hint is shown.
    void showData(const std::string& text);

private:
    void addItems(QMenu* into, const std::vector<MenuItem>& items, const std::string& path);
    void run(const MenuItem& item);
    void applyVisibility(const std::vector<MenuItem>& items, const std::string& path);

    Session& session_;
    Prompter& prompter_;
    const Procedures& procedures_;
    std::map<std::string, QAction*> actions_;
    std::map<std::string, QMenu*> menus_;
    QLabel* zones_[4] = {};
    QTimer* clock_ = nullptr;
    QString dataText_;
};

}  // namespace tova::core::ui
