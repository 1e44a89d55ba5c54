// What an entry shows: a number entry of a window that reads it only on OK shows the amount as
// the window will take it once the focus leaves it; a number the window works out itself
// shows as a loaded value does. And where Enter goes: down the form's rows as they stand,
// past a date's "..." button, whatever order the window made its entries in.

#include <gtest/gtest.h>

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "support/modal_window.h"
#include "ui/field_binding.h"
#include "ui/number_entry.h"
#include "ui/window_fit.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

class EntryDetailsTest : public ::testing::Test {
protected:
    void SetUp() override { testing::app(); }
};

// A window that reads its amount only when OK is pressed, as the cash sale does.
class PriceWindow : public Dialog {
public:
    PriceWindow() {
        auto* fields = new QFormLayout;
        price = numberEntry(this, "n-_12.2");
        price->setText("0.00");
        invoice = new QLineEdit(this);
        fields->addRow("Incl Purchase Price", price);
        fields->addRow("Invoice No", invoice);
        auto* ok = new QPushButton("&OK", this);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(fields);
        layout->addWidget(ok);
    }
    QLineEdit* price;
    QLineEdit* invoice;
};

TEST_F(EntryDetailsTest, AnAmountShowsAsTakenOnceTheEntryIsLeft) {
    struct Case {
        const char* typed;
        const char* shown;   // once left
    };
    const Case cases[] = {
        {"1150,00", "1150.00"},
        {"1150", "1150.00"},
        {"84,5", "84.50"},
        {"-12,5", "-12.50"},
        {"", ""},                 // blank stays blank
        {"1,150.00", "1,150.00"},  // not an amount: left as typed for the window to refuse
        {"12a", "12a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        PriceWindow window;
        window.show();
        ASSERT_TRUE(test::activate(&window));
        window.price->setFocus();
        window.price->selectAll();
        QTest::keyClick(window.price, Qt::Key_Delete);
        QTest::keyClicks(window.price, c.typed);
        QTest::keyClick(window.price, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), window.invoice);
        EXPECT_EQ(window.price->text().toStdString(), c.shown);
        EXPECT_TRUE(window.price->isModified()) << "still known as changed by the clerk";
    }
}

// A number the window sets itself (a total worked out from other entries) shows with the
// field's decimals, or with its leading zeros, as the loaded value does; a text entry takes
// the text as it is.
TEST_F(EntryDetailsTest, ANumberSetByTheWindowShowsAsALoadedOne) {
    QWidget parent;
    EntryBinding gross(rec::CLIENT::def(), "GROSS", &parent);
    EntryBinding code(rec::CLIENT::def(), "H_CODE", &parent, 0, 4);
    code.showLeadingZeros();
    EntryBinding surname(rec::CLIENT::def(), "SURNAME", &parent);
    struct Case {
        EntryBinding* entry;
        const char* set;
        const char* shown;
    };
    const Case cases[] = {
        {&gross, "0", "0.00"},      {&gross, "4500", "4500.00"}, {&gross, "4500.5", "4500.50"},
        {&gross, "-20", "-20.00"},  {&gross, "", ""},            {&code, "2", "0002"},
        {&surname, "0", "0"},       {&surname, "van Wyk", "van Wyk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.entry->fieldDef().name) + " " + c.set);
        c.entry->setValue(c.set);
        EXPECT_EQ(c.entry->entry()->text().toStdString(), c.shown);
    }
    rec::CLIENT client{};
    client.GROSS = 0;
    gross.load(&client);
    EXPECT_EQ(gross.entry()->text(), "0.00") << "as loaded";
}

// A form whose date row (an entry with its "..." button) was made after the rows below it,
// as the cash sale's is.
class SaleWindow : public Dialog {
public:
    SaleWindow() {
        auto* fields = new QFormLayout;
        price = numberEntry(this, "n-_12.2");
        invoice = new QLineEdit(this);
        discount = numberEntry(this, "n-_12.2");
        auto* dateRow = new QWidget(this);
        auto* h = new QHBoxLayout(dateRow);
        h->setContentsMargins(0, 0, 0, 0);
        date = new QLineEdit("14/03/2025", dateRow);
        calendar = new QToolButton(dateRow);
        calendar->setText("...");
        h->addWidget(date);
        h->addWidget(calendar);
        fields->addRow("Incl Purchase Price", price);
        fields->addRow("Invoice No", invoice);
        fields->addRow("Date", dateRow);
        fields->addRow("Discount", discount);
        auto* ok = new QPushButton("&OK", this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, [this] { ++okPressed; });
        connect(calendar, &QToolButton::clicked, this, [this] { ++calendarOpened; });
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(fields);
        layout->addWidget(ok);
    }
    QLineEdit *price, *invoice, *date, *discount;
    QToolButton* calendar;
    int okPressed = 0, calendarOpened = 0;
};

TEST_F(EntryDetailsTest, EnterWalksTheRowsAsTheyStandPastADatesButton) {
    SaleWindow window;
    window.show();
    ASSERT_TRUE(test::activate(&window));
    window.price->setFocus();
    const std::vector<QWidget*> walk{window.invoice, window.date, window.discount};
    for (QWidget* next : walk) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }
    EXPECT_EQ(window.okPressed, 0) << "no Enter before the last field presses OK";
    // Typing on after Enter on the date goes into the next field, not into the date.
    window.date->setFocus();
    QTest::keyClick(window.date, Qt::Key_Return);
    QTest::keyClicks(QApplication::focusWidget(), "25");
    EXPECT_EQ(window.date->text(), "14/03/2025");
    EXPECT_EQ(window.calendarOpened, 0);
    // Tab still reaches the "..." button, and Enter on the last field presses OK.
    window.date->setFocus();
    QTest::keyClick(window.date, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), window.calendar);
    window.discount->setFocus();
    QTest::keyClick(window.discount, Qt::Key_Return);
    EXPECT_EQ(window.okPressed, 1);
}

}  // namespace
}  // namespace tova::ui
