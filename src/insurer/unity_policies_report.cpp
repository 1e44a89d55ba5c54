/*
 * Lays out the rows and ready-made totals of a policy return as printed pages, adding nothing up
 * itself; a return without rows still gets its total line.
 */
#include "insurer/unity_policies_report.h"

#include "dictionary/picture.h"
#include "platform/report_writer.h"

namespace tova::insurer {

report::PageSet unityPoliciesReport(const FuneralOutcome& policies) {
    using report::Align;
    report::Layout layout;
    layout.title = "UnitySure Policies";
    // Each column is a start and a width with a gap of 5 after it, as in 75 + 132 + 5 = 212.
    // Values in detail and total are matched by position.
    layout.columns = {{"Client ID", 0, 70},           {"Surname", 75, 132},          {"ID No", 212, 80},
                      {"Policy", 297, 60, Align::Right}, {"Premium", 362, 60, Align::Right},
                      {"Commission", 427, 60, Align::Right}};
    layout.footer = {};  // the page number only
    report::ReportWriter writer(layout);
    const auto amount = [](double v) { return format(v, "n_9.2"); };
    for (const auto& line : policies.lines)
        writer.detail({line.clientId, line.surname, line.idNumber, amount(line.cover), amount(line.cost),
                       amount(line.commission)});
    writer.total({"", "", "", amount(policies.premiumTotal), amount(policies.costTotal),
                  amount(policies.commissionTotal)});
    return writer.finish();
}

}  // namespace tova::insurer
