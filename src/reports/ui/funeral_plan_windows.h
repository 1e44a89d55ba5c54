#pragma once
// The funeral plan's two small windows of the client form: the list of the plan's options
// (Browse_UnPol) and the form of one child covered by the plan (Update_XChild).

#include <QWidget>
#include <string>

#include "platform/prompter.h"
#include "store/file.h"
#include "ui/request.h"
#include "ui/update_form.h"

namespace tova::reports::ui {

// "UnitySure Policies": choose an option (the row is left in the caller's UNPOL handle).
tova::ui::Response Browse_UnPol(store::FileBase& unpol, tova::ui::Request request, QWidget* parent);

// "Children": one XCHILD row. A new child is primed with `clientId`, the client whose
// children the caller lists.
tova::ui::Response Update_XChild(store::FileBase& child, tova::ui::Request request, Prompter& prompter,
                                 tova::ui::FieldHistory* history, QWidget* parent, const std::string& clientId = {});

}  // namespace tova::reports::ui
