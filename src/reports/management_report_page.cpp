// The printed "MANAGEMENT REPORT": the summary band (four money columns: VAT inclusive debit
// and credit, VAT exclusive debit and credit), the queries table and the information band.
// Nothing is computed here: every cell is a figure of ManagementFigures.
#include <cstdio>

#include "dictionary/picture.h"
#include "reports/management_report.h"
#include "report_kit/report_format.h"

namespace tova::reports {

namespace {

// Right-aligned money, "R" before the digits, a leading minus, 13 positions.
std::string money(Cents c) {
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
    w.detail({"", caption, money(k.INIT), money(k.HAND), money(k.INT), money(k.INS), money(k.OPT)});
}

}  // namespace

report::PageSet managementReportPage(const ManagementFigures& f, const Session& session, const rec::CONFIG& config,
                                     DayNumber runDate, ClockCount runTime, DayNumber start, DayNumber end) {
    report::Layout layout;
    layout.title = "MANAGEMENT REPORT";
    layout.headings = {"Period " + report_kit::formatDate(start) + " to " + report_kit::formatDate(end), f.ADDRESS};
    const double cell = 64;
    layout.columns = {{"", 0, 96},
                      {"", 96, 104},
                      {"", 200, cell, report::Align::Right},
                      {"", 268, cell, report::Align::Right},
                      {"", 336, cell, report::Align::Right},
                      {"", 404, cell, report::Align::Right},
                      {"", 472, cell, report::Align::Right}};
    layout.footer = report_kit::standardFooter(session, runDate, runTime);
    layout.footer.branchId = config.BRANCH_ID.str();
    report::ReportWriter w(layout);
    const std::string zero = money(0);

    // Summary band.
    w.detail({"TOTAL DEBTORS @", report_kit::formatDate(start), money(f.OPEN_BAL), "", "ARREARS"});
    w.detail({"DEBITS", "", money(f.SUB11)});
    w.detail({"CREDITS", "", money(f.SUB12)});
    w.detail({"TOTAL DEBTORS @", report_kit::formatDate(end), money(f.CLOS_BAL), zero, money(f.ARREARS), "", percent(f.ARR_PERC)});
    w.blank();
    w.detail({"", "", "VAT INCL", "", "VAT EXCL"});
    w.detail({"", "", "DEBIT", "CREDIT", "DEBIT", "CREDIT"});
    w.detail({"SALES", "", money(f.SALES_DEB1), "", money(f.SALES_DEB2)});
    w.detail({"INITIATION FEE", "", money(f.INIT_DEB1), "", money(f.INIT_DEB2)});
    w.detail({"HANDLING FEE", "", money(f.HAND_DEB1), "", money(f.HAND_DEB2)});
    w.detail({"FINANCE CHARGES", "", money(f.INT_DEB1), "", money(f.INT_DEB2)});
    w.detail({"INSURANCE - LIFE", "", money(f.INS_DEB1), "", money(f.INS_DEB2)});
    w.detail({"INSURANCE - OPTIONAL", "", money(f.OPT_DEB1), "", money(f.OPT_DEB2)});
    w.detail({"VAT", "", money(f.VAT_DEB1), "", money(f.VAT_DEB2)});
    w.detail({"QUERIES", "", "", money(f.SUB9), money(f.QUE_DEB2), money(f.QUE_CRED2)});
    w.detail({"RECEIPTS", "DEPOSITS", "", money(f.DEP_CRED1)});
    w.detail({"", "", "", "", zero});
    w.detail({"", "LAY BYES", "", money(f.LAY_CRED1)});
    w.detail({"", "INSTALMENTS", "", money(f.INST_CRED1)});
    w.detail({"", "CASH SALES", "", money(f.CASH_CRED1)});
    w.total({"TOTAL", "", money(f.SUB11), money(f.SUB12)});
    w.blank();
    w.detail({"SALES", "SELLING PRICE", money(f.SELL_DEB1), "", money(f.SELL_DEB2)});
    w.detail({"", "CASH SALES", money(f.CAS_DEB1), "", money(f.CAS_DEB2)});
    w.detail({"QUERIES", "REPOSSESSION", "", money(f.REP.DEB1), "", money(f.REP.DEB2)});
    w.detail({"", "BAD DEBT", "", money(f.BAD.DEB1), "", money(f.BAD.DEB2)});
    w.detail({"", "WRITE OFF", "", money(f.XOFF.DEB1), "", money(f.XOFF.DEB2)});
    w.detail({"", "SB X OFF", "", money(f.SMA.DEB1), "", money(f.SMA.DEB2)});
    w.detail({"", "SALES DISCOUNT", "", money(f.DIS.DEB1), "", money(f.DIS.DEB2)});
    w.detail({"", "CPI CLAIM", "", money(f.CPI.DEB1), "", money(f.CPI.DEB2)});
    w.detail({"", "CREDIT VOUCHER", money(f.OTH_DEB1), "", money(f.OTH_DEB2)});
    w.total({"", "TOTAL", money(f.SALES_DEB1), "", money(f.SALES_DEB2)});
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
    w.total({"", "TOTAL", money(f.SUB3), money(f.SUB4), money(f.SUB5), money(f.SUB6), money(f.SUB7)});
    w.blank();

    // Information band.
    w.text("INFORMATION", true);
    const std::pair<const char*, Cells> information[] = {
        {"INITIATION FEE", {"INVOICE TOTAL", money(f.INIT_TOT), "QUERIES", money(f.INIT_QUE)}},
        {"HANDLING FEE", {"INVOICE TOTAL", money(f.HAND_TOT), "QUERIES", money(f.HAND_QUE)}},
        {"FINANCE CHARGES",
         {"INVOICE TOTAL", money(f.INT_TOT), "MONTHLY TOTAL", money(f.INT_MTH), "QUERIES", money(f.INT_QUE)}},
        {"INSURANCE - LIFE",
         {"INVOICE TOTAL", money(f.INS_TOT), "MONTHLY TOTAL", money(f.INS_MTH), "QUERIES", money(f.INS_QUE)}},
        {"INSURANCE - OPTIONAL",
         {"INVOICE TOTAL", money(f.OPT_TOT), "MONTHLY TOTAL", money(f.OPT_MTH), "QUERIES", money(f.OPT_QUE)}},
    };
    for (const auto& [group, pairs] : information)
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            w.detail({i == 0 ? group : "", pairs[i], pairs[i + 1]});
    return w.finish();
}

}  // namespace tova::reports
