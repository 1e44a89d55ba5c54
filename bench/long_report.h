#pragma once
// The report kit's own long report: 10,000 detail lines of a monthly fee list in groups of a
// thousand, with its total. The report benchmark times it, and the client list benchmark
// writes it to PDF beside the client list, so one run shows both pages-a-second figures.
#include <cstdio>
#include <string>

#include "platform/report_writer.h"

namespace tova::bench {

constexpr int kLongReportLines = 10000;

inline tova::report::PageSet longReport() {
    tova::report::Layout l;
    l.company = "Tova Finance, 1 Main Road, Soweto, Gauteng";
    l.title = "Monthly Fee";
    l.headings = {"Selection: 01/02/2022 to 28/02/2022"};
    l.columns = {{"Client ID", 0, 70},       {"Loan #", 75, 35, tova::report::Align::Right},
                 {"Issued|Date", 120, 55},   {"Issued|Mth Fee", 180, 55, tova::report::Align::Right},
                 {"Received|Date", 250, 55}, {"Received|Mth Fee", 310, 55, tova::report::Align::Right}};
    l.footer = {"01/03/2022", "10:15", "0001", "[1.10 e]", true};
    tova::report::ReportWriter w(l);
    char id[16];
    for (int i = 1; i <= kLongReportLines; ++i) {
        if (i % 1000 == 1) w.group("Branch " + std::to_string(i / 1000 + 1), false);
        std::snprintf(id, sizeof id, "00%08d", i);
        w.detail({id, std::to_string(i % 9 + 1), "16/02/2022", "30.00", "17/02/2022", "12.50"});
    }
    w.total({"Total", "", "", "300000.00", "", "125000.00"});
    return w.finish();
}

}  // namespace tova::bench
