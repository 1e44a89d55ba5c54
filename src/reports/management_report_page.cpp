// The printed "MANAGEMENT REPORT": the summary band (four money columns: VAT inclusive debit
// and credit, VAT exclusive debit and credit), the queries table and the information band.
// Nothing is computed here: every cell is a figure of ManagementFigures.
#include <cstdio>

#include "dictionary/picture.h"
#include "reports/management_report.h"
#include "report_kit/report_format.h"

namespace tova::reports {

namespace {

// Money as the report's columns show it: "R" against the figure, the minus after it
// ("R-12.50", where the receipts write "R " before report_kit::formatAmount, "R -12.50"), in at most 13 positions (a
// wider figure shows as '#'s), the blanks in front of it left off.
std::string randsInColumn(Cents c) {
    std::string text = format(fromCents(c), "n~R~-_13.2");
    return text.substr(text.find_first_not_of(' '));
}

std::string percent(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f%%", value);
    return text;
}

// The cells of a line: two caption columns, then five value columns.
using Cells = std::vector<std::string>;

void queryRow(report::ReportWriter& w, const char* caption, const QueryKind& k) {
    w.detail({"", caption, randsInColumn(k.INIT), randsInColumn(k.HAND), randsInColumn(k.INT), randsInColumn(k.INS),
              randsInColumn(k.OPT)});
}

}  // namespace

report::PageSet managementReportPage(const ManagementFigures& f, const Session& session, const rec::CONFIG& config,
                                     DayNumber runDate, ClockCount runTime, DayNumber start, DayNumber end) {
    report::Layout layout;
    layout.title = "MANAGEMENT REPORT";
    layout.headings = {"Period " + report_kit::formatDate(start) + " to " + report_kit::formatDate(end), f.ADDRESS};
    // An amount cell holds the widest its picture prints, R-99999999.99, in bold on a totals
    // line; the five end at the page's right margin.
    const double cell = 70;
    layout.columns = {{"", 0, 96},
                      {"", 98, 80},
                      {"", 180, cell, report::Align::Right},
                      {"", 252, cell, report::Align::Right},
                      {"", 324, cell, report::Align::Right},
                      {"", 396, cell, report::Align::Right},
                      {"", 468, cell, report::Align::Right}};
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    layout.footer.branchId = config.BRANCH_ID.str();
    report::ReportWriter w(layout);
    const std::string zero = randsInColumn(0);

    // Summary band.
    w.detail({"TOTAL DEBTORS @", report_kit::formatDate(start), randsInColumn(f.OPEN_BAL), "", "ARREARS"});
    w.detail({"DEBITS", "", randsInColumn(f.SUB11)});
    w.detail({"CREDITS", "", randsInColumn(f.SUB12)});
    w.detail({"TOTAL DEBTORS @", report_kit::formatDate(end), randsInColumn(f.CLOS_BAL), zero, randsInColumn(f.ARREARS),
              "", percent(f.ARR_PERC)});
    w.blank();
    w.detail({"", "", "VAT INCL", "", "VAT EXCL"});
    w.detail({"", "", "DEBIT", "CREDIT", "DEBIT", "CREDIT"});
    w.detail({"SALES", "", randsInColumn(f.SALES_DEB1), "", randsInColumn(f.SALES_DEB2)});
    w.detail({"INITIATION FEE", "", randsInColumn(f.INIT_DEB1), "", randsInColumn(f.INIT_DEB2)});
    w.detail({"HANDLING FEE", "", randsInColumn(f.HAND_DEB1), "", randsInColumn(f.HAND_DEB2)});
    w.detail({"FINANCE CHARGES", "", randsInColumn(f.INT_DEB1), "", randsInColumn(f.INT_DEB2)});
    w.detail({"INSURANCE - LIFE", "", randsInColumn(f.INS_DEB1), "", randsInColumn(f.INS_DEB2)});
    w.detail({"INSURANCE - OPTIONAL", "", randsInColumn(f.OPT_DEB1), "", randsInColumn(f.OPT_DEB2)});
    w.detail({"VAT", "", randsInColumn(f.VAT_DEB1), "", randsInColumn(f.VAT_DEB2)});
    w.detail({"QUERIES", "", "", randsInColumn(f.SUB9), randsInColumn(f.QUE_DEB2), randsInColumn(f.QUE_CRED2)});
    w.detail({"RECEIPTS", "DEPOSITS", "", randsInColumn(f.DEP_CRED1)});
    w.detail({"", "", "", "", zero});
    w.detail({"", "LAY BYES", "", randsInColumn(f.LAY_CRED1)});
    w.detail({"", "INSTALMENTS", "", randsInColumn(f.INST_CRED1)});
    w.detail({"", "CASH SALES", "", randsInColumn(f.CASH_CRED1)});
    w.total({"TOTAL", "", randsInColumn(f.SUB11), randsInColumn(f.SUB12)});
    w.blank();
    w.detail({"SALES", "SELLING PRICE", randsInColumn(f.SELL_DEB1), "", randsInColumn(f.SELL_DEB2)});
    w.detail({"", "CASH SALES", randsInColumn(f.CAS_DEB1), "", randsInColumn(f.CAS_DEB2)});
    w.detail({"QUERIES", "REPOSSESSION", "", randsInColumn(f.REP.DEB1), "", randsInColumn(f.REP.DEB2)});
    w.detail({"", "BAD DEBT", "", randsInColumn(f.BAD.DEB1), "", randsInColumn(f.BAD.DEB2)});
    w.detail({"", "WRITE OFF", "", randsInColumn(f.XOFF.DEB1), "", randsInColumn(f.XOFF.DEB2)});
    w.detail({"", "SB X OFF", "", randsInColumn(f.SMA.DEB1), "", randsInColumn(f.SMA.DEB2)});
    w.detail({"", "SALES DISCOUNT", "", randsInColumn(f.DIS.DEB1), "", randsInColumn(f.DIS.DEB2)});
    w.detail({"", "CPI CLAIM", "", randsInColumn(f.CPI.DEB1), "", randsInColumn(f.CPI.DEB2)});
    w.detail({"", "CREDIT VOUCHER", randsInColumn(f.OTH_DEB1), "", randsInColumn(f.OTH_DEB2)});
    w.total({"", "TOTAL", randsInColumn(f.SALES_DEB1), "", randsInColumn(f.SALES_DEB2)});
    w.blank();

    // The queries table.
    w.detail({"QUERIES", "", "INIT FEE", "HAND FEE", "F CHARGES", "INS - LIFE", "INS - OPT"});
    queryRow(w, "REPOSSESSION", f.REP);
    queryRow(w, "BAD DEBT", f.BAD);
    queryRow(w, "WRITE OFF", f.XOFF);
    queryRow(w, "SB X OFF", f.SMA);
    queryRow(w, "SALES DISCOUNT", f.DIS);
    queryRow(w, "CPI CLAIM", f.CPI);
    queryRow(w, "OTHER", f.OTH);
    w.total({"", "TOTAL", randsInColumn(f.SUB3), randsInColumn(f.SUB4), randsInColumn(f.SUB5), randsInColumn(f.SUB6),
             randsInColumn(f.SUB7)});
    w.blank();

    // Information band.
    w.text("INFORMATION", true);
    const std::pair<const char*, Cells> information[] = {
        {"INITIATION FEE", {"INVOICE TOTAL", randsInColumn(f.INIT_TOT), "QUERIES", randsInColumn(f.INIT_QUE)}},
        {"HANDLING FEE", {"INVOICE TOTAL", randsInColumn(f.HAND_TOT), "QUERIES", randsInColumn(f.HAND_QUE)}},
        {"FINANCE CHARGES",
         {"INVOICE TOTAL", randsInColumn(f.INT_TOT), "MONTHLY TOTAL", randsInColumn(f.INT_MTH), "QUERIES",
          randsInColumn(f.INT_QUE)}},
        {"INSURANCE - LIFE",
         {"INVOICE TOTAL", randsInColumn(f.INS_TOT), "MONTHLY TOTAL", randsInColumn(f.INS_MTH), "QUERIES",
          randsInColumn(f.INS_QUE)}},
        {"INSURANCE - OPTIONAL",
         {"INVOICE TOTAL", randsInColumn(f.OPT_TOT), "MONTHLY TOTAL", randsInColumn(f.OPT_MTH), "QUERIES",
          randsInColumn(f.OPT_QUE)}},
    };
    for (const auto& [group, pairs] : information)
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            w.detail({i == 0 ? group : "", pairs[i], pairs[i + 1]});
    return w.finish();
}

}  // namespace tova::reports
