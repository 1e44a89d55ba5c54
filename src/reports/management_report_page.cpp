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
std::string rands(Cents c) {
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
    w.detail({"", caption, rands(k.INIT), rands(k.HAND), rands(k.INT), rands(k.INS), rands(k.OPT)});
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
    const std::string zero = rands(0);

    // Summary band.
    w.detail({"TOTAL DEBTORS @", report_kit::formatDate(start), rands(f.OPEN_BAL), "", "ARREARS"});
    w.detail({"DEBITS", "", rands(f.SUB11)});
    w.detail({"CREDITS", "", rands(f.SUB12)});
    w.detail({"TOTAL DEBTORS @", report_kit::formatDate(end), rands(f.CLOS_BAL), zero, rands(f.ARREARS), "", percent(f.ARR_PERC)});
    w.blank();
    w.detail({"", "", "VAT INCL", "", "VAT EXCL"});
    w.detail({"", "", "DEBIT", "CREDIT", "DEBIT", "CREDIT"});
    w.detail({"SALES", "", rands(f.SALES_DEB1), "", rands(f.SALES_DEB2)});
    w.detail({"INITIATION FEE", "", rands(f.INIT_DEB1), "", rands(f.INIT_DEB2)});
    w.detail({"HANDLING FEE", "", rands(f.HAND_DEB1), "", rands(f.HAND_DEB2)});
    w.detail({"FINANCE CHARGES", "", rands(f.INT_DEB1), "", rands(f.INT_DEB2)});
    w.detail({"INSURANCE - LIFE", "", rands(f.INS_DEB1), "", rands(f.INS_DEB2)});
    w.detail({"INSURANCE - OPTIONAL", "", rands(f.OPT_DEB1), "", rands(f.OPT_DEB2)});
    w.detail({"VAT", "", rands(f.VAT_DEB1), "", rands(f.VAT_DEB2)});
    w.detail({"QUERIES", "", "", rands(f.SUB9), rands(f.QUE_DEB2), rands(f.QUE_CRED2)});
    w.detail({"RECEIPTS", "DEPOSITS", "", rands(f.DEP_CRED1)});
    w.detail({"", "", "", "", zero});
    w.detail({"", "LAY BYES", "", rands(f.LAY_CRED1)});
    w.detail({"", "INSTALMENTS", "", rands(f.INST_CRED1)});
    w.detail({"", "CASH SALES", "", rands(f.CASH_CRED1)});
    w.total({"TOTAL", "", rands(f.SUB11), rands(f.SUB12)});
    w.blank();
    w.detail({"SALES", "SELLING PRICE", rands(f.SELL_DEB1), "", rands(f.SELL_DEB2)});
    w.detail({"", "CASH SALES", rands(f.CAS_DEB1), "", rands(f.CAS_DEB2)});
    w.detail({"QUERIES", "REPOSSESSION", "", rands(f.REP.DEB1), "", rands(f.REP.DEB2)});
    w.detail({"", "BAD DEBT", "", rands(f.BAD.DEB1), "", rands(f.BAD.DEB2)});
    w.detail({"", "WRITE OFF", "", rands(f.XOFF.DEB1), "", rands(f.XOFF.DEB2)});
    w.detail({"", "SB X OFF", "", rands(f.SMA.DEB1), "", rands(f.SMA.DEB2)});
    w.detail({"", "SALES DISCOUNT", "", rands(f.DIS.DEB1), "", rands(f.DIS.DEB2)});
    w.detail({"", "CPI CLAIM", "", rands(f.CPI.DEB1), "", rands(f.CPI.DEB2)});
    w.detail({"", "CREDIT VOUCHER", rands(f.OTH_DEB1), "", rands(f.OTH_DEB2)});
    w.total({"", "TOTAL", rands(f.SALES_DEB1), "", rands(f.SALES_DEB2)});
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
    w.total({"", "TOTAL", rands(f.SUB3), rands(f.SUB4), rands(f.SUB5), rands(f.SUB6), rands(f.SUB7)});
    w.blank();

    // Information band.
    w.text("INFORMATION", true);
    const std::pair<const char*, Cells> information[] = {
        {"INITIATION FEE", {"INVOICE TOTAL", rands(f.INIT_TOT), "QUERIES", rands(f.INIT_QUE)}},
        {"HANDLING FEE", {"INVOICE TOTAL", rands(f.HAND_TOT), "QUERIES", rands(f.HAND_QUE)}},
        {"FINANCE CHARGES",
         {"INVOICE TOTAL", rands(f.INT_TOT), "MONTHLY TOTAL", rands(f.INT_MTH), "QUERIES", rands(f.INT_QUE)}},
        {"INSURANCE - LIFE",
         {"INVOICE TOTAL", rands(f.INS_TOT), "MONTHLY TOTAL", rands(f.INS_MTH), "QUERIES", rands(f.INS_QUE)}},
        {"INSURANCE - OPTIONAL",
         {"INVOICE TOTAL", rands(f.OPT_TOT), "MONTHLY TOTAL", rands(f.OPT_MTH), "QUERIES", rands(f.OPT_QUE)}},
    };
    for (const auto& [group, pairs] : information)
        for (std::size_t i = 0; i < pairs.size(); i += 2)
            w.detail({i == 0 ? group : "", pairs[i], pairs[i + 1]});
    return w.finish();
}

}  // namespace tova::reports
