#pragma once
// The bureau's menu procedures and their windows: Send Batch File, Re-send Batch with its
// "Select Job ID" window, the job list and the job form.

#include "ui/window_fit.h"
#include <functional>
#include <optional>

#include "bureau/batch_send.h"
#include "core/ui/maintenance_windows.h"
#include "platform/workstation_settings.h"
#include "ui/procedure_table.h"
#include "ui/window_context.h"

class QLineEdit;
class QPushButton;

namespace tova::bureau::ui {

using tova::ui::Request;
using tova::ui::Response;

// The program's one context (ui/window_context.h).
using tova::ui::WindowContext;

void Comp_Send_Batch(WindowContext& ctx);
void Comp_Resend_Batch(WindowContext& ctx);

// The job list (C5JOBID by job number), opening on its last row; in select mode choosing a
// row completes it and leaves the row in `jobs`' buffer.
Response CompJobID(core::ui::WindowContext& ctx, store::FileBase& jobs, Request request);
// The form of one job; it does not insert.
Response UpdateC5JobID(core::ui::WindowContext& ctx, store::FileBase& job, Request request);

// The workspace's "&Register Client on CompuScan" and "&NLR Enqiry" (with this workstation's
// bureau), as rows of the program's procedure table.
tova::ui::ProcedureRows bureauActions(const WorkstationSettings& settings);

// "Browse the Batch file to be Processed": the prepared enquiries with "&Mark" and "&Process".
void Comp_Confirm(core::ui::WindowContext& ctx);
// The form of one prepared enquiry; it does not insert.
Response UpdateC5Batch(core::ui::WindowContext& ctx, store::FileBase& row, Request request);

// "Select Job ID": the job number, "..." for the job list, "&Process" and "&Cancel".
class SelectJobWindow : public tova::ui::Dialog {
    Q_OBJECT
public:
    SelectJobWindow(core::ui::WindowContext& ctx, QWidget* parent = nullptr);
    // The job to re-send; nothing when cancelled or when the user chose not to re-send a
    // received job.
    std::optional<std::int32_t> choose();

    QLineEdit* jobEntry() const { return entry_; }
    QPushButton* listButton() const { return list_; }
    QPushButton* processButton() const { return process_; }
    void process();

private:
    core::ui::WindowContext& ctx_;
    QLineEdit* entry_;
    QPushButton* list_;
    QPushButton* process_;
    std::optional<std::int32_t> chosen_;
};

}  // namespace tova::bureau::ui
