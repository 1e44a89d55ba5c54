/*
 * Produces the funeral policy forms as printable pages, from wording held in the code and plan
 * figures read from the store. Each form is a list of sections; funeralFormPages takes them in
 * order, wraps the headings and text lines to a fixed number of characters and sends them to one
 * report writer. Where a section holds the plan marker, the plans file is read instead and its
 * rows go into the layout's columns. One failure record spans the whole form, so after a failed
 * read the later sections still print and the note is added just before the pages are finished.
 */
#include "reports/client_documents.h"

#include "platform/report_writer.h"
#include "report_kit/report_format.h"
#include "report_kit/report_incomplete.h"
#include "store/walk.h"
#include "store/file.h"

namespace tova::reports {

namespace {

// A section of a form: its heading as printed and the lines under it. A line "@plans" stands
// for the plan table; every other line is printed as it stands, long ones wrapped.
struct Section {
    // Both members point to string literals, which live as long as the program, so sections can be
    // returned by value. Text built at run time would need an owner that outlives them.
    const char* heading;
    std::vector<const char*> lines;
};

// The marker has to be a line by itself; inside a longer line it would print as ordinary text.
const char* kPlans = "@plans";

// The wording of the five forms, all in one place. The insurer's logos are not printed.
std::vector<Section> formSections(FuneralForm form) {
    switch (form) {
    case FuneralForm::Application:
        // Neighbouring literals with no comma between them join into one paragraph, which is
        // wrapped when printed; a comma begins a new line on the form. Leaving a comma out runs
        // two lines together.
        return {
            {"Name of Scheme", {"Name of Scheme: ____________________________________________"}},
            {"DETAILS OF PRINCIPAL INSURED",
             {"Name of finance provider: ____________________________________________",
              "Surname: ______________________________   First names: ______________________________",
              "ID type:  ID book [ ]  Smart card [ ]  Passport [ ]     ID number: ______________________________",
              "Contact telephone numbers   Cell: ____________________   Work: ____________________",
              "E-mail: ____________________________________________",
              "Postal address: ____________________________________________________________________",
              "Physical address: __________________________________________________________________"}},
            {"ARE YOU EMPLOYED?",
             {"Yes [ ]     No [ ]", "If \"Yes\" please provide details of your Employer below",
              "Employer: ______________________________   Telephone: ____________________",
              "Employer's address: ________________________________________________________________"}},
            {"DETAILS OF PRINCIPAL SPOUSE AND DEPENDANT CHILDREN (If a dependent does not appear below then no claim "
             "will be paid)",
             {"Relationship        Surname                  First names              ID number / Date of birth",
              "Spouse              ____________________     ____________________     ____________________",
              "Child               ____________________     ____________________     ____________________",
              "Child               ____________________     ____________________     ____________________",
              "Child               ____________________     ____________________     ____________________",
              "Child               ____________________     ____________________     ____________________"}},
            {"BENEFICIARY DETAILS",
             {"Surname: ______________________________   First names: ______________________________",
              "ID number: ____________________   Relationship: ____________________   Telephone: ____________________"}},
            {"PRODUCT SELECTION", {kPlans}},
            {"PREMIUM CALCULATION",
             {"Monthly premium of the plan selected: R ______________",
              "Total monthly premium, collected with the loan instalment: R ______________"}},
            {"PRINCIPAL INSURED DECLARATION",
             {"I declare that the information in this form is true and complete, that I have read the summary of the "
              "policy, and that no claim will be paid for a person who is not named in this form. Cover starts once "
              "the first premium has been received."}},
            {"PRINCIPAL INSURED ACCEPTANCE AND SIGNATURE",
             {"Signature: ______________________________   Date: ______________   Place: ____________________"}},
        };
    // Neither annexure holds the plan marker, so printing one does not read the plans.
    case FuneralForm::AnnexA:
        return {
            {"DETAILS OF MAIN MEMBER FOR COMBINED DEBIT ORDER MANDATE",
             {"Surname: ______________________________   First names: ______________________________",
              "ID number: ______________________________   Policy number: ______________________________"}},
            {"DEBIT ORDER",
             {"I authorise the finance provider to collect my loan instalment and my funeral premium as one debit "
              "order from the account below, on the day my instalment falls due, until the loan and the policy end "
              "or I cancel this mandate in writing.",
              "Account number: ______________________________   Name of bank: ______________________________",
              "Branch name: ______________________________   Branch code: ______________",
              "Type of account:  Cheque [ ]  Savings [ ]  Transmission [ ]",
              "Account holder: ______________________________",
              "Signature: ______________________________   Date: ______________"}},
        };
    case FuneralForm::AnnexB:
        return {
            {"SECURITY - CESSION FORM",
             {"I cede the policy named below to the finance provider as security for my loan, for as long as an "
              "amount remains owing on the loan.",
              "Insurer name: ______________________________   Proof of policy attached:  Yes [ ]  No [ ]",
              "Policy number: ______________________________"}},
            {"POLICY HOLDER / BORROWER CONSENT",
             {"FULL NAME OF BORROWER: ____________________________________________",
              "IDENTITY NUMBER: ______________________________", "SIGNATURE: ______________________________"}},
            {"FINANCE PROVIDER", {"SIGNATURE: ______________________________   Date: ______________"}},
        };
    case FuneralForm::Employed:
    case FuneralForm::Unemployed: {
        // The two confirmations differ only in the insured events, where the unemployed form
        // leaves out retrenchment. A change to any other sentence below shows on both forms.
        const bool employed = form == FuneralForm::Employed;
        return {
            {"FUNERAL POLICY WITH RETRENCHMENT BENEFIT",
             {"This confirms the cover of the funeral policy taken with the loan. Keep it with your loan agreement."}},
            {"INSURED", {"The principal insured, the spouse and the dependant children named in the application form."}},
            {"INSURED EVENTS",
             {employed ? "The death of an insured person, and the retrenchment of the principal insured while employed."
                       : "The death of an insured person."}},
            {"ELEGIBLE AGE", {"The principal insured and the spouse: 18 to 65 years when the cover starts."}},
            {"SUM INSURED", {kPlans}},
            {"SPECIFIC RESTRICTIONS, EXCLUSIONS, PROVISIONS AND CONDITIONS",
             {"No claim is paid for a death by natural causes in the first six months of cover, or for a person who "
              "is not named in the application form."}},
            {"PREMIUM PAYMENT",
             {"The premium is collected monthly with the loan instalment; cover lapses when a premium is not paid."}},
            {"CANCELLATION RIGHT",
             {"You may cancel the policy in writing within 30 days of receiving this confirmation, provided no claim "
              "has been made."}},
            {"MISREPRESENTATION",
             {"Cover may be cancelled or a claim refused when information given in the application is untrue."}},
            {"REPUDIATION OF A CLAIM AND TIME BAR",
             {"When a claim is refused you may ask for it to be reviewed within 90 days of the refusal."}},
            {"CLAIM NOTIFICATION PERIOD", {"A claim must be made within six months of the insured event."}},
            {"IN THE EVENT OF A CLAIM",
             {"Bring the death certificate, the identity documents and this confirmation to the branch."}},
            {"COMPLAINTS PROCEDURE",
             {"Address a complaint to the branch first; the insurer's complaints officer and the ombudsman may be "
              "approached when it is not resolved."}},
            {"INFORMATION REGARDING THE FINANCIAL SERVICES PROVIDER",
             {"The particulars of the insurer and of the intermediary are available at the branch on request."}},
        };
    }
    }
    // Reached only for a value that matches no case: the form then has no sections, and
    // funeralFormTitle gives it an empty title.
    return {};
}

// Splits a paragraph into lines of at most `width` characters at blanks.
std::vector<std::string> wrap(const std::string& text, std::size_t width) {
    // Collects words greedily: `line` grows until the next word would not fit, then moves to
    // `out`. Empty text, or text of blanks alone, gives no lines.
    std::vector<std::string> out;
    std::string line;
    std::size_t from = 0;
    while (from < text.size()) {
        auto to = text.find(' ', from);
        // The last word has no blank after it and runs to the end of the text. Leaving npos in
        // `to` would make `to + 1` below wrap round to 0 and start the text over without end.
        if (to == std::string::npos) to = text.size();
        std::string word = text.substr(from, to - from);
        // The 1 is the joining blank. The heading about the spouse and children, wrapped at 100,
        // holds 96 characters up to "no"; adding "claim" would make 96 + 1 + 5 = 102, so "claim
        // will be paid)" starts the second line. A word longer than `width` is not cut but gets a
        // line to itself, and the test for an empty line keeps a blank line from being put out
        // before it.
        if (!line.empty() && line.size() + 1 + word.size() > width) {
            out.push_back(line);
            line.clear();
        }
        // Two blanks in a row give an empty word, which still adds its one blank, so the spacing
        // that lines up the columns of the dependants' rows survives. At the start of a line such
        // an empty word adds nothing, so leading blanks are dropped.
        line += (line.empty() ? "" : " ") + word;
        from = to + 1;
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// The plan table: one row per option of the plan, its cover and monthly premium. A read that
// fails ends the table there, kept in `incomplete`.
void planTable(store::Database& db, report::ReportWriter& w, store::FileFailure& incomplete) {
    // The column titles go out before the file is read, so they stand even when there are no
    // plans. The empty first cell fills the narrow first column of the layout, which indents the
    // table.
    w.detail({"", "Plan", "Benefit", "Benefit value", "Premium", "Select"});
    store::File<rec::UNPOL> plans(db);
    // The plan number is the row's position in BY_POLICY order, not a stored value: a plan added
    // earlier in that order renumbers those after it on the next printing.
    int n = 0;
    auto st = store::forEach(plans, rec::UNPOL::Key::BY_POLICY, [&](const rec::UNPOL& plan) {
        w.detail({"", "Family funeral plan " + std::to_string(++n), "Funeral cover of the family",
                  "R " + report_kit::formatAmount(plan.UNPOL), "R " + report_kit::formatAmount(plan.UNPREM), "[ ]"});
    });
    // Rows printed before a failure stay in the table; the caller goes on with the next section.
    incomplete.set(plans.label(), st);
}

}  // namespace

// Returns a literal the caller does not own, and an empty string rather than null for an unknown
// value, so the result can be used as text without a check.
const char* funeralFormTitle(FuneralForm form) {
    switch (form) {
    case FuneralForm::Application: return "MEMBER APPLICATION FORM";
    case FuneralForm::AnnexA: return "Annexure A to Application Form";
    case FuneralForm::AnnexB: return "Annexure B to Application Form";
    case FuneralForm::Employed: return "Confirmation of Cover : Employed";
    case FuneralForm::Unemployed: return "Confirmation of Cover : Unemployed";
    }
    return "";
}

report::PageSet funeralFormPages(store::Database& db, FuneralForm form) {
    report::Layout layout;
    layout.title = funeralFormTitle(form);
    layout.fontSize = 9;
    layout.lineHeight = 14;
    // Cells of the plan table; other lines run across the page.
    layout.columns = {{"", 0, 10},
                      {"", 10, 130},
                      {"", 145, 170},
                      {"", 320, 80, report::Align::Right},
                      {"", 405, 70, report::Align::Right},
                      {"", 485, 40}};
    layout.footer.pageNumber = true;
    report::ReportWriter w(layout);
    // Declared outside the loop because the failure arises inside a section but is reported after
    // the last one.
    store::FileFailure incomplete;
    for (const auto& section : formSections(form)) {
        w.blank();
        // Headings wrap at 100 characters, ten fewer than the lines under them.
        for (const auto& line : wrap(section.heading, 100)) w.text(line, true);
        for (const char* line : section.lines) {
            // Building a std::string makes this compare the characters; comparing the two pointers
            // would test addresses, which need not be equal for equal text.
            if (std::string(line) == kPlans) {
                planTable(db, w, incomplete);
                continue;
            }
            for (const auto& part : wrap(line, 110)) w.text(part);
        }
    }
    // Has to come before finish(), which hands back the pages with whatever was written until
    // then.
    report_kit::noteIfIncomplete(w, incomplete);
    return w.finish();
}

// A form whose plans could not all be read is still sent to the output, carrying its note; the
// result is the output's own answer and does not tell of the failed read.
bool printFuneralForm(store::Database& db, FuneralForm form, report::ReportOutput& output) {
    return output.print(funeralFormPages(db, form));
}

}  // namespace tova::reports
