#pragma once
// The lists and forms of the users, the branches and the branch detail, built on the window
// kit's browse and update form. Each takes the caller's handle on its file and a request,
// and answers completed or cancelled.

#include <QWidget>

#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"
#include "store/file.h"
#include "ui/request.h"
#include "ui/update_form.h"
#include "ui/window_context.h"

namespace tova::core::ui {

// The program's one context (ui/window_context.h), under the name the windows use.
using tova::ui::WindowContext;

using tova::ui::Request;
using tova::ui::Response;

Response Browse_Branch(WindowContext& ctx, store::FileBase& branch, Request request);
Response UpdateBranch(WindowContext& ctx, store::FileBase& branch, Request request);
Response Browse_Branch_Detail(WindowContext& ctx, store::FileBase& detail, Request request);
Response UpdateBDetal(WindowContext& ctx, store::FileBase& detail, Request request);
Response BrowseBUsers(WindowContext& ctx, store::FileBase& users, Request request);
Response UpdateBUsers(WindowContext& ctx, store::FileBase& users, Request request);

}  // namespace tova::core::ui
