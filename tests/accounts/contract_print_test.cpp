// "Print &Contract" on both workspaces: which document the highlighted sale gets, the contract's
// terms taken from the issued loan and its own schedule, and the sales that print nothing.

#include <gtest/gtest.h>

#include "account_fixture.h"
#include "accounts/ui/contract_actions.h"
#include "platform/prompter.h"
#include "platform/report_output.h"
#include "platform/report_pages.h"

namespace tova::accounts::testing {
namespace {

// Fixture holding a loan and a quotation for the same client, loan number and type but with
// different dates and amounts, so printed text shows which record it came from. Tests pick a sale,
// run the print action through press and search the page text it returns.
class ContractPrintTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        // The quotation the sale was issued from: its date and its own schedule differ from the
        // loan's, so the contract shows which one it reads.
        store::File<rec::QLOANS> q(*db);
        q.clear();
        q.rec.CLIENT_ID = kClient;
        q.rec.LOAN_NO = 1;
        q.rec.LOAN_TYPE = "Short Term";
        q.rec.INVNO = "INV-0042";
        q.rec.LOAN_DATE = ymd(2017, 5, 10);
        q.rec.WRITEOFF_AMOUNT = 3;
        q.rec.PURCHASE = 1000;
        ASSERT_TRUE(q.add());
        store::File<rec::QSCHED> r(*db);
        // These dates and the 470 differ from the loan's own schedule, which prints as 459.00 from
        // 16/06/2017 to 16/08/2017. Making the two alike would leave the assertions unable to tell
        // the sources apart.
        for (DayNumber d : {ymd(2017, 6, 30), ymd(2017, 7, 31), ymd(2017, 8, 31)}) {
            r.clear();
            r.rec.CLIENT_ID = kClient;
            r.rec.LOAN_NO = 1;
            r.rec.LOAN_TYPE = "Short Term";
            r.rec.ZDATE = d;
            r.rec.AMOUNT = 470;
            r.rec.ZUNIQUE = session.stamps->next();
            ASSERT_TRUE(r.add());
        }
        table = tova::ui::ProcedureTable({ui::contractActions(&output)});
        session.PRINT_FLAG = 1;
        // The session starts without a client or loan, so the action has to take both from the
        // highlighted sale; the first test checks that they are filled in afterwards.
        session.CLIENT_ID.clear();
        session.LOAN_NO = 0;
    }

    // Reads the stored loan and changes status and number only in the returned copy. Nothing is
    // written back, so a "DEL" or number 0 sale exists only as the selection, while the stored
    // loan stays printable.
    rec::LOANS sale(const char* status = "", int loanNo = 1) {
        rec::LOANS l{};
        store::File<rec::LOANS> loans(*db);
        loans.clear();
        loans.rec.CLIENT_ID = kClient;
        loans.rec.LOAN_NO = 1;
        loans.rec.LOAN_TYPE = "Short Term";
        // EXPECT is used because a gtest ASSERT returns without a value, which does not compile in
        // a function returning a row.
        EXPECT_TRUE(loans.get(rec::LOANS::Key::BY_CLIENT));
        l = loans.rec;
        l.STATUS = status;
        l.LOAN_NO = static_cast<std::int16_t>(loanNo);
        return l;
    }

    std::string press(workspace::ui::WorkspaceActions& table, std::optional<rec::LOANS> selected) {
        tova::ui::WindowContext a{*db, session, prompter};
        a.sale = std::move(selected);
        // Comparing the count before and after keeps an earlier preview from being taken for this
        // press's result; an empty string means that this press previewed nothing.
        const std::size_t before = output.previewed.size();
        EXPECT_EQ((*table.find("?PRN_CONT"))(a), workspace::ui::After::Nothing);
        if (output.previewed.size() == before) return "";
        std::string all;
        for (const auto& p : output.previewed.back().pages) all += report::pageText(p) + "\n";
        return all;
    }

    tova::ui::ProcedureTable table;
    // Both workspaces take the table at construction, so it must stay declared ahead of them;
    // SetUp fills it later.
    workspace::ui::WorkspaceActions full{table, tova::ui::Reach::Workspace}, branch{table, tova::ui::Reach::BranchWorkspace};
    report::RecordingReportOutput output;
    ScriptedPrompter prompter;
};

TEST_F(ContractPrintTest, TheFullWorkspaceAsksForTheContractOrTheCredibilityPrint) {
    // Answers are button positions: 1 picks "&Contract", 2 picks "C&redibility", and 0 stands for
    // closing the question.
    prompter.answer(1);
    const std::string contract = press(full, sale());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.last().title, "Document to be Printed");
    EXPECT_EQ(prompter.last().text, "Contract or Credibility?");
    EXPECT_EQ(prompter.last().buttons, (std::vector<std::string>{"&Contract", "C&redibility"}));
    EXPECT_EQ(session.CLIENT_ID, kClient);
    EXPECT_EQ(session.LOAN_NO, 1);
    // The loan's date and the loan's own schedule: 459.00, the term of a monthly payer, the
    // first and last instalment dates; the last payment stays the quotation's.
    EXPECT_NE(contract.find("TAX INVOICE"), std::string::npos) << contract;
    EXPECT_NE(contract.find("INVOICE No INV-0042"), std::string::npos) << contract;
    EXPECT_NE(contract.find("DATE 16/05/2017"), std::string::npos) << contract;
    // 10/05/2017 is the quotation's date, so finding it would mean that the contract read the
    // wrong record.
    EXPECT_EQ(contract.find("10/05/2017"), std::string::npos) << contract;
    EXPECT_NE(contract.find("TERMS R 459.00 x 3 MONTHS  Date of deductions 1st: 16/06/2017"), std::string::npos)
        << contract;
    // This line mixes sources: 470.00 is the quotation's amount, but the date is the loan's; the
    // quotation's last date would print as 31/08/2017.
    EXPECT_NE(contract.find("LAST PAYMENT R 470.00 Last: 16/08/2017"), std::string::npos) << contract;

    prompter.answer(2);
    const std::string credibility = press(full, sale());
    EXPECT_NE(credibility.find("Affordability Calculation & Quotation"), std::string::npos) << credibility;
    EXPECT_EQ(credibility.find("TAX INVOICE"), std::string::npos);

    prompter.answer(0);  // the question closed
    EXPECT_EQ(press(full, sale()), "");
    EXPECT_EQ(output.previewed.size(), 2u);
}

TEST_F(ContractPrintTest, TheBranchWorkspacePrintsTheContractWithoutAsking) {
    const std::string contract = press(branch, sale());
    EXPECT_TRUE(prompter.shown.empty());
    EXPECT_NE(contract.find("TERMS R 459.00 x 3 MONTHS"), std::string::npos) << contract;

    // A fortnightly payer's contract counts the term in fortnights.
    store::File<rec::CLIENT> clients(*db);
    clients.clear();
    clients.rec.CLIENT_ID = kClient;
    ASSERT_TRUE(clients.get(rec::CLIENT::Key::BY_CLIENT));
    clients.rec.SALARY_FREQUENCY = "Fortnightly";
    ASSERT_TRUE(clients.put());
    // The count goes from 3 to 6, while the 459.00 and the word MONTHS stay the same.
    EXPECT_NE(press(branch, sale()).find("TERMS R 459.00 x 6 MONTHS"), std::string::npos);
}

TEST_F(ContractPrintTest, NothingForADeletedSaleSaleNumberZeroNoSaleOrPrintingOff) {
    struct Case {
        const char* name;
        std::optional<rec::LOANS> selected;
        std::uint8_t printFlag;
        // The first three cases stop before the question is put; with printing off the question
        // still appears, and only the print is held back.
        std::size_t questions;   // on the full workspace
    };
    const std::vector<Case> cases = {
        {"deleted", sale("DEL"), 1, 0},
        {"sale number 0", sale("", 0), 1, 0},
        {"no sale highlighted", std::nullopt, 1, 0},
        {"printing off", sale(), 0, 1},
    };
    for (const auto& c : cases) {
        session.PRINT_FLAG = c.printFlag;
        prompter.shown.clear();
        prompter.answer(1);
        EXPECT_EQ(press(full, c.selected), "") << c.name;
        EXPECT_EQ(prompter.shown.size(), c.questions) << c.name;
        // Cases that ask nothing leave their queued answer unused, so it is dropped here before it
        // can reach a later press.
        prompter.buttonAnswers.clear();
        EXPECT_EQ(press(branch, c.selected), "") << c.name;
    }
    session.PRINT_FLAG = 0;
    prompter.answer(2);
    EXPECT_EQ(press(full, sale()), "") << "the credibility print is off too";
    EXPECT_TRUE(output.previewed.empty());
}

}  // namespace
}  // namespace tova::accounts::testing
