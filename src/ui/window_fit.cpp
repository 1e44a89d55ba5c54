#include "ui/window_fit.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

#include "ui/enter_keys.h"
#include "ui/focusable.h"
#include "ui/message_box.h"
#include "ui/page_hold.h"

namespace tova::ui {
namespace {

constexpr char kCaption[] = "tovaCaption";     // a menu item's caption with its hot-key mark
constexpr char kSettled[] = "tovaSettled";
constexpr char kRoomScroll[] = "tovaRoomScroll";   // the scroll area fitToRoom puts in
constexpr char kCaptionStrut[] = "tovaCaptionStrut";   // the width the layout holds for the caption

bool takesTyping(const QWidget* w) {
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return !e->isReadOnly();
    if (auto* t = qobject_cast<const QPlainTextEdit*>(w)) return !t->isReadOnly();
    if (auto* t = qobject_cast<const QTextEdit*>(w)) return !t->isReadOnly();
    if (qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w)) return true;
    if (auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->isCheckable() && !qobject_cast<const QPushButton*>(w) && !qobject_cast<const QToolButton*>(w);
    return false;
}

// An entry shows its text from the start once it has the focus.
class ShowFromStart : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::FocusIn) return false;
        // Once the entry has taken the focus (and perhaps selected its text), its text is
        // shown from the start: selected backwards, the cursor stays on the first character.
        if (auto* entry = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, entry, [entry] {
                if (!entry->hasFocus()) return;
                const auto n = static_cast<int>(entry->text().size());
                if (entry->selectedText().size() == n) entry->setSelection(n, -n);
                else if (!entry->hasSelectedText()) entry->setCursorPosition(0);
            });
        return false;
    }
};

void settleButtonsAndCaptions(QWidget* window) {
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (b->text().contains(u'&')) b->setText(hotKeyCaption(b->text()));
        // Enter on a focused button presses it, as Space does; a "..." button beside an
        // entry is never the default, so that Enter after typing the value never opens
        // its chooser.
        if (auto* push = qobject_cast<QPushButton*>(b)) {
            const bool browse = push->text() == QStringLiteral("...");
            push->setAutoDefault(!browse);
            if (browse) push->setDefault(false);
        }
    }
    for (auto* l : window->findChildren<QLabel*>())
        if (l->textFormat() != Qt::RichText && l->text().contains(u'&')) l->setText(hotKeyCaption(l->text()));
    for (auto* g : window->findChildren<QGroupBox*>())
        if (g->title().contains(u'&')) g->setTitle(hotKeyCaption(g->title()));
    for (auto* t : window->findChildren<QTabBar*>())
        for (int i = 0; i < t->count(); ++i)
            if (t->tabText(i).contains(u'&')) t->setTabText(i, hotKeyCaption(t->tabText(i)));
}

void settleEntries(QWidget* window) {
    auto* fromStart = new ShowFromStart(window);
    for (auto* e : window->findChildren<QLineEdit*>()) {
        QWidget* owner = e->parentWidget();
        if (qobject_cast<QAbstractSpinBox*>(owner) || qobject_cast<QComboBox*>(owner)) continue;
        if (e->property("tovaOwnEnter").toBool()) continue;
        e->installEventFilter(fromStart);
        showFromStart(e);
        // An entry made without the kit's bindings is sized like theirs, from the characters
        // its field holds.
        if (e->maxLength() < QLineEdit().maxLength() && e->minimumWidth() != e->maximumWidth())
            sizeEntry(e, e->maxLength());
    }
    installEnterKeys(window);
}

bool holdsButton(QLayoutItem* item) {
    if (QWidget* w = item->widget())
        return qobject_cast<QPushButton*>(w) || qobject_cast<QDialogButtonBox*>(w) || !w->findChildren<QPushButton*>().isEmpty();
    if (QLayout* l = item->layout())
        for (int i = 0; i < l->count(); ++i)
            if (holdsButton(l->itemAt(i))) return true;
    return false;
}

// A row of the window's buttons: one line high (a button's height, with room for its
// margins) and holding a push button, perhaps beside a note or a tick box.
bool isButtonRow(QLayoutItem* item) {
    static const int line = QPushButton(QStringLiteral("X")).sizeHint().height();
    return item->minimumSize().height() <= line * 3 / 2 + 8 && holdsButton(item);
}

// Moves every item of `box` that is not a row of buttons, in order, into `inner`; returns
// the place of the first one moved (-1: none).
int moveFields(QBoxLayout* box, QBoxLayout* inner) {
    int first = -1;
    for (int i = 0; i < box->count();) {
        QLayoutItem* item = box->itemAt(i);
        if (isButtonRow(item)) {
            ++i;
            continue;
        }
        if (first < 0) first = i;
        const int stretch = box->stretch(i);
        box->takeAt(i);
        if (QWidget* w = item->widget()) {
            inner->addWidget(w, stretch, item->alignment());
            delete item;
        } else if (QLayout* l = item->layout()) {
            inner->addLayout(l, stretch);
        } else {
            inner->addItem(item);
        }
    }
    return first;
}

void fitCaption(QDialog* window) {
    const int need = captionWidth(window);
    auto* box = qobject_cast<QBoxLayout*>(window->layout());
    if (box && box->direction() == QBoxLayout::TopToBottom) {
        // The caption's width is one more thing the layout holds, not a fixed minimum of the
        // window: that would keep the window from growing with its fields (a sheet's page
        // takes its width once shown) and cut an entry at the frame.
        const QMargins margins = box->contentsMargins();
        const int strut = need - margins.left() - margins.right();
        if (window->property(kCaptionStrut).value<int>() < strut) {
            box->addStrut(strut);
            window->setProperty(kCaptionStrut, strut);
        }
    } else {
        QSize min = window->layout() ? window->layout()->totalMinimumSize() : window->minimumSizeHint();
        if (min.width() < need) window->setMinimumSize(need, min.height());
    }
    if (window->width() < need) window->resize(need, window->height());
}


void settleMenu(QMenu* menu, bool reachable) {
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        QVariant stored = a->property(kCaption);
        if (!stored.isValid()) {
            a->setProperty(kCaption, a->text());
            stored = a->text();
        }
        const bool takes = reachable && a->isVisible() && a->isEnabled();
        const QString caption = takes ? hotKeyCaption(stored.toString()) : plainCaption(stored.toString());
        // A plain caption keeps its blanks; "&&" stays a literal '&'.
        QString shown = caption;
        if (!takes) shown.replace(u'&', QStringLiteral("&&"));
        if (a->text() != shown) a->setText(shown);
        if (a->menu()) settleMenu(a->menu(), takes);
    }
}

// Settles each dialog as it shows.
class WindowRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Show) return false;
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (!dialog || !dialog->isWindow() || qobject_cast<QFileDialog*>(dialog)) return false;
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            if (!box->property(kSettled).toBool()) {
                box->setProperty(kSettled, true);
                fitMessageBox(*box);
            }
            return false;
        }
        settleWindow(dialog);
        return false;
    }
};

}  // namespace

void settleEveryWindow(QApplication& application) { application.installEventFilter(new WindowRules(&application)); }

QString hotKeyCaption(const QString& caption) {
    QString out;
    out.reserve(caption.size());
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&' && i + 1 < caption.size()) {
            if (caption[i + 1] == u'&') {
                out += QStringLiteral("&&");
                ++i;
                continue;
            }
            if (caption[i + 1].isSpace()) continue;   // a blank takes no hot key
        }
        out += caption[i];
    }
    return out;
}

QString plainCaption(const QString& caption) {
    QString out;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption[i] == u'&') {
            if (i + 1 < caption.size() && caption[i + 1] == u'&') out += u'&', ++i;
            continue;
        }
        out += caption[i];
    }
    return out.trimmed();
}

QChar hotKey(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&') continue;
        if (caption[i + 1] == u'&') {
            ++i;
            continue;
        }
        return caption[i + 1].isSpace() ? QChar() : caption[i + 1].toLower();
    }
    return {};
}

int pictureTextWidth(const QFontMetrics& metrics, int chars) {
    return metrics.horizontalAdvance(QString(std::max(chars, 0), QLatin1Char('X')));
}

void sizeEntry(QLineEdit* entry, int chars) {
    const int n = std::clamp(chars, 3, kEntryMaxChars);
    const QMargins text = entry->textMargins();
    // The frame and the entry's own inner margin on both sides, and room for the cursor.
    const int frame = 2 * entry->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, entry) + 8;
    entry->setFixedWidth(pictureTextWidth(entry->fontMetrics(), n) + text.left() + text.right() + frame);
}

void showFromStart(QLineEdit* entry) {
    if (!entry->hasFocus()) entry->setCursorPosition(0);
}

int captionWidth(const QWidget* window) {
    QFont title = window->font();
    title.setBold(true);
    // The text, the window icon and the title bar's three buttons.
    return QFontMetrics(title).horizontalAdvance(window->windowTitle()) + 140;
}

QWidget* firstEditable(QWidget* window) {
    QWidget* fallback = nullptr;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (!canFocus(w, window) || !takesTyping(w)) continue;
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QTextEdit*>(w))
            return w;
        if (!fallback) fallback = w;
    }
    return fallback;
}

void fitToRoom(QDialog* window) {
    auto* box = qobject_cast<QBoxLayout*>(window->layout());
    if (!box || box->direction() != QBoxLayout::TopToBottom) return;
    if (window->findChild<QScrollArea*>(kRoomScroll, Qt::FindDirectChildrenOnly)) return;
    const QSize need = box->totalMinimumSize();
    if (need.width() <= kWindowRoom.width() && need.height() <= kWindowRoom.height()) return;
    const QSize wanted = window->sizeHint();
    QWidget* focus = window->focusWidget();   // a widget that moves loses the focus

    // The scroll area is the window's own child before anything moves into it, so that the
    // fields stay in the window's focus order.
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(kRoomScroll);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);   // no Tab stop of its own
    scroll->setWidgetResizable(true);
    auto* fields = new QWidget(scroll);
    auto* inner = new QVBoxLayout(fields);
    inner->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(fields);
    const int at = moveFields(box, inner);
    if (at < 0) {
        delete scroll;
        return;
    }
    box->insertWidget(at, scroll, 1);
    // Put in while the window shows: shown with it now, not a moment later.
    if (window->isVisible()) scroll->show();

    // The fields keep their width (as far as the room allows) and at least a third of the
    // room's height; the window opens as tall as the room allows, the rest scrolls.
    // (Measured before the move: a widget just moved counts as hidden until it is shown.)
    const QMargins margins = box->contentsMargins();
    const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    const int width = need.width() - margins.left() - margins.right();
    scroll->setMinimumSize(std::min(width + bar, kWindowRoom.width() - margins.left() - margins.right()),
                           std::min(need.height(), kWindowRoom.height() / 3));
    window->setMinimumSize(0, 0);
    window->resize(wanted.boundedTo(kWindowRoom).expandedTo(box->totalMinimumSize()));
    if (focus) focus->setFocus(Qt::OtherFocusReason);

    // A field reached with Tab, Enter or a refusal is scrolled into sight.
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
        if (now && scroll->widget()->isAncestorOf(now)) scroll->ensureWidgetVisible(now);
    });
}

namespace {

constexpr char kPlaced[] = "tovaPlaced";   // the window has had its first place

// The frame as the window manager drew it, counted at least as the allowance: a frame not
// drawn yet, or drawn by no window manager, is not known to be any narrower.
QMargins drawnFrame(const QWidget* window) {
    const QRect inner = window->geometry(), outer = window->frameGeometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

QMargins countedFrame(const QWidget* window) {
    const QMargins drawn = drawnFrame(window);
    return {std::max(drawn.left(), kFrameAllowance.left()), std::max(drawn.top(), kFrameAllowance.top()),
            std::max(drawn.right(), kFrameAllowance.right()), std::max(drawn.bottom(), kFrameAllowance.bottom())};
}

}  // namespace

QWidget* openerOf(const QWidget* window) {
    if (QWidget* parent = window->parentWidget())
        if (QWidget* opener = parent->window(); opener != window && opener->isVisible()) return opener;
    QWidget* active = QApplication::activeWindow();
    return active && active != window && active->isVisible() ? active : nullptr;
}

void placeOnScreen(QWidget* window) {
    // The first time, the window opens over the one it was opened from, on that one's screen.
    const bool first = !window->property(kPlaced).toBool();
    const QWidget* opener = first ? openerOf(window) : nullptr;
    const QScreen* screen = opener ? opener->screen() : window->screen();
    if (!screen) return;
    window->setProperty(kPlaced, true);
    const QRect free = screen->availableGeometry();
    // The first time, at its size as it opens: the layouts its fields asked for as they were
    // shown (a sheet's page takes its width then) are settled before it is placed.
    // Inner widgets first: a layout settled asks its owner's layout to settle again.
    if (first) {
        const QList<QWidget*> inside = window->findChildren<QWidget*>();
        for (auto w = inside.rbegin(); w != inside.rend(); ++w) QCoreApplication::sendPostedEvents(*w, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(window, QEvent::LayoutRequest);
    }
    const QMargins drawn = drawnFrame(window), frame = countedFrame(window);
    const QSize size = window->size().boundedTo(free.size().shrunkBy(frame)).expandedTo(window->minimumSize());
    if (size != window->size()) window->resize(size);
    const QRect now = window->geometry().marginsAdded(frame);
    QRect at = now;
    // Centred over the window it was opened from (or the screen), frames and all, unless its
    // code gave it a place of its own. Before its first show a window stands at the screen's
    // corner, where no window manager has placed it yet.
    if (first && !window->testAttribute(Qt::WA_Moved))
        at.moveCenter(opener ? opener->geometry().marginsAdded(countedFrame(opener)).center() : free.center());
    // Moved only as far as it must to lie wholly on the screen.
    at.moveTo(std::clamp(at.x(), free.left(), std::max(free.left(), free.right() + 1 - at.width())),
              std::clamp(at.y(), free.top(), std::max(free.top(), free.bottom() + 1 - at.height())));
    // A window is moved by the corner of the frame drawn around it.
    if (at.topLeft() != now.topLeft()) window->move(at.x() + frame.left() - drawn.left(), at.y() + frame.top() - drawn.top());
}

void showPlaced(QWidget* mainWindow) {
    placeOnScreen(mainWindow);
    // The place is the program's even where it is where the window already stood.
    if (!mainWindow->testAttribute(Qt::WA_Moved)) mainWindow->move(mainWindow->pos());
    mainWindow->show();
}

void settleWindow(QDialog* window) {
    fitToRoom(window);
    if (!window->property(kSettled).toBool()) {
        window->setProperty(kSettled, true);
        settleButtonsAndCaptions(window);
        settleEntries(window);
        holdRefusedPages(window);
        // Sized now that its entries are: a window its code did not size opens as large as
        // its layout asks (its lists with the rows and columns they want), within the room,
        // not at the two thirds of the screen Qt gives it; one its code did size is still as
        // wide as its layout asks (every entry inside its frame, the lists' columns in sight),
        // as far as the room allows.
        if (QLayout* layout = window->layout()) {
            layout->activate();
            const QSize wanted = window->sizeHint().boundedTo(kWindowRoom).expandedTo(window->minimumSizeHint());
            if (!window->testAttribute(Qt::WA_Resized)) window->resize(wanted);
            else if (window->width() < wanted.width()) window->resize(wanted.width(), window->height());
        }
        QWidget* focus = window->focusWidget();
        if (!focus || !takesTyping(focus))
            if (QWidget* first = firstEditable(window)) first->setFocus(Qt::OtherFocusReason);
    }
    fitCaption(window);
    placeOnScreen(window);
}

void settleMenuHotKeys(QMenuBar* bar) {
    for (QAction* a : bar->actions()) {
        if (a->isSeparator()) continue;
        if (!a->property(kCaption).isValid()) a->setProperty(kCaption, a->text());
        const QString stored = a->property(kCaption).toString();
        const bool takes = a->isVisible() && a->isEnabled();
        QString shown = takes ? hotKeyCaption(stored) : plainCaption(stored).replace(u'&', QStringLiteral("&&"));
        if (a->text() != shown) a->setText(shown);
        if (a->menu()) settleMenu(a->menu(), takes);
    }
}

Dialog::Dialog(QWidget* parent) : QDialog(parent) {}

void Dialog::showEvent(QShowEvent* event) {
    settleWindow(this);
    QDialog::showEvent(event);
}

}  // namespace tova::ui
