// The window rules the program applies to every dialog, also one built without the kit's
// classes: focus on the first field, Enter from field to field and then the default button,
// no underline on a blank hot key, wide enough for its caption.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

#include "ui/ui_test_support.h"
#include "ui/window_fit.h"

namespace tova::ui {
namespace {

TEST(WindowFit, HotKeyCaptions) {
    struct Case {
        const char* caption;
        const char* shown;
        QChar key;
    };
    const Case cases[] = {
        {"& Branch Sales", " Branch Sales", QChar()},
        {"& Contact numbers", " Contact numbers", QChar()},
        {"Clos&e", "Clos&e", u'e'},
        {"Fish && &Chips", "Fish && &Chips", u'c'},
        {"P&rint Setup...", "P&rint Setup...", u'r'},
        {"Trailing&", "Trailing&", QChar()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(hotKeyCaption(QString::fromUtf8(c.caption)), QString::fromUtf8(c.shown));
        EXPECT_EQ(hotKey(QString::fromUtf8(c.caption)), c.key);
    }
}

TEST(WindowFit, PlainDialogSettledWhenShown) {
    auto& application = testing::app();
    static bool installed = false;
    if (!installed) settleEveryWindow(application), installed = true;

    QDialog dialog;
    dialog.setWindowTitle("Update the Insurance Company File Record");
    auto* ok = new QPushButton("&OK", &dialog);   // made first: first in the focus order
    ok->setDefault(true);
    auto* name = new QLineEdit(&dialog);
    auto* code = new QLineEdit(&dialog);
    auto* active = new QCheckBox("& Active", &dialog);
    auto* fields = new QFormLayout;
    fields->addRow("Name", name);
    fields->addRow("Code", code);
    fields->addRow(active);
    auto* all = new QVBoxLayout(&dialog);
    all->addLayout(fields);
    all->addWidget(ok);
    int accepted = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
    QDialog::setTabOrder(active, ok);
    QDialog::setTabOrder(code, active);
    QDialog::setTabOrder(name, code);

    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
    EXPECT_EQ(QApplication::focusWidget(), name);
    EXPECT_EQ(active->text(), " Active");
    QFont bold = dialog.font();
    bold.setBold(true);
    EXPECT_GE(dialog.width(), QFontMetrics(bold).horizontalAdvance(dialog.windowTitle()) + 100);

    QTest::keyClicks(name, "Sanlam");
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), code);
    EXPECT_EQ(accepted, 0);
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), active);
    QTest::keyClick(active, Qt::Key_Return);   // the last field: the default button
    EXPECT_EQ(accepted, 1);
    ok->setFocus();
    QTest::keyClick(ok, Qt::Key_Return);       // a focused button
    EXPECT_EQ(accepted, 2);
}

// Enter on every kind of field, across two tabs: each Enter completes the field and moves on
// (past the other options of a group, onto the next tab's first field); a refused entry
// keeps the focus and presses nothing; Enter on the very last field presses the default
// button.
TEST(WindowFit, EnterMovesThroughEveryKindOfFieldAndTab) {
    testing::app();
    Dialog dialog;
    dialog.setWindowTitle("Fields");
    auto* tabs = new QTabWidget(&dialog);
    auto* first = new QWidget;
    auto* firstForm = new QFormLayout(first);
    auto* name = new QLineEdit(first);
    name->setObjectName("name");
    auto* code = new QLineEdit(first);
    code->setObjectName("code");
    auto* passport = new QCheckBox("Passport", first);
    passport->setObjectName("passport");
    auto* male = new QRadioButton("Male", first);
    male->setObjectName("male");
    auto* female = new QRadioButton("Female", first);
    female->setObjectName("female");
    female->setChecked(true);
    auto* kind = new QComboBox(first);
    kind->setObjectName("kind");
    kind->addItems({"Weekly", "Monthly"});
    for (QWidget* w : std::initializer_list<QWidget*>{name, code, passport, male, female, kind}) firstForm->addRow(w);
    auto* second = new QWidget;
    auto* secondForm = new QFormLayout(second);
    auto* day = new QSpinBox(second);
    day->setObjectName("day");
    auto* remarks = new QPlainTextEdit(second);
    remarks->setObjectName("remarks");
    auto* list = new QListWidget(second);
    list->setObjectName("list");
    list->addItems({"one", "two"});
    for (QWidget* w : std::initializer_list<QWidget*>{day, remarks, list}) secondForm->addRow(w);
    tabs->addTab(first, "First");
    tabs->addTab(second, "Second");
    auto* ok = new QPushButton("&OK", &dialog);
    ok->setDefault(true);
    auto* all = new QVBoxLayout(&dialog);
    all->addWidget(tabs);
    all->addWidget(ok);
    int accepted = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
    // The code's check, as a form's field check: "X" is refused and keeps the focus.
    int refusals = 0;
    QObject::connect(code, &QLineEdit::editingFinished, [&] {
        if (code->text() != "X") return;
        ++refusals;
        code->setFocus();
    });

    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
    ASSERT_EQ(QApplication::focusWidget(), name);
    QTest::keyClick(name, Qt::Key_Return);
    QTest::keyClicks(code, "X");
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(refusals, 1);
    EXPECT_EQ(QApplication::focusWidget(), code);
    QTest::keyClick(code, Qt::Key_Backspace);

    std::vector<std::string> visited{"name", "code"};
    std::vector<int> tabOf{0, 0};
    for (int presses = 0; presses < 12 && accepted == 0; ++presses) {
        QWidget* at = QApplication::focusWidget();
        ASSERT_NE(at, nullptr);
        QTest::keyClick(at, Qt::Key_Return);
        if (accepted) break;
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        tabOf.push_back(tabs->currentIndex());
    }
    EXPECT_EQ(visited, (std::vector<std::string>{"name", "code", "passport", "female", "kind", "day", "remarks", "list"}));
    EXPECT_EQ(tabOf, (std::vector<int>{0, 0, 0, 0, 0, 1, 1, 1}));
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(remarks->toPlainText().isEmpty());
}

// Enter passes the entries that take no typing (values the window fills in, or chooses with
// a "..." button); in a window that only shows a record, Enter in one walks through them.
TEST(WindowFit, EnterPassesReadOnlyEntriesUnlessEveryEntryIsShownOnly) {
    testing::app();
    for (const bool viewOnly : {false, true}) {
        SCOPED_TRACE(viewOnly ? "a shown record" : "a record being changed");
        Dialog dialog;
        dialog.setWindowTitle("Walk");
        auto* form = new QFormLayout;
        std::vector<QLineEdit*> entries;
        for (const char* name : {"surname", "initials", "firstname", "gross"}) {
            auto* e = new QLineEdit(&dialog);
            e->setObjectName(name);
            form->addRow(name, e);
            entries.push_back(e);
        }
        entries[1]->setReadOnly(true);
        entries[3]->setReadOnly(true);
        if (viewOnly)
            for (auto* e : entries) e->setReadOnly(true);
        auto* ok = new QPushButton("&OK", &dialog);
        ok->setDefault(true);
        int accepted = 0;
        QObject::connect(ok, &QPushButton::clicked, [&] { ++accepted; });
        auto* all = new QVBoxLayout(&dialog);
        all->addLayout(form);
        all->addWidget(ok);
        dialog.show();
        dialog.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog, 2000));
        entries[0]->setFocus();
        std::vector<std::string> visited{"surname"};
        for (int presses = 0; presses < 6 && accepted == 0; ++presses) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            if (!accepted) visited.push_back(QApplication::focusWidget()->objectName().toStdString());
        }
        EXPECT_EQ(accepted, 1);
        const std::vector<std::string> walked = viewOnly ? std::vector<std::string>{"surname", "initials", "firstname", "gross"}
                                                         : std::vector<std::string>{"surname", "firstname"};
        EXPECT_EQ(visited, walked);
    }
}

// A form taller than the room: its fields scroll, its buttons stay outside the scrolled part
// and inside the window, and a field reached from the keyboard is scrolled into sight.
TEST(WindowFit, TallFormScrollsItsFieldsAndKeepsItsButtons) {
    testing::app();
    QDialog dialog;
    dialog.setWindowTitle("Update the Client File");
    auto* fields = new QFormLayout;
    std::vector<QLineEdit*> entries;
    for (int i = 0; i < 60; ++i) {
        entries.push_back(new QLineEdit(&dialog));
        entries.back()->setMaxLength(20);
        fields->addRow(QString("Field %1").arg(i), entries.back());
    }
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton("&Accept", &dialog);
    auto* cancel = new QPushButton("&Cancel", &dialog);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* all = new QVBoxLayout(&dialog);
    all->addLayout(fields);
    all->addLayout(buttons);
    ASSERT_GT(dialog.minimumSizeHint().height(), kWindowRoom.height());

    settleWindow(&dialog);
    dialog.show();
    const QSize min = dialog.minimumSizeHint();
    EXPECT_LE(min.height(), kWindowRoom.height());
    EXPECT_LE(min.width(), kWindowRoom.width());
    EXPECT_LE(dialog.height(), kWindowRoom.height());
    for (QPushButton* b : {ok, cancel}) {
        EXPECT_TRUE(dialog.rect().contains(QRect(b->mapTo(&dialog, QPoint(0, 0)), b->size())));
        for (QWidget* p = b->parentWidget(); p != &dialog; p = p->parentWidget())
            EXPECT_EQ(qobject_cast<QAbstractScrollArea*>(p), nullptr);
    }
    // No field was lost on the way, and the focus order still runs from the first to the last.
    EXPECT_EQ(entries.front()->nextInFocusChain(), entries[1]);
    entries.back()->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(entries.back()->visibleRegion().isEmpty());
    EXPECT_TRUE(entries.front()->visibleRegion().isEmpty());
}

// An entry made without the kit's bindings is as wide as its characters, not as its row.
TEST(WindowFit, PlainEntriesAreSizedFromTheirCharacters) {
    testing::app();
    QDialog dialog;
    auto* amount = new QLineEdit(&dialog);
    amount->setMaxLength(13);
    auto* free = new QLineEdit(&dialog);
    auto* fields = new QFormLayout(&dialog);
    fields->addRow("Incl Purchase Price", amount);
    fields->addRow("Remarks", free);
    dialog.resize(800, 200);
    settleWindow(&dialog);
    dialog.show();
    QLineEdit sized;
    sizeEntry(&sized, 13);
    EXPECT_EQ(amount->width(), sized.width());
    EXPECT_LT(amount->width(), 300);
    EXPECT_GT(free->width(), 300);   // an entry of no set length keeps its row
}

}  // namespace
}  // namespace tova::ui
