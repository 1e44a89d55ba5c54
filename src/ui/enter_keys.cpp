#include "ui/enter_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <vector>

namespace tova::ui {
namespace {

// The controls that hold a value the user fills in. Buttons, tab bars and scroll areas
// are no fields.
bool isField(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
        qobject_cast<const QAbstractSlider*>(w))
        return true;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->isCheckable() && !qobject_cast<const QPushButton*>(w) && !qobject_cast<const QToolButton*>(w);
    return false;
}

// A field that shows a value but takes no typing (a read-only entry or text box, such as a
// value the window fills in itself or one chosen with its "..." button).
bool takesNoTyping(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->isReadOnly();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return t->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return t->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w)) return spin->isReadOnly();
    return false;
}

// The field a key event reached: a spin box's or combo box's own entry stands for its owner.
QWidget* fieldOf(QWidget* w) {
    QWidget* owner = w->parentWidget();
    if (owner && (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner))) return owner;
    return w;
}

// The tab page `w` stands on when that page is a page of a tab widget, else nullptr.
QTabWidget* tabsOfPage(QWidget* w) {
    auto* stack = qobject_cast<QStackedWidget*>(w->parentWidget());
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

// True when `w` can take the focus once the tab pages it stands on are brought to the
// front (those pages are added to `pages`, innermost first).
bool reachable(QWidget* w, QWidget* window, std::vector<QWidget*>& pages) {
    if (!w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy()) return false;
    pages.clear();
    for (QWidget* p = w; p && p != window; p = p->parentWidget()) {
        if (!p->isHidden()) continue;
        QTabWidget* tabs = tabsOfPage(p);
        if (!tabs || !tabs->isTabEnabled(tabs->indexOf(p))) return false;
        pages.push_back(p);
    }
    return true;
}

void bringForward(const std::vector<QWidget*>& pages) {
    for (auto it = pages.rbegin(); it != pages.rend(); ++it) tabsOfPage(*it)->setCurrentWidget(*it);
}

// Two options of one group: Enter leaves the group, not the option.
bool sameGroup(const QWidget* a, const QWidget* b) {
    auto* ra = qobject_cast<const QRadioButton*>(a);
    auto* rb = qobject_cast<const QRadioButton*>(b);
    if (!ra || !rb) return false;
    if (ra->group() || rb->group()) return ra->group() == rb->group();
    return ra->autoExclusive() && rb->autoExclusive() && ra->parentWidget() == rb->parentWidget();
}

// Entering an option group lands on its chosen option, as Tab does.
QWidget* groupEntry(QWidget* w) {
    auto* radio = qobject_cast<QRadioButton*>(w);
    if (!radio || radio->isChecked() || !radio->parentWidget()) return w;
    for (auto* other : radio->parentWidget()->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly))
        if (other->isChecked() && other->isEnabled() && sameGroup(radio, other)) return other;
    return w;
}

// A calendar's day grid takes Enter as the choice of the day.
bool insideCalendar(const QWidget* w, const QWidget* window) {
    for (const QWidget* p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QCalendarWidget*>(p)) return true;
    return false;
}

QPushButton* defaultButton(QWidget* window) {
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->isDefault() && b->isVisibleTo(window) && b->isEnabled()) return b;
    return nullptr;
}

// The stops of the focus order (focusable with Tab, no proxy) within `w`, `w` included, in
// the order the focus chain has them now.
void addStops(QWidget* w, std::vector<QWidget*>& stops) {
    auto stop = [](const QWidget* x) { return (x->focusPolicy() & Qt::TabFocus) && !x->focusProxy(); };
    if (stop(w)) stops.push_back(w);
    for (QWidget* x = w->nextInFocusChain(); x && x != w && w->isAncestorOf(x); x = x->nextInFocusChain())
        if (stop(x)) stops.push_back(x);
}

void addStops(QLayoutItem* item, std::vector<QWidget*>& stops) {
    if (!item) return;
    if (QWidget* w = item->widget()) {
        addStops(w, stops);
    } else if (QLayout* inner = item->layout()) {
        for (int i = 0; i < inner->count(); ++i) addStops(inner->itemAt(i), stops);
    }
}

// Where each widget stands in the window's focus chain.
int chainPlace(QWidget* window, const QWidget* w) {
    int place = 0;
    for (QWidget* x = window->nextInFocusChain(); x && x != window; x = x->nextInFocusChain(), ++place)
        if (x == w) return place;
    return place;
}

// The focus order, and so the Enter walk, follows each form's rows as the clerk reads them,
// whatever order the window made its controls in: a row made after the rows below it (a date
// entry with its "..." button, built apart) would otherwise be reached last, and Enter on it
// would press the window's button. A form already in order is left as it is.
void orderFormRows(QWidget* window) {
    for (auto* form : window->findChildren<QFormLayout*>()) {
        std::vector<QWidget*> stops;
        for (int row = 0; row < form->rowCount(); ++row)
            for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole})
                addStops(form->itemAt(row, role), stops);
        std::vector<int> places;
        for (QWidget* w : stops) places.push_back(chainPlace(window, w));
        if (std::is_sorted(places.begin(), places.end())) continue;
        for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
}

class EnterRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
        if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget) return false;
        enter(fieldOf(widget));
        return true;
    }

private:
    static void enter(QWidget* field) {
        QWidget* window = field->window();
        // A spin box takes its typed text as its value first, as it does on Enter.
        if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->interpretText();
        std::vector<QWidget*> pages;
        QWidget* next = nullptr;
        // Fields that take no typing are passed, unless Enter was pressed in one (a window
        // that only shows a record walks through what it shows).
        const bool passShownOnly = !takesNoTyping(field);
        for (QWidget* w = field->nextInFocusChain(); w && w != field && w != window; w = w->nextInFocusChain()) {
            if (!isField(w) || field->isAncestorOf(w) || sameGroup(field, w) || !reachable(w, window, pages)) continue;
            if (passShownOnly && takesNoTyping(w)) continue;
            next = groupEntry(w);
            break;
        }
        if (!next) {
            if (QPushButton* button = defaultButton(window)) button->click();
            return;
        }
        // Leaving the field completes it as Tab does; a refusal puts the focus back on it
        // (or on the field the refusal names).
        window->setFocus(Qt::TabFocusReason);
        if (window->focusWidget() != window) return;
        bringForward(pages);
        next->setFocus(Qt::TabFocusReason);
    }
};

}  // namespace

void bringIntoSight(QWidget* w) {
    std::vector<QWidget*> pages;
    for (QWidget* p = w; p && !p->isWindow(); p = p->parentWidget())
        if (p->isHidden() && tabsOfPage(p)) pages.push_back(p);
    bringForward(pages);
}

void installEnterKeys(QWidget* window) {
    orderFormRows(window);
    auto* rule = new EnterRule(window);
    for (auto* w : window->findChildren<QWidget*>()) {
        if (!isField(w) || w->property("tovaOwnEnter").toBool() || insideCalendar(w, window)) continue;
        w->installEventFilter(rule);
    }
}

}  // namespace tova::ui
