#include "ui/number_entry.h"

#include <QApplication>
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

}  // namespace

QLineEdit* numberEntry(QWidget* parent, std::string_view picture) {
    auto* entry = new QLineEdit(parent);
    entry->setAlignment(Qt::AlignRight);
    sizeEntry(entry, static_cast<int>(format(0, picture).size()));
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
    // The value as the picture shows it; a blank entry stays blank. Whether the clerk
    // changed the entry is still known to the window's steps that follow.
    if (!entry->text().trimmed().isEmpty()) {
        const QString shown = QString::fromStdString(format(typed.value, picture)).trimmed();
        if (shown != entry->text()) {
            const bool changed = entry->isModified();
            entry->setText(shown);
            entry->setModified(changed);
        }
    }
    return typed.value;
}

}  // namespace tova::ui
