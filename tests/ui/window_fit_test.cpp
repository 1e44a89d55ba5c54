// The window rules the program applies to every dialog, also one built without the kit's
// classes: focus on the first field, Enter from field to field and then the default button,
// no underline on a blank hot key, wide enough for its caption.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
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

}  // namespace
}  // namespace tova::ui
