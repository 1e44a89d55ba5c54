/*
 * Decides who may edit or delete a user, and carries a user's record from the shared file handle
 * into a form and back. UserForm.open fills the editable copy and keeps a second one as the
 * baseline for the audit; save then runs the checks, the transaction and the refresh of the
 * session's rights, in that order. The file handle is shared with the caller, so each read or
 * write here also moves the caller's buffer. A lower user code means more seniority, and code 1 is
 * the administrator.
 */
#include "core/users.h"

#include <cstring>

#include "core/password.h"
#include "core/rights.h"
#include "store/error_report.h"

namespace tova::core {

bool mayInsertUser(const Session& session) { return session.USER_CODE == 1; }

// The order of the tests matters: the administrator passes first, so code 1 may edit even its own
// record. For a session with code 5, a target of 7 is allowed, 5 is refused as the user's own
// record and 3 as more senior.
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
    // The row is read in full before the status changes, so the put writes every other field back
    // as it was stored. A failed read skips the put and reaches the same error message below.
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

UserForm::UserForm(store::Database& db, Session& session, Prompter& prompter, store::FileBase& users)
    : db_(db), session_(session), prompter_(prompter), file_(users) {}

// Copies the handle's raw buffer into a typed record. The handle must be one on BUSERS, because
// sizeof r bytes are taken without a check of the buffer's length.
rec::BUSERS UserForm::handleRecord() const {
    rec::BUSERS r;
    const auto bytes = file_.saveBuffer();
    std::memcpy(static_cast<void*>(&r), bytes.data(), sizeof r);
    return r;
}

// The reverse of handleRecord: it replaces the handle's whole buffer, so callers that only want to
// set a key pass an otherwise fresh record.
void UserForm::setHandleRecord(const rec::BUSERS& record) {
    std::vector<char> bytes(sizeof record);
    std::memcpy(bytes.data(), static_cast<const void*>(&record), sizeof record);
    file_.restoreBuffer(bytes);
}

bool UserForm::open(Request request, int code) {
    request_ = request;
    password.clear();
    if (request == Request::Insert) {
        primeNewUser(user);
        // The code shown is the next one; the number itself is taken when the user is saved,
        // so an abandoned form reserves nothing.
        store::File<rec::BUSERS> probe(db_);
        // Stays 0 when the file has no rows, which makes the first code shown 1. With a highest
        // code of 41 the form shows 42.
        std::int16_t highest = 0;
        store::ReadStatus last = probe.setLast(rec::BUSERS::Key::KEYCODE);
        if (last) last = probe.previous();
        // Finding no row is not a failure here; only a read that went wrong stops the form from
        // opening.
        if (last.failed()) {
            store::reportFileError(prompter_, rec::BUSERS::def().label, last);
            return false;
        }
        if (last.found() == store::Found::Row) highest = probe.rec.CODE;
        user.CODE = static_cast<std::int16_t>(highest + 1);
        file_.clear();
        setHandleRecord(user);
    } else {
        // A read is needed when a code is given or the handle holds no row. Otherwise, with code
        // 0, the row already in the buffer is used as it stands.
        if (code != 0 || !file_.hasRow()) {
            file_.clear();
            rec::BUSERS key;
            key.CODE = static_cast<std::int16_t>(code);
            setHandleRecord(key);
            const store::ReadStatus read = file_.get(static_cast<int>(rec::BUSERS::Key::KEYCODE));
            // Only a real failure is reported; a user that was not found returns false without a
            // message, leaving that to the caller.
            if (read.failed()) store::reportFileError(prompter_, rec::BUSERS::def().label, read);
            if (!read) return false;
        }
        user = handleRecord();
    }
    // The baseline that write compares the audited rights against. For an insert it is the primed
    // user, so rights left at their primed values produce no audit rows.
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
    // On an insert an empty password has length 0 and is refused. On a change length 0 passes and
    // keeps the stored hash, while a length of 3 is refused in both cases.
    if ((required || typed > 0) && typed < 6) {
        prompter_.inform("Password Error", "Password must be at least 6 characters long", Icon::Stop);
        return false;
    }
    return true;
}

UserForm::Field UserForm::validate() {
    if (!checkUserName()) return Field::UserName;
    if (!checkPassword()) return Field::Password;
    return Field::None;
}

store::Status UserForm::write() {
    // Works on a copy, so that a failed save leaves the user's entries, and the typed password, in
    // the form for another attempt.
    rec::BUSERS record = user;
    if (!clip(password).empty()) {
        // Hashed before the transaction starts: a blank result returns here with nothing written,
        // so a blank hash never replaces the stored one.
        record.PASSWORD = hashPassword(password);
        if (record.PASSWORD.blank()) return store::Status::error(store::Err::System, "the password could not be hashed");
    }

    bool written = false;
    store::Status st;
    {
        // The inner block sets the frame's lifetime. It must end before the row is read back
        // further down, since the rollback happens when the frame is destroyed.
        store::Transaction frame(db_);
        st = frame.status();
        if (st) {
            setHandleRecord(record);
            st = request_ == Request::Insert ? file_.addNumbered(static_cast<int>(rec::BUSERS::Key::KEYCODE))
                                             : file_.put();
            // Remembers that the put or add itself worked, because st may still turn into a
            // failure at an audit row or at the commit.
            written = st.ok();
        }
        if (st) record = handleRecord();   // with the code given on insert
        if (st) {
            store::File<rec::AUDIT> audit(db_);
            for (const auto& right : auditedRights()) {
                // Compares each audited right with its value at opening. A right going from 0 to 1
                // gives one row with those two numbers as text; an unchanged right gives none.
                const auto before = opening_.*(right.field);
                const auto after = record.*(right.field);
                if (before == after) continue;
                audit.clear();
                audit.rec.DATE = session_.today();
                audit.rec.CLIENT_ID = record.USERNAME.view();
                audit.rec.C_BEFORE = std::to_string(before);
                audit.rec.C_AFTER = std::to_string(after);
                audit.rec.DESCRIP = right.description;
                audit.rec.USERNAME = session_.LOGPROG;
                audit.rec.TIME = session_.clock();
                audit.rec.AMOUNT = 0;
                audit.rec.SENT = 0;
                // The break leaves the failed status in st, which skips the commit below, so the
                // user's record is undone along with the audit rows.
                if (st = audit.add(); !st) break;
            }
        }
        if (st) st = frame.commit();
    }  // a frame left without commit rolls everything back
    if (!st) {
        // The frame undid the write: read the row back as it stands, so that the next
        // attempt changes exactly the row the form opened on.
        if (written && request_ == Request::Change) {
            rec::BUSERS key;
            key.CODE = user.CODE;
            file_.clear();
            setHandleRecord(key);
            // When even that read fails the form holds no row: that failure is the one to show.
            if (auto reread = file_.get(static_cast<int>(rec::BUSERS::Key::KEYCODE)); !reread) return reread;
        }
        return st;
    }
    // Reached only after the commit. The saved record becomes the new baseline, so a second save
    // from the same form audits only what changed since this one.
    user = record;
    opening_ = user;
    password.clear();
    return st;
}

void UserForm::saved() {
    // Changes to another user's record do not touch the running session; only the logged-in user's
    // own rights take effect at once.
    if (user.CODE == session_.USER_CODE) copyRights(user, session_);
}

UserForm::Field UserForm::save() {
    // View mode returns the same value as a successful save, so callers cannot tell the two apart
    // from the result.
    if (request_ == Request::View) return Field::None;
    if (auto field = validate(); field != Field::None) return field;
    if (auto st = write(); !st) {
        prompter_.ask(store::formErrorMessage(
            rec::BUSERS::def(), request_ == Request::Insert ? store::FormAction::Insert : store::FormAction::Change, st));
        return Field::Other;
    }
    saved();
    return Field::None;
}

}  // namespace tova::core
