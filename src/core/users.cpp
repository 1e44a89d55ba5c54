#include "core/users.h"

#include "core/password.h"
#include "core/rights.h"
#include "store/error_report.h"

namespace tova::core {

bool mayInsertUser(const Session& session) { return session.USER_CODE == 1; }

bool mayChangeUser(const Session& session, int code, Prompter& prompter) {
    if (session.USER_CODE == 1) return true;
    if (code == session.USER_CODE) {
        prompter.inform("Edit Error", "You cannor edit your own settings!", Icon::Stop);
        return false;
    }
    if (code < session.USER_CODE) {
        prompter.inform("Edit Error", "You cannor edit someone more senior!", Icon::Stop);
        return false;
    }
    return true;
}

bool deleteUser(store::Database& db, int code, Prompter& prompter) {
    if (code == 1) {
        prompter.inform("Delete Error", "You cannot delete the System Adminstrator data", Icon::Stop);
        return false;
    }
    if (!prompter.confirm("Delete User", "Are you Absolutely Sure?")) return false;
    store::File<rec::BUSERS> users(db);
    users.clear();
    users.rec.CODE = static_cast<std::int16_t>(code);
    auto st = users.get(rec::BUSERS::Key::KEYCODE);
    if (st) {
        users.rec.STATUS = "DEL";
        st = users.put();
    }
    if (!st) {
        prompter.ask(store::formErrorMessage(rec::BUSERS::def(), store::FormAction::Change, st));
        return false;
    }
    return true;
}

UserForm::UserForm(store::Database& db, Session& session, Prompter& prompter)
    : db_(db), session_(session), prompter_(prompter), file_(db) {}

bool UserForm::open(Request request, int code) {
    request_ = request;
    password.clear();
    if (request == Request::Insert) {
        primeNewUser(user);
        // The code shown is the next one; the number itself is taken when the user is saved,
        // so an abandoned form reserves nothing.
        std::int16_t highest = 0;
        file_.clear();
        if (file_.setLast(rec::BUSERS::Key::KEYCODE) && file_.previous()) highest = file_.rec.CODE;
        user.CODE = static_cast<std::int16_t>(highest + 1);
        file_.clear();
    } else {
        file_.clear();
        file_.rec.CODE = static_cast<std::int16_t>(code);
        if (!file_.get(rec::BUSERS::Key::KEYCODE)) return false;
        user = file_.rec;
    }
    opening_ = user;
    return true;
}

std::string UserForm::caption() const {
    switch (request_) {
        case Request::Insert: return "Adding a Users Record";
        case Request::Change: return "Changing a Users Record";
        case Request::View: break;
    }
    return "View Record";
}

bool UserForm::checkUserName() {
    if (user.USERNAME.view().size() < 6) {
        prompter_.inform("User Name Error", "User Name must have at least 6 characters", Icon::Stop);
        return false;
    }
    return true;
}

bool UserForm::checkPassword() {
    const auto typed = clip(password).size();
    const bool required = request_ == Request::Insert;
    if ((required || typed > 0) && typed < 6) {
        prompter_.inform("Password Error", "Password must be at least 6 characters long", Icon::Stop);
        return false;
    }
    return true;
}

UserForm::Field UserForm::save() {
    if (request_ == Request::View) return Field::None;
    if (!checkUserName()) return Field::UserName;
    if (!checkPassword()) return Field::Password;

    rec::BUSERS record = user;
    if (!clip(password).empty()) {
        record.PASSWORD = hashPassword(password);
        if (record.PASSWORD.blank()) {
            prompter_.inform("Password Error", "The password could not be stored.", Icon::Stop);
            return Field::Password;
        }
    }

    bool written = false;
    store::FormAction action = request_ == Request::Insert ? store::FormAction::Insert : store::FormAction::Change;
    const dict::FileDef* failedFile = &rec::BUSERS::def();
    store::Status st;
    {
        store::Transaction frame(db_);
        st = frame.status();
        if (st) {
            file_.rec = record;
            st = request_ == Request::Insert ? file_.addNumbered(rec::BUSERS::Key::KEYCODE) : file_.put();
            written = st.ok();
        }
        if (st) {
            store::File<rec::AUDIT> audit(db_);
            for (const auto& right : auditedRights()) {
                const auto before = opening_.*(right.field);
                const auto after = file_.rec.*(right.field);
                if (before == after) continue;
                audit.clear();
                audit.rec.DATE = session_.today();
                audit.rec.CLIENT_ID = file_.rec.USERNAME.view();
                audit.rec.C_BEFORE = std::to_string(before);
                audit.rec.C_AFTER = std::to_string(after);
                audit.rec.DESCRIP = right.description;
                audit.rec.USERNAME = session_.LOGPROG;
                audit.rec.TIME = session_.clock();
                audit.rec.AMOUNT = 0;
                audit.rec.SENT = 0;
                if (st = audit.add(); !st) {
                    failedFile = &rec::AUDIT::def();
                    action = store::FormAction::Insert;
                    break;
                }
            }
        }
        if (st) st = frame.commit();
    }  // a frame left without commit rolls everything back
    if (!st) {
        // The frame undid the write: read the row back as it stands, so that the next
        // attempt changes exactly the row the form opened on.
        if (written && request_ == Request::Change) {
            file_.clear();
            file_.rec.CODE = user.CODE;
            file_.get(rec::BUSERS::Key::KEYCODE);
        }
        prompter_.ask(store::formErrorMessage(*failedFile, action, st));
        return Field::Other;
    }

    user = file_.rec;
    opening_ = user;
    password.clear();
    if (user.CODE == session_.USER_CODE) copyRights(user, session_);
    return Field::None;
}

}  // namespace tova::core
