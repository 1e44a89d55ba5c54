#pragma once
// The tabs of an enquiry row's form, built once for the two files that hold enquiry rows: the
// batch being prepared (C5BATCH) and the queue of enquiries waiting to be sent (C5ENQ_GL).

namespace tova::ui {
class UpdateForm;
}

namespace tova::bureau::ui {

// Which file the form shows. The two forms differ in their last fields (the batch row's expiry
// date, the queue row's pass flag and gender) and in their tab captions: the batch form's
// carry no hot key, the queue forms' have their number as hot key.
enum class EnquiryRow { Batch, Queue };

// Adds the four tabs ("1) General" to "4) General (cont. 3)") with every field of the row.
void addEnquiryTabs(tova::ui::UpdateForm& form, EnquiryRow row);

}  // namespace tova::bureau::ui
