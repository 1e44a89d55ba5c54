#include "ui/number_entry.h"

#include <QApplication>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <string>

#include "dictionary/picture.h"
#include "ui/enter_keys.h"
#include "ui/window_fit.h"

namespace tova::ui {
namespace {

constexpr char kGuardName[] = "tovaRefusalGuard";

// A button that drops what the window holds: leaving a refused entry for it is no attempt
// to get past the refusal.
bool cancels(const QWidget* w) {
    auto* button = qobject_cast<const QPushButton*>(w);
    return button && plainCaption(button->text()) == QStringLiteral("Cancel");
}

// Keeps a refused entry refused. The window reads an entry as it is left, but Qt reports an
// entry left only when its text changed since it was last reported: the refused text, left
// again unchanged, would pass without a word and stay in the entry. So while the entry
// holds the text it refused, every move of the focus to another control of its window
// (Enter, Tab, a click) refuses it again and puts the focus back. Typing in the entry (or
// the window setting its text) ends the guard: the window's own reading sees the new text
// as the entry is left, and refuses it there if it must.
class RefusalGuard : public QObject {
public:
    explicit RefusalGuard(QLineEdit* entry) : QObject(entry), entry_(entry) {
        setObjectName(kGuardName);
        connect(entry, &QLineEdit::textChanged, this, [this] { refuseAgain_ = nullptr; });
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget* old, QWidget*) { left(old); });
    }
    static RefusalGuard* of(QLineEdit* entry) {
        if (auto* guard = entry->findChild<QObject*>(kGuardName, Qt::FindDirectChildrenOnly))
            return static_cast<RefusalGuard*>(guard);
        return new RefusalGuard(entry);
    }
    void arm(std::function<void()> refuseAgain) { refuseAgain_ = std::move(refuseAgain); }
    void disarm() { refuseAgain_ = nullptr; }
    // Whether the entry still holds the text it refused.
    static bool holdsRefused(const QLineEdit* entry) {
        auto* guard = entry->findChild<QObject*>(kGuardName, Qt::FindDirectChildrenOnly);
        return guard && static_cast<const RefusalGuard*>(guard)->refuseAgain_;
    }

private:
    void left(QWidget* old) {
        if (!refuseAgain_ || old != entry_) return;
        // Only a move within the window counts: a message box or another window taking the
        // focus, the window closing, or the entry put back by a refusal already shown do not.
        QWidget* now = QApplication::focusWidget();
        if (!now || now == entry_ || now->window() != entry_->window() || cancels(now)) return;
        if (!entry_->isVisible() || entry_->isReadOnly() || !entry_->isEnabled()) return;
        auto refuse = refuseAgain_;   // refusing arms the guard anew
        refuse();
    }

    QLineEdit* entry_;
    std::function<void()> refuseAgain_;
};

// Shows the value read from the entry as the picture does ("84,50" becomes "84.50"); a blank
// entry stays blank. Whether the clerk changed the entry is still known to the window's steps
// that follow.
void showAsRead(QLineEdit* entry, double value, std::string_view picture) {
    if (entry->text().trimmed().isEmpty()) return;
    const QString shown = QString::fromStdString(format(value, picture)).trimmed();
    if (shown == entry->text()) return;
    const bool changed = entry->isModified();
    entry->setText(shown);
    entry->setModified(changed);
}

// Shows a number entry's value as read once the entry is left, for a window that reads the
// entry only on OK. It runs after the window's own steps on leaving the entry (each time the
// entry is shown or takes the focus it joins the end of the queue again), so that a window that reads the
// entry as it is left, perhaps through a picture of its own, refuses the text as typed; a text
// refused, or one the picture does not take, stays as typed.
class ShownOnLeaving : public QObject {
public:
    ShownOnLeaving(QLineEdit* entry, std::string picture) : QObject(entry), entry_(entry), picture_(std::move(picture)) {
        entry->installEventFilter(this);
        follow();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::Show) follow();
        return false;
    }

private:
    void follow() {
        disconnect(left_);
        left_ = connect(entry_, &QLineEdit::editingFinished, this, [this] {
            if (RefusalGuard::holdsRefused(entry_)) return;
            const auto typed = readTypedNumber(entry_->text().toStdString(), picture_);
            if (typed.ok()) showAsRead(entry_, typed.value, picture_);
        });
    }

    QLineEdit* entry_;
    std::string picture_;
    QMetaObject::Connection left_;
};

}  // namespace

QLineEdit* numberEntry(QWidget* parent, std::string_view picture) {
    auto* entry = new QLineEdit(parent);
    entry->setAlignment(Qt::AlignRight);
    sizeEntry(entry, static_cast<int>(format(0, picture).size()));
    // The number shows as the window takes it as soon as the entry is left, whenever the
    // window itself reads it (as it is left, or only on OK).
    new ShownOnLeaving(entry, std::string(picture));
    return entry;
}

std::optional<double> typedNumber(QLineEdit* entry, std::string_view picture, const QString& field,
                                  Prompter& prompter, const std::function<bool(double)>& fits) {
    const std::string text = entry->text().toStdString();
    auto typed = readTypedNumber(text, picture);
    if (typed.ok() && fits && !fits(typed.value)) typed.fault = TypedNumber::Fault::Range;
    if (!typed.ok()) {
        prompter.ask(numberRefusal(entry->window()->windowTitle().toStdString(), field.toStdString(), text,
                                   typed.fault, std::string(picture)));
        bringIntoSight(entry);
        entry->setFocus();
        entry->selectAll();
        RefusalGuard::of(entry)->arm([entry, picture = std::string(picture), field, &prompter, fits] {
            (void)typedNumber(entry, picture, field, prompter, fits);
        });
        return std::nullopt;
    }
    if (auto* guard = entry->findChild<QObject*>(kGuardName, Qt::FindDirectChildrenOnly))
        static_cast<RefusalGuard*>(guard)->disarm();
    showAsRead(entry, typed.value, picture);
    return typed.value;
}

}  // namespace tova::ui
