#include "ui/page_hold.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "ui/focusable.h"

namespace tova::ui {
namespace {

// The bar is kept from the start: it outlives the sheet's own destructor (it is deleted with
// the sheet's children, and tells its filters as it goes), when the sheet can no longer be
// asked for it.
class PageHold : public QObject {
public:
    explicit PageHold(QTabWidget* sheet) : QObject(sheet), sheet_(sheet), bar_(sheet->tabBar()) {
        sheet->installEventFilter(this);
        bar_->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        return asksForPage(watched, event) && !leaveShownPage();
    }

private:
    bool asksForPage(QObject* watched, QEvent* event) const {
        if (watched == bar_) {
            switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick: {
                auto* mouse = static_cast<QMouseEvent*>(event);
                const int tab = bar_->tabAt(mouse->position().toPoint());
                return mouse->button() == Qt::LeftButton && tab >= 0 && tab != bar_->currentIndex();
            }
            case QEvent::Wheel:
            case QEvent::Shortcut: return true;
            default: return false;
            }
        }
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!(key->modifiers() & Qt::ControlModifier)) return false;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown: return true;
        default: return false;
        }
    }

    // Leaves the field with the focus on the page shown; false when it refused and kept it.
    bool leaveShownPage() {
        QWidget* window = sheet_->window();
        QWidget* page = sheet_->currentWidget();
        QPointer<QWidget> field = QApplication::focusWidget();
        if (!page || !field || !page->isAncestorOf(field) || field->window() != window) return true;
        window->setFocus(Qt::TabFocusReason);
        if (window->focusWidget() != window) return false;
        // Once the sheet has done what it was asked, the focus goes to the page in front: to
        // the field left when its page is still shown, else as the sheet would move it.
        QTimer::singleShot(0, sheet_, [sheet = sheet_, window, field] {
            if (window->focusWidget() != window) return;
            QWidget* shown = sheet->currentWidget();
            if (!shown) return;
            if (field && shown->isAncestorOf(field)) {
                field->setFocus(Qt::TabFocusReason);
                return;
            }
            for (QWidget* w = shown->nextInFocusChain(); w && w != shown; w = w->nextInFocusChain())
                if (shown->isAncestorOf(w) && canFocus(w, shown)) {
                    w->setFocus(Qt::TabFocusReason);
                    return;
                }
            shown->setFocus(Qt::TabFocusReason);
        });
        return true;
    }

    QTabWidget* sheet_;
    QTabBar* bar_;
};

}  // namespace

void holdRefusedPages(QWidget* window) {
    for (auto* sheet : window->findChildren<QTabWidget*>()) new PageHold(sheet);
}

}  // namespace tova::ui
