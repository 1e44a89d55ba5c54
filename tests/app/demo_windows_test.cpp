// The demo folder at the counter, on the test program's 1366 x 740 screen (window_sizes_test.cpp
// makes it): the client form's lookups and the reference lists offer the demo's rows,
// File > Configure System refuses a VAT rate it cannot read at the field, and the money
// entries of the counter's windows refuse a refused amount at every Enter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "accounts/loan_account.h"
#include "accounts/ui/payment_form.h"
#include "app/demo_data.h"
#include "app/procedures.h"
#include "core/installation.h"
#include "core/menu.h"
#include "installed_program.h"
#include "core/rights.h"
#include "dictionary/day_number.h"
#include "dictionary/records.h"
#include "origination/ui/afford_window.h"
#include "platform/profile_file.h"
#include "platform/report_output.h"
#include "store/file.h"
#include "support/modal_window.h"
#include "ui/browse_window.h"
#include "workspace/ui/client_windows.h"

namespace tova::app {
namespace {

using tova::test::activate;

// Calls `action` with the next modal dialog other than `below`, from inside its event loop.
void whenModalOver(const QWidget* below, std::function<void(QDialog*)> action) {
    tova::test::whenModal([action](QWidget* w) { action(qobject_cast<QDialog*>(w)); }, below);
}

// The texts of a list's first column, as shown.
std::vector<std::string> firstColumn(const tova::ui::BrowseWindow& list) {
    std::vector<std::string> texts;
    const auto* model = list.list()->model();
    for (int r = 0; r < model->rowCount(); ++r) texts.push_back(model->data(model->index(r, 0)).toString().toStdString());
    return texts;
}

class DemoWindows : public InstalledProgram {
protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::primaryScreen()->size(), QSize(1366, 740));
        ASSERT_NO_FATAL_FAILURE(openProgram("demo-windows", kBusinessDay));
        session.fixedToday = kBusinessDay;
        ASSERT_NO_FATAL_FAILURE(logInAsFirstUser());
        registerProcedures(procedures, program());
    }

    const DayNumber kBusinessDay = dayNumber(2026, 12, 8);
};

// Language's "..." and Employer's "..." offer the demo's rows; the employer chosen brings
// its work address into the form.
TEST_F(DemoWindows, TheClientFormsLookupsOfferTheReferenceRows) {
    store::File<rec::CLIENT> client(db());
    client.clear();
    client.rec.SURNAME = "van Wyk";
    ASSERT_TRUE(client.set(rec::CLIENT::Key::BY_NAME) && client.next());
    ASSERT_EQ(client.rec.SURNAME.str(), "van Wyk");

    std::vector<std::string> languages, employers;
    std::string chosenEmployer, workAddress;
    core::ui::WindowContext wc{db(), session, prompter};
    whenModalOver(nullptr, [&](QDialog* form) {
        QTimer::singleShot(10000, form, [form] { form->reject(); });
        ASSERT_TRUE(activate(form));
        auto* languageButton = form->findChild<QToolButton*>("ZLANGUAGE_lookup");
        auto* employerButton = form->findChild<QToolButton*>("?EMPLOYER_LOOKUP");
        ASSERT_TRUE(languageButton && employerButton);

        whenModalOver(form, [&](QDialog* w) {
            auto* list = qobject_cast<tova::ui::BrowseWindow*>(w);
            ASSERT_TRUE(list);
            EXPECT_EQ(list->windowTitle(), "Select a Language");
            languages = firstColumn(*list);
            list->closeButton()->click();
        });
        languageButton->click();

        whenModalOver(form, [&](QDialog* w) {
            auto* list = qobject_cast<tova::ui::BrowseWindow*>(w);
            ASSERT_TRUE(list);
            EXPECT_EQ(list->windowTitle(), "Browse the Employer File");
            employers = firstColumn(*list);
            for (int r = 0; r < static_cast<int>(employers.size()); ++r)
                if (employers[static_cast<std::size_t>(r)] == "City Transport") {
                    list->setCurrentRow(r);
                    list->selectButton()->click();
                }
            if (list->isVisible()) list->closeButton()->click();
        });
        employerButton->click();

        chosenEmployer = form->findChild<QLineEdit*>("EMPLOYER")->text().toStdString();
        workAddress = form->findChild<QLineEdit*>("W_ADDR1")->text().toStdString();
        form->reject();
    });
    workspace::ui::Update_Clients(wc, client, tova::ui::Request::Change);

    using ::testing::IsSupersetOf;
    EXPECT_THAT(languages, IsSupersetOf({"Afrikaans", "English", "isiZulu"}));
    EXPECT_THAT(employers, IsSupersetOf({"City Transport", "Demo Motors"}));
    EXPECT_EQ(chosenEmployer, "City Transport");
    EXPECT_EQ(workAddress, "3 Faraday Street");
}

// Maintenance > Postal Codes and Public Holidays list the demo's rows.
TEST_F(DemoWindows, ThePostalCodeAndHolidayListsHoldRows) {
    for (const char* procedure : {"BrowsePost", "Browse_Holidays"}) {
        SCOPED_TRACE(procedure);
        std::vector<std::string> rows;
        whenModalOver(nullptr, [&](QDialog* w) {
            auto* list = qobject_cast<tova::ui::BrowseWindow*>(w);
            ASSERT_TRUE(list);
            rows = firstColumn(*list);
            list->closeButton()->click();
        });
        procedures.call(procedure);
        EXPECT_FALSE(rows.empty());
    }
}

// "12,34,5" + Enter and "abc" + Tab are refused as the rate is left, naming it, and the focus
// stays on it; a rate that reads is taken, and Enter on the last field accepts the window.
TEST_F(DemoWindows, ConfigureSystemRefusesABadVatRateAtTheField) {
    struct Case {
        const char* typed;
        Qt::Key leave;
    };
    const Case bad[] = {{"12,34,5", Qt::Key_Return}, {"abc", Qt::Key_Tab}};
    std::vector<std::string> refused;
    bool focusKept = true, stayedOpen = true;
    whenModalOver(nullptr, [&](QDialog* w) {
        QTimer::singleShot(10000, w, [w] { w->reject(); });
        ASSERT_TRUE(activate(w));
        auto* vat = w->findChild<QLineEdit*>("VATRATE");
        ASSERT_TRUE(vat);
        for (const auto& c : bad) {
            vat->setFocus();
            vat->selectAll();
            QTest::keyClicks(vat, c.typed);
            QTest::keyClick(vat, c.leave);
            focusKept = focusKept && QApplication::focusWidget() == vat;
            stayedOpen = stayedOpen && w->isVisible();
            refused = prompter.texts();
        }
        vat->selectAll();
        QTest::keyClicks(vat, "15,5");
        QTest::keyClick(vat, Qt::Key_Return);   // on to Security
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    procedures.call("Update_Config");

    EXPECT_EQ(refused, (std::vector<std::string>{"Update Config Data: Vat Rate: \"12,34,5\" is not a valid amount.",
                                                 "Update Config Data: Vat Rate: \"abc\" is not a valid amount."}));
    EXPECT_TRUE(focusKept);
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(prompter.texts(), refused);
    store::File<rec::CONFIG> config(db());
    ASSERT_TRUE(config.setFileOrder() && config.next());
    EXPECT_DOUBLE_EQ(config.rec.VATRATE, 15.5);
    EXPECT_DOUBLE_EQ(session.VAT_RATE, 15.5);
}

// A money entry of each window the counter types amounts into: a text it refuses is refused
// again at every Enter (it used to pass at the second, the refused text left in the entry and
// the affordability form putting its old amount back unsaid), until the clerk mends it.
TEST_F(DemoWindows, AMoneyEntryRefusesItsTextAtEveryEnterUntilMended) {
    store::File<rec::LOANS> loans(db());
    loans.clear();
    ASSERT_TRUE(loans.setFileOrder() && loans.next());
    const rec::LOANS loan = loans.rec;
    store::File<rec::CLIENT> client(db());
    client.clear();
    client.rec.CLIENT_ID = loan.CLIENT_ID;
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    // Employed since a known day: the affordability form asks no date before it opens.
    client.rec.DATE_EMPLOYED = dayNumber(2020, 1, 6);
    ASSERT_TRUE(client.put());
    core::ui::WindowContext wc{db(), session, prompter};
    ProfileFile money(settings().moneyIni());
    report::RecordingReportOutput output;
    accounts::LoanFigures figures;
    ASSERT_TRUE(accounts::currentFigures(db(), loan, figures));

    struct Case {
        const char* window;   // its object name or caption
        const char* entry;
        const char* typed;
        std::string refusal;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"Update the Client File", "SALARY", "12,34,5",
         "Changing a Client Record: Nett Salary - After Payslip Deductions: \"12,34,5\" is not a valid amount.",
         [&] { workspace::ui::Update_Clients(wc, client, tova::ui::Request::Change); }},
        {"UpdateAfford", "LOC:A_TOT", "abc",
         "Update the Affact File: Basic monthly salary as on Payslip: \"abc\" is not a valid amount.",
         [&] {
             session.CLIENT_ID = loan.CLIENT_ID.str();
             origination::ui::UpdateAfford(db(), session, prompter, nullptr, settings().moneyIni());
         }},
        {"Make a Payment - Record Will Be Added", "", "-5,123",
         "Make a Payment - Record Will Be Added: Payment Amount: \"-5,123\" is not a valid amount.",
         [&] {
             session.CLIENT_ID = loan.CLIENT_ID.str();
             session.LOAN_NO = loan.LOAN_NO;
             session.LOAN_TYPE = loan.LOAN_TYPE.str();
             accounts::PaymentServices sv{db(), session, prompter, output, money, ""};
             accounts::Update_Payment_New(sv, figures, tova::ui::Request::Insert);
         }},
        {"Update Config Data", "VATRATE", "12345678901234567890",
         "Update Config Data: Vat Rate: \"12345678901234567890\" is more than the field can hold.",
         [&] { procedures.call("Update_Config"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        prompter.shown.clear();
        std::string typedBefore, shownAfter;
        std::vector<bool> focusKept;
        whenModalOver(nullptr, [&](QDialog* w) {
            EXPECT_TRUE(w->objectName() == c.window || w->windowTitle() == c.window) << w->objectName().toStdString();
            QTimer::singleShot(10000, w, [w] { w->reject(); });
            ASSERT_TRUE(activate(w));
            // The payment form's amount is its one money entry.
            auto* entry = *c.entry ? w->findChild<QLineEdit*>(c.entry) : w->findChildren<QLineEdit*>().front();
            ASSERT_TRUE(entry);
            typedBefore = entry->text().toStdString();
            entry->setFocus();
            entry->selectAll();
            QTest::keyClicks(entry, c.typed);
            for (int attempt = 0; attempt < 3; ++attempt) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                focusKept.push_back(QApplication::focusWidget() == entry && w->isVisible());
            }
            shownAfter = entry->text().toStdString();
            w->reject();
        });
        c.open();
        EXPECT_EQ(focusKept, std::vector<bool>(3, true));
        EXPECT_EQ(shownAfter, c.typed);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>(3, c.refusal));
    }
}

}  // namespace
}  // namespace tova::app
