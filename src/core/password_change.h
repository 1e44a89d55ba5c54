#pragma once
// Change_Password: the logged-in user (the administrator, code 1, without a login) replaces
// their own password. The window runs each check as its entry is accepted and all of them
// again on OK.

#include <string>

#include "core/session.h"
#include "platform/prompter.h"
#include "store/database.h"

namespace tova::core {

class PasswordChange {
public:
    enum class Field { None, Old, New, Confirm };

    PasswordChange(store::Database& db, Session& session, Prompter& prompter);

    bool checkOld(const std::string& oldPassword);
    bool checkNew(const std::string& oldPassword, const std::string& newPassword);
    bool checkConfirm(const std::string& newPassword, const std::string& confirmation);

    // OK: the three checks in order; on the first failure its message and the field to go
    // back to; when all pass the new password's hash is stored (Field::None).
    Field accept(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation);

private:
    store::Database& db_;
    Session& session_;
    Prompter& prompter_;
};

}  // namespace tova::core
