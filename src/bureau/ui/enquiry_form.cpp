/*
 * Fills a form with the fields of an enquiry row, shared by the batch and queue files so that
 * their common fields stay alike. Fields are bound by column name as text, so a misspelt or
 * renamed column is not caught by the compiler. The calls name no tab, so their order alone
 * decides where a field appears.
 */
#include "bureau/ui/enquiry_form.h"

#include <QString>

#include "ui/update_form.h"

namespace tova::bureau::ui {

void addEnquiryTabs(tova::ui::UpdateForm& form, EnquiryRow row) {
    const bool queue = row == EnquiryRow::Queue;
    auto tab = [&form, queue](const char* caption) {
        // For the queue "1) General" becomes "&1) General", which makes 1 the hot key; the batch
        // caption is passed unchanged.
        form.addTab(queue ? QStringLiteral("&") + QString::fromUtf8(caption) : QString::fromUtf8(caption));
    };
    tab("1) General");
    form.addEntry("&Trans Type:", "TRANS_TYPE");
    form.addEntry("&Trans Sub Type:", "TRANS_SUB_TYPE");
    form.addEntry("&Reference No:", "REFERENCE_NO", 0);
    form.addEntry("&Trans Created Date:", "TRANS_CREATED_DATE");
    form.addEntry("&Trans Created Time:", "TRANS_CREATED_TIME");
    form.addEntry("&Country of Orig:", "COUNTRY_OF_ORIG");
    form.addEntry("CC enquiry:", "CC_ENQUIRY");
    form.addEntry("NLR enquiry:", "NLR_ENQUIRY");
    form.addEntry("Con enquiry:", "CON_ENQUIRY");
    form.addEntry("&Identity Number:", "IDENTITY_NUMBER");
    tab("2) General (cont.)");
    form.addEntry("&Client No:", "SURNAME");
    form.addEntry("Forename 1:", "FORENAME1");
    form.addEntry("Forename 2:", "FORENAME2");
    form.addEntry("Forename 3:", "FORENAME3");
    form.addEntry("Con date of birth:", "CON_DATE_OF_BIRTH");
    form.addEntry("Con Curr add 1:", "CON_CURR_ADD_1");
    form.addEntry("Con Curr add 2:", "CON_CURR_ADD_2");
    form.addEntry("Con Curr add 3:", "CON_CURR_ADD_3");
    form.addEntry("Con Curr add 4:", "CON_CURR_ADD_4");
    form.addEntry("Con Curr add post code:", "CON_CURR_ADD_POST_CODE");
    tab("3) General (cont. 2)");
    form.addEntry("Con Home tel code:", "CON_HOME_TEL_CODE");
    form.addEntry("Con Home tel no:", "CON_HOME_TEL_NO");
    form.addEntry("Con Work tel code:", "CON_WORK_TEL_CODE");
    form.addEntry("Con Work tel no:", "CON_WORK_TEL_NO");
    form.addEntry("Con Cell tel no:", "CON_CELL_TEL_NO");
    form.addEntry("NLR Loan amt:", "NLR_LOAN_AMT", 0);
    form.addEntry("Job ID:", "JOBID", 0);
    form.addEntry("Finished:", "FINISHED", 0);
    form.addEntry("Client ID:", "CLIENT_ID");
    form.addEntry("Loan No:", "LOAN_NO", 0);
    tab("4) General (cont. 3)");
    form.addEntry("Loan Type:", "LOAN_TYPE");
    form.addEntry("To BP roc:", "TOBPROC", 0);
    // The fields above are asked of both files, while those below exist for one kind of row. A new
    // field belongs above only if both C5BATCH and C5ENQ_GL have its column.
    if (queue) {
        form.addEntry("Pass Flag:", "PASS_FLAG");
        form.addEntry("Gender:", "GENDER");
    } else {
        // The one field here added as a date; the created date and the date of birth are plain
        // entries.
        form.addDate("Expiry Date:", "EXPIRY_DATE");
    }
}

}  // namespace tova::bureau::ui
