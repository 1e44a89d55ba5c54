#include "ui/message_box.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QPushButton>
#include <QSpacerItem>
#include <algorithm>

#include "ui/window_fit.h"

namespace tova::ui {
namespace {

QMessageBox::Icon qtIcon(Icon icon) {
    switch (icon) {
    case Icon::Stop: return QMessageBox::Critical;
    case Icon::Question: return QMessageBox::Question;
    case Icon::Exclamation: return QMessageBox::Warning;
    case Icon::Information: return QMessageBox::Information;
    case Icon::None: break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

void fitMessageBox(QMessageBox& box) {
    // The box sizes itself to its text and buttons; a row of the caption's width keeps the
    // caption whole in the title bar as well.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
        grid->addItem(new QSpacerItem(captionWidth(&box), 0, QSizePolicy::Fixed, QSizePolicy::Minimum), grid->rowCount(),
                      0, 1, grid->columnCount());
    for (auto* b : box.buttons()) b->setText(hotKeyCaption(b->text()));
}

QString messageText(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    s.replace(u'|', u'\n');
    return s;
}

std::vector<std::string> splitButtons(std::string_view captions) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (true) {
        auto bar = captions.find('|', pos);
        out.emplace_back(captions.substr(pos, bar == std::string_view::npos ? std::string_view::npos : bar - pos));
        if (bar == std::string_view::npos) break;
        pos = bar + 1;
    }
    return out;
}

MessageLayout layoutMessage(const Message& message) {
    MessageLayout l;
    l.title = QString::fromStdString(message.title);
    l.text = messageText(message.text);
    l.icon = qtIcon(message.icon);
    for (const auto& b : message.buttons) l.buttons << QString::fromStdString(b);
    if (l.buttons.isEmpty()) l.buttons << QStringLiteral("&OK");
    int n = static_cast<int>(l.buttons.size());
    l.defaultButton = std::clamp(message.defaultButton, 1, n) - 1;
    // Esc never takes the action: it answers "No" or "Cancel" where the box has one, and
    // otherwise the last button, which is the one that leaves things as they are.
    l.escapeButton = n - 1;
    for (int i = 0; i < n; ++i) {
        QString c = plainCaption(l.buttons[i]);
        if (c.compare(u"Cancel", Qt::CaseInsensitive) == 0 || c.compare(u"No", Qt::CaseInsensitive) == 0) {
            l.escapeButton = i;
            break;
        }
    }
    return l;
}

int showMessage(const Message& message, QWidget* parent) {
    MessageLayout l = layoutMessage(message);
    if (!parent) parent = QApplication::activeWindow();
    QMessageBox box(parent);
    box.setWindowTitle(l.title);
    box.setTextFormat(Qt::PlainText);  // texts may hold '<' and '>' ("for file <file>")
    box.setText(l.text);
    box.setIcon(l.icon);
    std::vector<QPushButton*> buttons;
    for (const auto& caption : l.buttons)
        // One role for all keeps the buttons in the system's order on every platform.
        buttons.push_back(box.addButton(caption, QMessageBox::ActionRole));
    box.setDefaultButton(buttons[static_cast<std::size_t>(l.defaultButton)]);
    box.setEscapeButton(buttons[static_cast<std::size_t>(l.escapeButton)]);
    box.setProperty("tovaSettled", true);
    fitMessageBox(box);
    box.exec();
    auto* clicked = box.clickedButton();
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (buttons[i] == clicked) return static_cast<int>(i) + 1;
    return l.escapeButton + 1;
}

int message(QWidget* parent, const std::string& title, const std::string& text, Icon icon,
            std::string_view buttons, int defaultButton) {
    return showMessage({title, text, icon, splitButtons(buttons), defaultButton}, parent);
}

}  // namespace tova::ui
