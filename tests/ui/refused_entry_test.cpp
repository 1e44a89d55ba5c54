// A number entry that refused its text refuses it every time the focus tries to leave it
// (Enter, Tab, a click on another field), until the text is mended or the window cancelled:
// in an update form, whose check runs as an entry is left, and in a window of its own that
// reads its entry as it is left, as the selling and payment windows do.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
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

// A window of its own: an amount read as it is left (the value it took kept), a remark after
// it, and Accept and Cancel.
class AmountWindow : public Dialog {
public:
    explicit AmountWindow(Prompter& prompter) : prompter_(prompter) {
        setWindowTitle("Amount");
        auto* fields = new QFormLayout;
        amount = numberEntry(this, "n-_12.2");
        amount->setObjectName("amount");
        amount->setText("8000.50");
        remark = new QLineEdit(this);
        remark->setObjectName("remark");
        fields->addRow("Amount", amount);
        fields->addRow("Remark", remark);
        auto* accept = new QPushButton("&Accept", this);
        accept->setDefault(true);
        cancel = new QPushButton("&Cancel", this);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(fields);
        layout->addWidget(accept);
        layout->addWidget(cancel);
        connect(amount, &QLineEdit::editingFinished, this, [this] {
            if (auto v = typedNumber(amount, "n-_12.2", "Amount", prompter_)) taken = *v;
        });
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    }
    QLineEdit* amount;
    QLineEdit* remark;
    QPushButton* cancel;
    double taken = 8000.50;

private:
    Prompter& prompter_;
};

// The ways a clerk leaves an entry.
enum class Leave { Enter, Tab, ClickRemark };

void leave(QLineEdit* from, QLineEdit* other, Leave how) {
    switch (how) {
    case Leave::Enter: QTest::keyClick(from, Qt::Key_Return); break;
    case Leave::Tab: QTest::keyClick(from, Qt::Key_Tab); break;
    case Leave::ClickRemark: QTest::mouseClick(other, Qt::LeftButton); break;
    }
}

const char* nameOf(Leave how) {
    return how == Leave::Enter ? "Enter" : how == Leave::Tab ? "Tab" : "a click on the next field";
}

class RefusedEntryTest : public ::testing::Test {
protected:
    void SetUp() override { testing::app(); }
};

TEST_F(RefusedEntryTest, AWindowOfItsOwnRefusesTheTextAtEveryLeaveUntilMended) {
    for (Leave how : {Leave::Enter, Leave::Tab, Leave::ClickRemark}) {
        SCOPED_TRACE(nameOf(how));
        ScriptedPrompter shown;
        AmountWindow window(shown);
        window.show();
        ASSERT_TRUE(test::activate(&window));
        window.amount->setFocus();
        testing::retype(window.amount, "12,34,5");
        for (int attempt = 1; attempt <= 3; ++attempt) {
            leave(window.amount, window.remark, how);
            EXPECT_EQ(QApplication::focusWidget(), window.amount) << "attempt " << attempt;
            EXPECT_EQ(shown.texts().size(), static_cast<std::size_t>(attempt)) << "attempt " << attempt;
        }
        EXPECT_EQ(shown.texts().back(), "Amount: Amount: \"12,34,5\" is not a valid amount.");
        EXPECT_EQ(window.amount->text(), "12,34,5");
        EXPECT_DOUBLE_EQ(window.taken, 8000.50);
        // Mended, it is taken and the focus moves on.
        testing::retype(window.amount, "84,50");
        leave(window.amount, window.remark, how);
        EXPECT_EQ(QApplication::focusWidget(), window.remark);
        EXPECT_DOUBLE_EQ(window.taken, 84.50);
        EXPECT_EQ(shown.texts().size(), 3u);
    }
}

TEST_F(RefusedEntryTest, CancelLeavesARefusedTextWithoutAnotherWord) {
    ScriptedPrompter shown;
    AmountWindow window(shown);
    window.show();
    ASSERT_TRUE(test::activate(&window));
    window.amount->setFocus();
    testing::retype(window.amount, "abc");
    QTest::keyClick(window.amount, Qt::Key_Return);
    ASSERT_EQ(shown.texts().size(), 1u);
    QTest::mouseClick(window.cancel, Qt::LeftButton);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Rejected);
    EXPECT_EQ(shown.texts().size(), 1u);
}

// In an update form on a second tab: the second Enter is refused as the first was, and the
// row is not saved with the refused text.
TEST_F(RefusedEntryTest, AnUpdateFormRefusesTheSecondEnterAsTheFirst) {
    testing::TempStore fresh;
    store::File<rec::CONFIG> config(fresh.db());
    ScriptedPrompter shown;
    UpdateForm form(config, Request::Insert, shown, "Configuration");
    form.addTab("General");
    form.addEntry("Name", "NAME");
    form.addTab("Rates");
    auto* rate = form.addEntry("Rate", "VATRATE")->entry();
    auto* security = form.addEntry("Switch", "SECURITY")->entry();
    ASSERT_TRUE(form.start());
    form.show();
    ASSERT_TRUE(test::activate(&form));
    form.focusControl(rate);
    testing::retype(rate, "-");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        QTest::keyClick(rate, Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), rate) << "attempt " << attempt;
    }
    EXPECT_EQ(shown.texts(), std::vector<std::string>(2, "Record Will Be Added: Rate: \"-\" is not a valid amount."));
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(config.count(), 0);
    testing::retype(rate, "15");
    QTest::keyClick(rate, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), security);
}

}  // namespace
}  // namespace tova::ui
