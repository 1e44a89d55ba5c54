// A refused entry holds its page: a click on another tab, Ctrl+Tab or a tab's hot key while
// the entry holds the text it refused refuses it again and leaves its page in front, with the
// tab bar naming that page. In an update form and in a tabbed window of its own.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/file.h"
#include "support/modal_window.h"
#include "ui/number_entry.h"
#include "ui/update_form.h"
#include "ui/window_fit.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

// A tabbed window of its own: a remark on "&General", an amount read as it is left (the last
// one taken kept) and a reference on "&Amounts", and Cancel.
class TabbedAmountWindow : public Dialog {
public:
    explicit TabbedAmountWindow(Prompter& prompter) : prompter_(prompter) {
        setWindowTitle("Tabbed Amount");
        tabs = new QTabWidget(this);
        auto* general = new QWidget(tabs);
        auto* generalFields = new QFormLayout(general);
        remark = new QLineEdit(general);
        generalFields->addRow("Remark", remark);
        auto* amounts = new QWidget(tabs);
        auto* amountFields = new QFormLayout(amounts);
        amount = numberEntry(amounts, "n-_12.2");
        amount->setText("8000.50");
        amountFields->addRow("Amount", amount);
        amountFields->addRow("Reference", new QLineEdit(amounts));
        tabs->addTab(general, "&General");
        tabs->addTab(amounts, "&Amounts");
        auto* cancel = new QPushButton("&Cancel", this);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(tabs);
        layout->addWidget(cancel);
        connect(amount, &QLineEdit::editingFinished, this, [this] {
            if (auto v = typedNumber(amount, "n-_12.2", "Amount", prompter_)) taken = *v;
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QTabWidget* tabs;
    QLineEdit* remark;
    QLineEdit* amount;
    double taken = 8000.50;

private:
    Prompter& prompter_;
};

// The ways a clerk asks for another tab.
enum class TabMove { Click, CtrlTab, HotKey };

const char* tabMoveName(TabMove how) {
    return how == TabMove::Click ? "a click on the tab" : how == TabMove::CtrlTab ? "Ctrl+Tab" : "the tab's hot key";
}

void askForTab(QTabWidget* tabs, QWidget* focus, int tab, TabMove how) {
    switch (how) {
    case TabMove::Click:
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, {}, tabs->tabBar()->tabRect(tab).center());
        break;
    case TabMove::CtrlTab: QTest::keyClick(focus, Qt::Key_Tab, Qt::ControlModifier); break;
    case TabMove::HotKey: {
        const QChar key = hotKey(tabs->tabText(tab)).toUpper();
        QTest::keyClick(focus, static_cast<Qt::Key>(key.unicode()), Qt::AltModifier);
        break;
    }
    }
}

// The page the entry stands on is shown and the tab bar names it; the entry has the focus.
void expectHeld(QTabWidget* tabs, QLineEdit* entry, int page, const std::string& attempt) {
    EXPECT_EQ(tabs->currentIndex(), page) << attempt;
    EXPECT_EQ(tabs->tabBar()->currentIndex(), page) << attempt;
    EXPECT_TRUE(tabs->widget(page)->isVisible()) << attempt;
    for (int i = 0; i < tabs->count(); ++i)
        if (i != page) EXPECT_FALSE(tabs->widget(i)->isVisible()) << attempt << ": page " << i << " shown too";
    EXPECT_TRUE(entry->isVisible()) << attempt;
    EXPECT_EQ(QApplication::focusWidget(), entry) << attempt;
}

class RefusedTabTest : public ::testing::Test {
protected:
    void SetUp() override { testing::app(); }
};

TEST_F(RefusedTabTest, AWindowOfItsOwnKeepsTheRefusedEntrysPageInFront) {
    for (TabMove how : {TabMove::Click, TabMove::CtrlTab, TabMove::HotKey}) {
        SCOPED_TRACE(tabMoveName(how));
        ScriptedPrompter shown;
        TabbedAmountWindow window(shown);
        window.show();
        ASSERT_TRUE(test::activate(&window));
        window.tabs->setCurrentIndex(1);
        window.amount->setFocus();
        testing::retype(window.amount, "12,34,5");
        QTest::keyClick(window.amount, Qt::Key_Return);
        ASSERT_EQ(shown.texts().size(), 1u);
        ASSERT_EQ(QApplication::focusWidget(), window.amount);
        for (int attempt = 1; attempt <= 2; ++attempt) {
            askForTab(window.tabs, window.amount, 0, how);
            expectHeld(window.tabs, window.amount, 1, "attempt " + std::to_string(attempt));
            EXPECT_EQ(shown.texts().size(), static_cast<std::size_t>(attempt + 1)) << "attempt " << attempt;
        }
        EXPECT_EQ(shown.texts().back(), "Tabbed Amount: Amount: \"12,34,5\" is not a valid amount.");
        EXPECT_DOUBLE_EQ(window.taken, 8000.50);
        // Mended, it is taken and the other tab comes to the front.
        testing::retype(window.amount, "84,50");
        askForTab(window.tabs, window.amount, 0, how);
        EXPECT_EQ(window.tabs->currentIndex(), 0);
        EXPECT_EQ(window.tabs->tabBar()->currentIndex(), 0);
        EXPECT_TRUE(window.remark->isVisible());
        EXPECT_DOUBLE_EQ(window.taken, 84.50);
        EXPECT_EQ(shown.texts().size(), 3u);
    }
}

TEST_F(RefusedTabTest, AnUpdateFormKeepsTheRefusedEntrysPageInFront) {
    for (TabMove how : {TabMove::Click, TabMove::CtrlTab}) {
        SCOPED_TRACE(tabMoveName(how));
        testing::TempStore fresh;
        store::File<rec::CONFIG> config(fresh.db());
        ScriptedPrompter shown;
        UpdateForm form(config, Request::Insert, shown, "Configuration");
        form.addTab("General");
        auto* name = form.addEntry("Name", "NAME")->entry();
        form.addTab("Rates");
        auto* rate = form.addEntry("Rate", "VATRATE")->entry();
        ASSERT_TRUE(form.start());
        form.show();
        ASSERT_TRUE(test::activate(&form));
        auto* tabs = form.findChild<QTabWidget*>();
        ASSERT_TRUE(tabs);
        form.focusControl(rate);
        testing::retype(rate, "-");
        QTest::keyClick(rate, Qt::Key_Return);
        ASSERT_EQ(shown.texts().size(), 1u);
        // Ctrl+Tab from the last tab comes round to the first.
        askForTab(tabs, rate, 0, how);
        expectHeld(tabs, rate, 1, "asked for the first tab");
        EXPECT_EQ(shown.texts(), std::vector<std::string>(2, "Record Will Be Added: Rate: \"-\" is not a valid amount."));
        testing::retype(rate, "15");
        askForTab(tabs, rate, 0, how);
        EXPECT_EQ(tabs->currentIndex(), 0);
        EXPECT_EQ(tabs->tabBar()->currentIndex(), 0);
        EXPECT_TRUE(name->isVisible());
        EXPECT_EQ(shown.texts().size(), 2u);
    }
}

}  // namespace
}  // namespace tova::ui
