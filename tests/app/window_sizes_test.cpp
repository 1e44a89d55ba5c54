// Every window the menu and the client workspaces reach, opened on the demo folder on a
// 1366 x 740 screen (a 1366 x 768 screen less its task bar): it needs no more room than that,
// it lies wholly on the screen with the frame and title bar a window manager adds (offscreen
// there is none: 5 px a side and 25 px above are counted), centred over the window it was
// opened from (the menu frame, off the screen's centre here) as far as the screen allows, its
// buttons stand inside it, outside any scrolled part (the workspaces' buttons on their tabs
// too, for the lists give up rows instead), and no label or entry lies under another
// control; its entries are as wide as the characters they take, and its lists, on
// every tab, show their titles whole and five rows at least (or the test says why fewer).
// The windows are found through the menu's procedure table and the workspaces' buttons, so a
// new one is covered without being named here.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QCalendarWidget>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QStyle>
#include <QTableView>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/demo_data.h"
#include "app/procedures.h"
#include "core/installation.h"
#include "core/menu.h"
#include "core/rights.h"
#include "core/ui/login_window.h"
#include "core/ui/main_frame.h"
#include "origination/ui/afford_window.h"
#include "dictionary/records.h"
#include "store/file.h"
#include "support/modal_window.h"
#include "ui/browse_window.h"
#include "ui/row_list.h"
#include "ui/window_fit.h"
#include "workspace/ui/client_workspace.h"
#include "support/frame_probe.h"

namespace tova::app {
namespace {

// The application on a virtual screen of the smallest size the branches work on.
class SmallScreen : public ::testing::Environment {
public:
    void SetUp() override {
        // The same screen as support/smallest_screen.h, which the other window test programs include.
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TOVA_FIXTURES "/screens/smallest.json");
        app_ = new QApplication(argc_, argv_);
        tova::ui::settleEveryWindow(*app_);
    }
    void TearDown() override { delete app_; }

private:
    int argc_ = 1;
    char name_[9] = "test_app";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

[[maybe_unused]] auto* const screen = ::testing::AddGlobalTestEnvironment(new SmallScreen);

// The smallest screen the branches work on, and the frame and title bar a window manager adds
// around a window: offscreen there is none, so it is counted here.
const QRect kSmallestScreen(0, 0, 1366, 768);
const QMargins kFrame(5, 25, 5, 5);

// The rows a list shows in its height.
int rowsShownIn(const QAbstractItemView& list) {
    if (auto* rows = qobject_cast<const tova::ui::RowList*>(list.parentWidget())) return rows->rows().capacity();
    int line = list.sizeHintForRow(0);
    if (auto* table = qobject_cast<const QTableView*>(&list)) line = table->verticalHeader()->defaultSectionSize();
    if (line <= 0) line = list.fontMetrics().height();
    return list.viewport()->height() / line;
}

// A list by the first name it or a widget holding it has.
std::string listNameOf(const QAbstractItemView& list) {
    for (const QWidget* w = &list; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty()) return w->objectName().toStdString();
    return "(unnamed)";
}

// The lists that show fewer than five rows by design: window (or "window on \"tab\""), list,
// and why. None at present: every list has room for five.
struct ShortList {
    const char* window;
    const char* list;
    const char* why;
};
const std::vector<ShortList> kShortByDesign = {};

bool shortByDesign(const std::string& window, const QAbstractItemView& list) {
    for (const auto& s : kShortByDesign)
        if (window.rfind(s.window, 0) == 0 && listNameOf(list) == s.list)
            return true;
    return false;
}

// The part of `w` the window shows (cut by every widget that holds it), in the window's
// coordinates.
QRect shownPart(const QWidget* w, const QWidget* window) {
    QRect part(w->mapTo(window, QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        part &= QRect(p->mapTo(window, QPoint(0, 0)), p->size());
    return part;
}

// True when `over` is drawn on top of `under`: of the two widgets of their nearest common
// holder that hold them, the one holding `over` comes later in its stacking order.
bool drawnOver(const QWidget* over, const QWidget* under) {
    for (const QWidget* a = under; a; a = a->parentWidget())
        for (const QWidget* b = over; b; b = b->parentWidget())
            if (a->parentWidget() && a->parentWidget() == b->parentWidget()) {
                const QObjectList& order = a->parentWidget()->children();
                return order.indexOf(b) > order.indexOf(a);
            }
    return false;
}

// The labels and entries of the window that another control covers, even in part.
std::vector<std::string> coveredTexts(QWidget* window) {
    std::vector<std::string> faults;
    const QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* shown : all) {
        if (!shown->isVisible() || shown->window() != window) continue;
        if (!qobject_cast<QLabel*>(shown) && !qobject_cast<QLineEdit*>(shown)) continue;
        const QRect part = shownPart(shown, window);
        if (part.isEmpty()) continue;
        for (QWidget* other : all) {
            if (other == shown || !other->isVisible() || other->window() != window) continue;
            if (other->isAncestorOf(shown) || shown->isAncestorOf(other)) continue;
            // A plain holder of other widgets draws nothing of its own.
            if (other->metaObject() == &QWidget::staticMetaObject && !other->autoFillBackground()) continue;
            if (!shownPart(other, window).intersects(part) || !drawnOver(other, shown)) continue;
            const QString name = shown->objectName().isEmpty() ? QString::fromLatin1(shown->metaObject()->className())
                                                               : shown->objectName();
            const QString by = other->objectName().isEmpty() ? QString::fromLatin1(other->metaObject()->className())
                                                             : other->objectName();
            faults.push_back(name.toStdString() + " lies under " + by.toStdString());
            break;
        }
    }
    return faults;
}

// What is wrong with one window as it opens, or nothing. `name` says where it was seen.
// `opening`: the window has just opened (its place is checked too).
std::vector<std::string> faultsOf(QWidget* window, const std::string& name = {}, bool opening = false) {
    std::vector<std::string> faults;
    const QSize room = tova::ui::kWindowRoom;
    const QSize min = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (min.width() > room.width() || min.height() > room.height())
        faults.push_back("needs " + std::to_string(min.width()) + " x " + std::to_string(min.height()));
    // With its frame, it lies wholly on the screen's free part, and so within the smallest screen.
    const QRect free = window->screen()->availableGeometry();
    const QRect framed = window->geometry().marginsAdded(kFrame);
    if (!free.contains(framed) || !kSmallestScreen.contains(framed))
        faults.push_back("with its frame takes " + std::to_string(framed.left()) + ".." + std::to_string(framed.right()) +
                         " x " + std::to_string(framed.top()) + ".." + std::to_string(framed.bottom()));
    // It opened centred over the window it was opened from, moved only as far as it must to
    // lie on the screen.
    if (const QWidget* parent = window->parentWidget(); opening && parent && parent->window()->isVisible()) {
        QRect want = framed;
        want.moveCenter(parent->window()->geometry().marginsAdded(kFrame).center());
        want.moveTo(std::clamp(want.x(), free.left(), std::max(free.left(), free.right() + 1 - want.width())),
                    std::clamp(want.y(), free.top(), std::max(free.top(), free.bottom() + 1 - want.height())));
        if ((want.topLeft() - framed.topLeft()).manhattanLength() > 2)
            faults.push_back("opens at " + std::to_string(framed.left()) + "," + std::to_string(framed.top()) +
                             " with its frame, not at " + std::to_string(want.left()) + "," +
                             std::to_string(want.top()) + " over the window it was opened from");
    }
    // No label or entry lies under another control.
    for (auto& covered : coveredTexts(window)) faults.push_back(covered);
    // Every list it shows has room for five rows at least.
    for (auto* list : window->findChildren<QAbstractItemView*>()) {
        if (!list->isVisible() || qobject_cast<QHeaderView*>(list) || list->window() != window) continue;
        if (qobject_cast<QCalendarWidget*>(list->parentWidget())) continue;
        const int rows = rowsShownIn(*list);
        if (rows < 5 && !shortByDesign(name, *list)) {
            faults.push_back("list " + listNameOf(*list) + " shows " + std::to_string(rows) + " rows");
        }
    }
    const QRect inside(window->mapToGlobal(QPoint(0, 0)), window->size());
    // The fields are in sight as the window opens (none lost on the way into a scrolled part).
    for (auto* entry : window->findChildren<QLineEdit*>())
        if (!entry->isHidden() && entry->parentWidget()->isVisible() && !entry->isVisible())
            faults.push_back("entry " + entry->objectName().toStdString() + " not shown");
    // And each stands inside the frame that holds it.
    for (auto* entry : window->findChildren<QLineEdit*>())
        if (entry->isVisible() && !entry->parentWidget()->rect().contains(entry->geometry()))
            faults.push_back("entry " + entry->objectName().toStdString() + " runs out of its frame");
    for (auto* part : window->findChildren<QAbstractScrollArea*>(Qt::FindDirectChildrenOnly))
        if (!part->isHidden() && !part->isVisible()) faults.push_back("a scrolled part not shown");
    for (auto* button : window->findChildren<QPushButton*>()) {
        if (button->window() != window) continue;
        const QString name = button->objectName().isEmpty() ? button->text() : button->objectName();
        if (button->isVisible() && !inside.contains(QRect(button->mapToGlobal(QPoint(0, 0)), button->size())))
            faults.push_back("button " + name.toStdString() + " outside the window");
        // A button on a tab's page belongs to that page's fields.
        if (button->isHidden() && button->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        bool onPage = false;
        for (QWidget* p = button->parentWidget(); p && p != window; p = p->parentWidget())
            onPage = onPage || qobject_cast<QTabWidget*>(p);
        if (onPage && !window->objectName().startsWith("Browse_Clients_Quote")) continue;
        for (QWidget* p = button->parentWidget(); p && p != window; p = p->parentWidget())
            if (qobject_cast<QAbstractScrollArea*>(p)) {
                faults.push_back("button " + name.toStdString() + " scrolls");
                break;
            }
    }
    for (auto* entry : window->findChildren<QLineEdit*>()) {
        if (!entry->isVisible() || entry->maxLength() >= QLineEdit().maxLength()) continue;
        if (qobject_cast<QAbstractSpinBox*>(entry->parentWidget()) || qobject_cast<QComboBox*>(entry->parentWidget())) continue;
        // Its characters in the widest letter (a number's sign and separators besides), and
        // the frame, with room to spare.
        const int chars = std::min(entry->maxLength(), tova::ui::kEntryMaxChars) + 3;
        const int most = tova::ui::pictureTextWidth(entry->fontMetrics(), chars) + 40;
        if (entry->width() > most)
            faults.push_back("entry " + entry->objectName().toStdString() + " of " + std::to_string(entry->maxLength()) +
                             " characters is " + std::to_string(entry->width()) + " wide");
    }
    // A workspace's list reads as many rows as its view holds; a sheet page without a list
    // takes no more height than its fields need while a list beside it could use the rest.
    bool listInSight = false;
    for (auto* list : window->findChildren<tova::ui::RowList*>()) {
        if (!list->isVisible() || !window->objectName().startsWith("Browse_Clients_Quote")) continue;
        listInSight = true;
        const int line = list->view()->verticalHeader()->defaultSectionSize();
        const int room = list->view()->viewport()->height() / line;
        if (list->rows().capacity() != std::max(room, 1))
            faults.push_back("list " + list->objectName().toStdString() + " shows " +
                             std::to_string(list->rows().capacity()) + " rows in the room of " + std::to_string(room));
    }
    for (auto* sheet : window->findChildren<QTabWidget*>()) {
        QWidget* page = sheet->currentWidget();
        if (!listInSight || !sheet->isVisible() || !page || !page->layout() || !page->findChildren<tova::ui::RowList*>().isEmpty())
            continue;
        const int band = page->height() - page->layout()->sizeHint().height();
        if (band > 2)
            faults.push_back("tab \"" + tova::ui::plainCaption(sheet->tabText(sheet->currentIndex())).toStdString() +
                             "\" keeps " + std::to_string(band) + " px free under its fields");
    }
    for (auto* list : window->findChildren<QTableView*>()) {
        if (!list->isVisible() || !list->model()) continue;
        const QAbstractItemModel& model = *list->model();
        const int cellMargin = 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        const int headerMargin = 2 * list->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, list->horizontalHeader());
        const QFontMetrics header(list->horizontalHeader()->font());
        // Its columns are all in sight while the screen has room for them.
        const int columns = list->horizontalHeader()->length();
        if (columns > list->viewport()->width() && framed.width() + columns - list->viewport()->width() <= free.width())
            faults.push_back("list " + list->objectName().toStdString() + " shows " + std::to_string(list->viewport()->width()) +
                             " px of its columns' " + std::to_string(columns) + " with room on the screen");
        for (int c = 0; c < model.columnCount(); ++c) {
            const QString title = model.headerData(c, Qt::Horizontal).toString();
            const int width = list->columnWidth(c);
            if (header.horizontalAdvance(title) + headerMargin > width)
                faults.push_back("title \"" + title.toStdString() + "\" is cut");
            for (int r = 0; r < model.rowCount(); ++r) {
                const QString text = model.data(model.index(r, c)).toString();
                if (list->fontMetrics().horizontalAdvance(text) + cellMargin > width)
                    faults.push_back("\"" + text.toStdString() + "\" is cut under \"" + title.toStdString() + "\"");
            }
        }
    }
    return faults;
}

// Watches every window as it opens: checks it once it is up, opens what its buttons reach
// (a list's Insert form, a workspace's actions), then closes it.
class WindowTour : public QObject {
public:
    std::map<std::string, std::vector<std::string>> faults;   // window -> faults
    std::set<std::string> seen;
    std::map<std::string, std::map<std::string, int>> rowsShown;   // workspace tab -> list -> rows

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || dialog->property("tourSeen").toBool()) return false;
        dialog->setProperty("tourSeen", true);
        QTimer::singleShot(0, dialog, [this, dialog] { visit(dialog); });
        return false;
    }

private:
    void visit(QDialog* dialog) {
        const bool own = !qobject_cast<QMessageBox*>(dialog) && !qobject_cast<QFileDialog*>(dialog);
        if (own) {
            const std::string name = (dialog->objectName().isEmpty() ? dialog->windowTitle() : dialog->objectName()).toStdString();
            seen.insert(name);
            for (auto& f : faultsOf(dialog, name, true)) faults[name].push_back(f);
            if (!qobject_cast<workspace::ui::ClientWorkspace*>(dialog)) visitTabs(dialog, name);
            if (++opened_ < 400) pressButtons(dialog);
        }
        if (!dialog->isVisible()) return;
        // A date asked before a form is given (the day shown), so that the form opens.
        if (dialog->windowTitle() == "Select Date")
            for (auto* button : dialog->findChildren<QPushButton*>())
                if (button->isDefault()) {
                    button->click();
                    break;
                }
        if (dialog->isVisible()) dialog->reject();
    }

    // Every other tab of the window's sheets as it shows: its lists with their rows too. The
    // first tab is in front again afterwards.
    void visitTabs(QDialog* dialog, const std::string& name) {
        for (auto* sheet : dialog->findChildren<QTabWidget*>()) {
            if (!sheet->isVisible() || sheet->count() < 2) continue;
            const int shown = sheet->currentIndex();
            for (int tab = 0; tab < sheet->count(); ++tab) {
                if (tab == shown || !sheet->isTabEnabled(tab)) continue;
                sheet->setCurrentIndex(tab);
                for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                const std::string where = name + " on \"" + tova::ui::plainCaption(sheet->tabText(tab)).toStdString() + "\"";
                for (auto& f : faultsOf(dialog, where)) faults[where].push_back(f);
            }
            sheet->setCurrentIndex(shown);
        }
    }

    // The windows a workspace's buttons open, on every tab, with a client that has a sale
    // highlighted; the form a list's Insert opens.
    void pressButtons(QDialog* dialog) {
        if (auto* list = qobject_cast<tova::ui::BrowseWindow*>(dialog)) {
            if (list->insertButton()->isVisible() && list->insertButton()->isEnabled()) list->insertButton()->click();
            return;
        }
        auto* workspace = qobject_cast<workspace::ui::ClientWorkspace*>(dialog);
        if (!workspace) return;
        auto* tabs = workspace->tabs();
        for (int row = 0; row < workspace->clients()->rowCount(); ++row) {
            workspace->clients()->setCurrentRow(row);
            if (workspace->sales()->rowCount() > 0 && (!workspace->quotations() || workspace->quotations()->rowCount() > 0))
                break;
        }
        // Every tab as it shows that client: its lists with their rows, the rows each list has
        // room for.
        const std::string name = dialog->objectName().toStdString();
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const std::string where = name + " on \"" + tova::ui::plainCaption(tabs->tabText(tab)).toStdString() + "\"";
            for (auto& f : faultsOf(dialog, where)) faults[where].push_back(f);
            for (auto* list : dialog->findChildren<tova::ui::RowList*>())
                if (list->isVisible())
                    rowsShown[where][list->objectName().toStdString()] = list->rows().capacity();
        }
        for (int tab = 0; tab < tabs->count(); ++tab) {
            tabs->setCurrentIndex(tab);
            for (auto* button : dialog->findChildren<QPushButton*>()) {
                if (!dialog->isVisible()) return;
                const QString control = button->objectName();
                if (!control.startsWith('?') || control == "?CLOSE" || pressed_.count(control.toStdString())) continue;
                if (!button->isVisible() || !button->isEnabled()) continue;
                pressed_.insert(control.toStdString());
                button->click();
            }
        }
    }

    int opened_ = 0;
    std::set<std::string> pressed_;
};

std::optional<std::string> firstClientWithSale(store::Database& db) {
    store::File<rec::LOANS> loans(db);
    loans.clear();
    if (!loans.setFileOrder() || !loans.next()) return std::nullopt;
    return loans.rec.CLIENT_ID.str();
}

// The menu items' procedures, in menu order, each once.
void collect(const std::vector<core::MenuItem>& items, const core::Procedures& table, std::vector<std::string>& out) {
    for (const auto& item : items) {
        collect(item.items, table, out);
        for (const auto& p : item.procedures)
            if (table.has(p) && std::find(out.begin(), out.end(), p) == out.end()) out.push_back(p);
    }
}

// A window manager, as far as the start-up meets it: a main window shown without a place of
// its own is put where the manager chooses (here off the screen's centre) once it has shown;
// one the program placed stays where it was put.
class PlacingManager : public QObject {
public:
    explicit PlacingManager(QPoint chosen) : chosen_(chosen) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* window = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !window || !window->isWindow() || window->parentWidget()) return false;
        if (qobject_cast<QDialog*>(window) || window->testAttribute(Qt::WA_Moved)) return false;
        QTimer::singleShot(0, window, [window, at = chosen_] { window->move(at); });
        return false;
    }

private:
    QPoint chosen_;
};

TEST(WindowSizes, EveryWindowFitsTheSmallestScreenWithItsButtonsInSight) {
    std::random_device rd;
    const auto folder = std::filesystem::temp_directory_path() / ("tova-tour-" + std::to_string(rd()));
    const std::int32_t businessDay = 46000;
    ASSERT_TRUE(core::install(folder, "owner-secret", core::demoInstallation(folder, "admin-secret")).ok);
    ASSERT_TRUE(addDemoData(folder, "owner-secret", businessDay).ok);

    Session session;
    session.WORK_FOLDER = folder;
    session.fixedToday = businessDay;
    ScriptedPrompter prompter;
    WorkstationSettings settings(folder);
    store::Status st;
    // The menu frame the menu's windows open over, away from the screen's centre.
    QWidget frame;
    frame.setGeometry(260, 140, 760, 420);
    frame.show();
    AppContext ctx{session, prompter, settings, store::Database::open(folder, "owner-secret", store::Database::Mode::OpenExisting, st), {}, &frame};
    ASSERT_TRUE(ctx.db) << st.text;
    test::FrameProbe frames{ctx.db};   // no window tells the clerk inside a frame
    {
        store::File<rec::BUSERS> users(*ctx.db);
        users.clear();
        ASSERT_TRUE(users.setFileOrder() && users.next());
        core::copyLoginValues(users.rec, session);
        session.LOGPROG = users.rec.USERNAME.str();
    }
    core::Procedures procedures;
    registerProcedures(procedures, ctx);
    std::vector<std::string> names;
    collect(core::menuBar(), procedures, names);
    ASSERT_FALSE(names.empty());

    WindowTour tour;
    QApplication::instance()->installEventFilter(&tour);
    for (const auto& name : names) {
        SCOPED_TRACE(name);
        procedures.call(name);
    }
    // The affordability form, which the quotation opens only after a bureau enquiry.
    {
        const auto client = firstClientWithSale(*ctx.db);
        ASSERT_TRUE(client);
        session.CLIENT_ID = *client;
        session.LOAN_TYPE = "Short Term";
        origination::ui::UpdateAfford(*ctx.db, session, prompter, nullptr, settings.moneyIni());
    }
    // The login, over the frame.
    core::ui::Pass_Win(*ctx.db, session, prompter, &frame);
    QApplication::instance()->removeEventFilter(&tour);

    // The start-up's own frame, shown as the program shows it just before the login, where a
    // window manager would put a frame given no place: the login opens centred over the frame
    // where the frame stands.
    {
        PlacingManager manager(QPoint(233, 91));
        QApplication::instance()->installEventFilter(&manager);
        core::ui::MainFrame menuFrame(session, prompter, procedures);
        tova::ui::showPlaced(&menuFrame);
        tova::test::whenModal([&](QWidget* login) {
            EXPECT_EQ(login->objectName(), "Pass_Win");
            for (auto& fault : faultsOf(login, "Pass_Win", true)) ADD_FAILURE() << "Pass_Win over the menu frame: " << fault;
            qobject_cast<QDialog*>(login)->reject();
        });
        core::ui::Pass_Win(*ctx.db, session, prompter, &menuFrame);
        QApplication::instance()->removeEventFilter(&manager);
    }

    // The windows the issue names are among those opened.
    for (const char* window : {"Browse_Clients_Quote_New", "Browse_Clients_Quote_Filter", "Update the Client File",
                               "UpdateAfford", "Pass_Win"})
        EXPECT_TRUE(tour.seen.count(window)) << window << " was not opened";
    for (const auto& [window, faults] : tour.faults)
        for (const auto& fault : faults) ADD_FAILURE() << window << ": " << fault;
    // Moving through clients takes no scrolling one row at a time: the workspaces' lists show
    // five rows at least on every tab.
    for (const char* window : {"Browse_Clients_Quote_New", "Browse_Clients_Quote_Filter"})
        for (const char* tab : {"By Client No", "By Surname", "By ID Number", "Quotation", "Sales"}) {
            const std::string where = std::string(window) + " on \"" + tab + "\"";
            if (std::string(tab) == "Quotation" && std::string(window) == "Browse_Clients_Quote_Filter") continue;
            ASSERT_TRUE(tour.rowsShown.count(where)) << where << " was not seen";
            for (const auto& [list, rows] : tour.rowsShown.at(where))
                EXPECT_GE(rows, 5) << where << ": " << list;
        }

    ctx.db.reset();
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
}  // namespace tova::app
