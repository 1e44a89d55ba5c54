/*
 * Builds the application window from the menu tree and passes chosen items on to dispatch. The
 * constructor walks core::menuBar() and files every menu and action under its caption path;
 * applyVisibility, action() and menu() look them up by those same paths later. Status zone 1 is
 * shared: hovering an item writes its hint there, and closing a menu or running an item puts
 * dataText_ back. applyStartup belongs after the constructor, once the session is filled, because
 * visibility is read from the session and the timer starts there.
 */
#include "core/ui/main_frame.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStatusBar>
#include <QTimer>

#include "core/startup.h"
#include "ui/window_fit.h"

namespace tova::core::ui {

namespace {

// The tiled wallpaper that tells a test area from the branch's installation.
QPixmap testWallpaper() {
    // A new pixmap has undefined contents, hence the fill before painting. As a brush the tile
    // repeats every 220 by 90 pixels.
    QPixmap tile(220, 90);
    tile.fill(QColor(236, 236, 236));
    QPainter p(&tile);
    p.setPen(QColor(200, 80, 80));
    QFont f = p.font();
    f.setBold(true);
    f.setPointSize(14);
    p.setFont(f);
    p.drawText(tile.rect(), Qt::AlignCenter, "TEST AREA");
    return tile;
}

}  // namespace

// The session, prompter and procedures are kept by reference, so they have to outlive the frame.
MainFrame::MainFrame(Session& session, Prompter& prompter, const Procedures& procedures, QWidget* parent)
    : QMainWindow(parent), session_(session), prompter_(prompter), procedures_(procedures) {
    setWindowTitle(kFrameCaption);
    setObjectName("Main");
    auto* centre = new QWidget(this);
    // A plain child widget does not paint its palette's window brush unless this is set; the test
    // wallpaper of applyStartup depends on it.
    centre->setAutoFillBackground(true);
    setCentralWidget(centre);

    for (const auto& top : core::menuBar()) {
        QMenu* m = menuBar()->addMenu(QString::fromStdString(top.caption));
        menus_[top.caption] = m;
        actions_[top.caption] = m->menuAction();
        addItems(m, top.items, top.caption);
    }

    for (int i = 0; i < 4; ++i) {
        zones_[i] = new QLabel(this);
        zones_[i]->setObjectName(QString("zone%1").arg(i + 1));
        if (i == 0) {
            statusBar()->addWidget(zones_[i], 1);
        } else {
            zones_[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
            // The sample texts reserve room, so that the zones do not shift as the time or date
            // changes. It is a minimum: a longer text still widens its zone.
            zones_[i]->setMinimumWidth(fontMetrics().horizontalAdvance(i == 3 ? "12:00AM" : "Wednesday, September 30, 2000"));
            statusBar()->addPermanentWidget(zones_[i]);
        }
    }
    clock_ = new QTimer(this);
    clock_->setInterval(1000);   // one tick a second
    connect(clock_, &QTimer::timeout, this, &MainFrame::refreshClock);
    tova::ui::settleMenuHotKeys(menuBar());
    resize(900, 600);
}

void MainFrame::addItems(QMenu* into, const std::vector<MenuItem>& items, const std::string& path) {
    for (const auto& item : items) {
        if (item.separator()) {
            into->addSeparator();
            continue;
        }
        const std::string here = path + "/" + item.caption;
        if (item.submenu()) {
            QMenu* sub = into->addMenu(QString::fromStdString(item.caption));
            menus_[here] = sub;
            actions_[here] = sub->menuAction();
            addItems(sub, item.items, here);
            continue;
        }
        QAction* a = into->addAction(QString::fromStdString(item.caption));
        a->setEnabled(isAvailable(item, procedures_));
        const QString hint = QString::fromStdString(item.hint);
        connect(a, &QAction::hovered, this, [this, hint] { zones_[0]->setText(hint); });
        // The hint is copied, but the item is held by reference: the tree behind core::menuBar()
        // has to live as long as the frame.
        connect(a, &QAction::triggered, this, [this, &item] { run(item); });
        actions_[here] = a;
    }
    connect(into, &QMenu::aboutToHide, this, [this] { zones_[0]->setText(dataText_); });
}

void MainFrame::showData(const std::string& text) {
    dataText_ = QString::fromStdString(text);
    zones_[0]->setText(dataText_);
}

void MainFrame::run(const MenuItem& item) {
    zones_[0]->setText(dataText_);
    // Exit closes the frame here and never reaches dispatch.
    if (item.standard == Standard::Exit) {
        close();
        return;
    }
    dispatch(item, session_, prompter_, procedures_);
}

void MainFrame::applyVisibility(const std::vector<MenuItem>& items, const std::string& path) {
    for (const auto& item : items) {
        if (item.separator()) continue;
        // The empty path of the first call gives "&File", not "/&File", matching the keys the
        // constructor stored.
        const std::string here = path.empty() ? item.caption : path + "/" + item.caption;
        if (auto it = actions_.find(here); it != actions_.end()) it->second->setVisible(core::isVisible(item, session_));
        applyVisibility(item.items, here);
    }
}

void MainFrame::applyStartup(const std::string& caption, bool testArea, const std::string& userZone) {
    setWindowTitle(QString::fromStdString(caption));
    if (testArea) {
        QPalette pal = centralWidget()->palette();
        pal.setBrush(QPalette::Window, QBrush(testWallpaper()));
        centralWidget()->setPalette(pal);
    }
    applyVisibility(core::menuBar(), "");
    // Hidden and disabled items give their hot keys up to the items shown.
    tova::ui::settleMenuHotKeys(menuBar());
    zones_[1]->setText(QString::fromStdString(userZone));
    // The timer first fires after a full second, so zones 3 and 4 are filled at once.
    refreshClock();
    clock_->start();
}

void MainFrame::refreshClock() {
    zones_[2]->setText(QString::fromStdString(dateZoneText(session_.today())));
    zones_[3]->setText(QString::fromStdString(timeZoneText(session_.clock())));
}

QAction* MainFrame::action(const std::string& path) const {
    auto it = actions_.find(path);
    return it == actions_.end() ? nullptr : it->second;
}

// A submenu is found by its full path, as in action(); the bare caption finds a top menu only.
QMenu* MainFrame::menu(const std::string& caption) const {
    auto it = menus_.find(caption);
    return it == menus_.end() ? nullptr : it->second;
}

QLabel* MainFrame::zone(int number) const { return number >= 1 && number <= 4 ? zones_[number - 1] : nullptr; }

}  // namespace tova::core::ui
