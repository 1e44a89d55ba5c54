// The demo's purchase against the purchases windows: invoice DFW-0001 and its stock hold the
// figures the rules give (a VAT-inclusive total and line costs, the VAT share of each, the
// departments the stock names in the department file), and the same invoice captured again
// through Sales and Purchases > Purchases, with the same input, posts the same rows.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <set>
#include <string>
#include <vector>

#include "dictionary/money.h"
#include "installed_program.h"
#include "stock/ui/stock_windows.h"
#include "support/all_rows.h"
#include "support/modal_window.h"
#include "ui/field_binding.h"
#include "ui/ranged_list.h"
#include "ui/update_form.h"

namespace tova::app {
namespace {

using test::allRows;
using tova::ui::RangedList;
using tova::ui::UpdateForm;

std::string money(double amount) { return std::to_string(cents(amount)); }

// Everything the invoice `invoiceNo` posted, as texts of the fields the same input must give
// again: the header, its supplier transaction, its lines in order, each line's unit and the
// unit's movement. Left out: the invoice number itself (which the movement carries as its
// branch), the dates, the unit numbers and the stock codes made of them.
std::vector<std::string> purchase(store::Database& db, const std::string& invoiceNo) {
    std::vector<std::string> rows;
    for (const auto& h : allRows<rec::INVH_S>(db))
        if (h.INVNO.str() == invoiceNo)
            rows.push_back("header " + std::to_string(h.CODE) + "|" + h.NAME.str() + "|" + money(h.INV_TOT) + "|" +
                           money(h.INV_VAT));
    for (const auto& t : allRows<rec::TRANSACT>(db))
        if (t.TYPE == "Purchase" && t.REMARKS.str() == "Inv No " + invoiceNo)
            rows.push_back("posting " + t.CLIENT_ID.str() + "|" + money(t.DEBIT) + "|" + money(t.VAT_AMOUNT) + "|" +
                           std::to_string(t.VAT) + "|" + t.EXPENSE.str());
    const auto units = allRows<rec::STOCK>(db);
    const auto movements = allRows<rec::STKHIS>(db);
    for (const auto& l : allRows<rec::INVD_S>(db)) {
        if (l.INVNO.str() != invoiceNo) continue;
        rows.push_back("line " + l.CODE.str() + "|" + l.DESCRIP.str() + "|" + std::to_string(l.QTY) + "|" +
                       money(l.COST) + "|" + money(l.VAT));
        for (const auto& u : units)
            if (u.STOCKCODE.str() == l.STOCKCODE.str())
                rows.push_back("unit " + u.CODE.str() + "|" + u.DESCRIP.str() + "|" + u.DEPART.str() + "|" +
                               u.BRANCH.str() + "|" + u.SHNAME.str() + "|" + money(u.COST) + "|" + money(u.SELL));
        for (const auto& m : movements)
            if (m.STOCKCODE.str() == l.STOCKCODE.str())
                rows.push_back("movement " + m.SHNAME.str() + "|" + m.REMARKS.str());
    }
    return rows;
}

QLineEdit* entry(UpdateForm* form, const char* field) {
    return static_cast<tova::ui::EntryBinding*>(form->binding(field))->entry();
}

// Types over what the entry holds and leaves it, as the clerk does with Tab.
void typeAndLeave(QLineEdit* e, const QString& text) {
    e->selectAll();
    QTest::keyClicks(e, text);
    emit e->editingFinished();
}

class DemoStock : public InstalledProgram {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openProgram("demo-stock", dayNumber(2026, 12, 8)));
        const auto config = allRows<rec::CONFIG>(db());
        ASSERT_EQ(config.size(), 1u);
        session.VAT_RATE = config[0].VATRATE;   // as the start-up takes it
        session.fixedToday = dayNumber(2026, 12, 8);
    }

    // Purchases: the demo's supplier highlighted, a new invoice `invoiceNo` of `total` and
    // `lines` lines of the item `code` at `cost`, received at `branch`; the texts typed as a
    // clerk types them.
    void capture(const QString& invoiceNo, const QString& total, int lines, const QString& code, const QString& cost,
                 const QString& branch) {
        tova::ui::WindowContext wc{db(), session, prompter};
        wc.settings = &settings();
        test::whenModal([&](QWidget* w) {
            QTimer::singleShot(10000, w, [w] { w->close(); });   // never hang the suite
            auto* suppliers = w->findChild<RangedList*>("Suppliers");
            auto* headers = w->findChild<RangedList*>("Invoice Header");
            auto* details = w->findChild<RangedList*>("Invoice Detail");
            ASSERT_TRUE(suppliers && headers && details);
            ASSERT_NE(suppliers->current(), nullptr);
            test::whenModal(
                [&](QWidget* f) {
                    auto* form = qobject_cast<UpdateForm*>(f);
                    ASSERT_TRUE(form);
                    typeAndLeave(entry(form, "INVNO"), invoiceNo);
                    typeAndLeave(entry(form, "INV_TOT"), total);
                    form->okButton()->click();
                },
                w);
            headers->insertRow();
            for (int i = 0; i < lines; ++i) {
                test::whenModal(
                    [&](QWidget* f) {
                        auto* form = qobject_cast<UpdateForm*>(f);
                        ASSERT_TRUE(form);
                        EXPECT_EQ(entry(form, "INVNO")->text().trimmed(), invoiceNo);
                        typeAndLeave(entry(form, "CODE"), code);
                        typeAndLeave(entry(form, "COST"), cost);
                        typeAndLeave(form->findChild<QLineEdit*>("LOC:BRANCH"), branch);
                        form->okButton()->click();
                    },
                    w);
                details->insertRow();
            }
            w->close();
        });
        stock::ui::Browse_Supplier(wc);
    }
};

TEST_F(DemoStock, TheDemosInvoiceIsWhatThePurchasesWindowsPostForTheSameInput) {
    // The rules' figures: 10 400.00 VAT-inclusive holds 10 400 x 15 / 115 = 1 356.52 of VAT,
    // each line's 5 200.00 holds 678.26; the units name a department of the department file.
    const auto demo = purchase(db(), "DFW-0001");
    const std::vector<std::string> ruled = {
        "header 1|Demo Furniture Wholesalers|1040000|135652",
        "line LNG|Three piece lounge suite|1|520000|67826",
        "line LNG|Three piece lounge suite|1|520000|67826",
    };
    std::vector<std::string> headerAndLines;
    for (const auto& row : demo)
        if (row.rfind("header ", 0) == 0 || row.rfind("line ", 0) == 0) headerAndLines.push_back(row);
    EXPECT_EQ(headerAndLines, ruled);
    std::set<std::string> departments;
    for (const auto& d : allRows<rec::DEPAT>(db())) departments.insert(d.NAME.str());
    for (const auto& u : allRows<rec::STOCK>(db())) EXPECT_TRUE(departments.count(u.DEPART.str())) << u.DEPART.str();
    for (const auto& m : allRows<rec::STKMAS>(db())) EXPECT_TRUE(departments.count(m.DEPART.str())) << m.DEPART.str();

    // The line form takes the item's description, department and selling price from the
    // catalogue (without the item it would open the stock master list to choose one).
    std::vector<std::string> catalogue;
    for (const auto& m : allRows<rec::STKMAS>(db()))
        catalogue.push_back(m.CODE.str() + "|" + m.DESCRIP.str() + "|" + m.DEPART.str() + "|" + money(m.SELL));
    ASSERT_EQ(catalogue, std::vector<std::string>{"LNG|Three piece lounge suite|Furniture|799900"});

    // The same invoice again through the windows, under the next number.
    ASSERT_NO_FATAL_FAILURE(capture("DFW-0002", "10400.00", 2, "LNG", "5200.00", "001"));
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{});
    EXPECT_EQ(purchase(db(), "DFW-0002"), demo);
}

}  // namespace
}  // namespace tova::app
