/*
 * Moves a client's account number to a new one in every file that holds it, all or nothing. The
 * request is first checked against the client file, then the dictionary files that are present are
 * resolved into targets. One pass over the rows looks for unique keys the new number would repeat,
 * and a second pass rewrites the rows inside a single transaction. Both passes share one row
 * walker, whose callback reports its own result through variables the caller captures.
 */
#include "utilities/account_number_change.h"

#include <memory>

#include "dictionary/records.h"
#include "dictionary/text.h"
#include "store/backend.h"
#include "store/error_report.h"
#include "store/file.h"
#include "utilities/any_record.h"

namespace tova::utilities {
namespace {


// One file to change, with its field positions looked up once so that the row walks need no search
// by name. Both pointers are borrowed: `file` points into the static list of accountFiles(), which
// is never altered once built.
struct Target {
    const dict::FileDef* def;
    const AccountFile* file;
    int number;
    // Index of the field set to 0 when a row changes, or -1 when the file's entry names none.
    int sent;
};

// The files that hold account numbers and are there; a file whose look-up fails is the
// failure (naming it in `failedFile`), never a file left out of the change.
store::Status targets(store::Database& db, std::vector<Target>& out, std::string& failedFile) {
    out.clear();
    for (const auto& f : accountFiles()) {
        const auto* def = dict::findFile(f.label);
        if (!def) continue;
        const store::TableStatus there = db.fileExists(def->label);
        if (there.failed()) {
            failedFile = def->label;
            return there;
        }
        // A file that is not there is no error: it has no rows to change.
        if (there.absent()) continue;
        out.push_back({def, &f, def->fieldIndex(f.numberField), f.sentField ? def->fieldIndex(f.sentField) : -1});
    }
    return store::Status::success();
}

bool holds(const Target& t, const void* record, const std::string& id) {
    // Both sides go through clip, so the stored text and the number asked for are compared in the
    // same form.
    return clip(dict::fieldText(*t.def, record, t.number)) == clip(id);
}

// Steps through every row of a file holding `id`; `each` returns false to stop.
template <class Each>
store::Status forEachRowOf(store::Database& db, const Target& t, const std::string& id, Progress& progress, Each each,
                           const FileStarted& fileStarted = {}) {
    // The file reads each row into this one buffer, so whatever a callback sets in it is what a
    // later put() writes.
    AnyRecord record(*t.def);
    store::FileBase file(db, *t.def, record.get());
    const auto records = file.count();
    // Only a walk given a callback announces its file, and an empty window text, as CLIENT has,
    // keeps that file unannounced.
    if (fileStarted && !t.file->windowText.empty()) fileStarted(t.file->windowText, records);
    ProgressCounter counter(progress, records);
    store::Status st = file.setFileOrder();
    while (st && (st = file.next())) {
        counter.step();
        if (!holds(t, record.get(), id)) continue;
        // A stop asked for by the callback counts as success here; the caller learns the reason
        // from its own captured variable.
        if (!each(file, record.get())) return store::Status::success();
    }
    // Running out of rows is the normal end. Any other status, including a failed setFileOrder()
    // that skipped the loop, goes back to the caller.
    return st.code == store::Err::EndOfFile ? store::Status::success() : st;
}

}  // namespace

const std::vector<AccountFile>& accountFiles() {
    static const std::vector<AccountFile> files = [] {
        std::vector<AccountFile> v = {
            {"AFFACT", "Affact file", "CLIENT_ID", "SENT"},     {"AUDIT", "Audit file", "CLIENT_ID", "SENT"},
            {"CLIENT", "", "CLIENT_ID", "SENT"},                {"INSURE", "Insure file", "CLIENT_ID", nullptr},
            {"LAY2DEP", "Lay2Dep file", "CLIENT_ID", nullptr},  {"LOANS", "Loans file", "CLIENT_ID", "SENT"},
            {"NREPAY", "NRepay file", "CLIENT_ID", nullptr},    {"ORIGLOAN", "OrigLoan file", "CLIENT_ID", "SENT"},
            {"ORIGSCED", "OrigSced file", "CLIENT_ID", "SENT"}, {"PAID", "Paid file", "CLIENT_ID", "SENT"},
            {"PENINT", "PenInt file", "CLIENT_ID", "SENT"},     {"QLOANS", "QLoans file", "CLIENT_ID", "SENT"},
            {"QSCHED", "QSched file", "CLIENT_ID", "SENT"},     {"SALENO", "SaleNo file", "CLIENT_ID", "SENT"},
            {"SCHEDULE", "Schedule file", "CLIENT_ID", "SENT"}, {"CSTAT", "Stat file", "CLIENT_ID", "SENT"},
            {"TEMSCH", "TemSch file", "CLIENT_ID", nullptr},    {"TOPUP", "TopUp file", "CLIENT_ID", nullptr},
            {"TRANSACT", "Transact file", "CLIENT_ID", nullptr},
        };
        // The files that also hold a client's number follow, so no row is left naming no client.
        for (const auto* def : dict::allFiles()) {
            if (def->kind != dict::FileKind::Store || def->fieldIndex("CLIENT_ID") < 0) continue;
            bool listed = false;
            // Compared by label, so a file in the table above, such as LOANS, is not added a
            // second time and keeps its own window text and sent field.
            for (const auto& f : v) listed = listed || f.label == def->label;
            if (!listed) v.push_back({def->label, def->label + " file", "CLIENT_ID", nullptr});
        }
        return v;
    }();
    return files;
}

store::ReadStatus isClientNumber(store::Database& db, const std::string& clientId) {
    store::File<rec::CLIENT> clients(db);
    clients.clear();
    clients.rec.CLIENT_ID = clientId;
    return clients.get(rec::CLIENT::Key::BY_CLIENT);
}

// Has three outcomes: a refusal text; an empty text with `read` failed, when a look-up could not
// be done; an empty text with `read` good, when the change may go on. A caller must therefore test
// both.
std::string accountChangeRefusal(store::Database& db, const std::string& oldId, const std::string& newId,
                                 store::Status& read) {
    read = store::Status::success();
    if (clip(oldId).empty()) return "Please enter the Old Account Number";
    if (clip(newId).empty()) return "Please enter the New Account Number";
    const store::ReadStatus oldClient = isClientNumber(db, oldId);
    if (oldClient.failed()) {
        read = oldClient;
        return {};
    }
    if (oldClient.found() == store::Found::NoRow) return "The Old Account Number does not belong to a client";
    const store::ReadStatus newClient = isClientNumber(db, newId);
    if (newClient.failed()) {
        read = newClient;
        return {};
    }
    // This also refuses a new number equal to the old one, since the old one has just been found
    // as a client.
    if (newClient.found() == store::Found::Row) return kNewNumberTaken;
    return {};
}

bool changeAccountNumber(store::Database& db, const std::string& oldId, const std::string& newId, Prompter& prompter,
                         Progress& progress, const FileStarted& fileStarted) {
    store::Status read;
    if (auto refusal = accountChangeRefusal(db, oldId, newId, read); !refusal.empty()) {
        prompter.inform(kAccountNumberError, refusal);
        return false;
    }
    // An empty refusal alone does not mean the numbers are good: a failed look-up gives one too.
    if (!read) {
        store::reportFileError(prompter, rec::CLIENT::def().label, read);
        return false;
    }
    auto fail = [&](const std::string& text) {
        prompter.inform(kAccountNumberError, text + "|Nothing was changed.");
        return false;
    };
    std::vector<Target> files;
    std::string unread;
    if (auto st = targets(db, files, unread); !st) return fail(unread + " could not be read (" + st.text + ").");

    // Every unique key that the new number would repeat is found before anything is written.
    for (const auto& t : files) {
        // Positions of the unique keys that have the account number among their parts; only these
        // can clash through the change.
        std::vector<int> keys;
        for (std::size_t k = 0; k < t.def->keys.size(); ++k) {
            const auto& key = t.def->keys[k];
            if (!key.unique) continue;
            for (const auto& part : key.parts)
                if (part.field == t.number) keys.push_back(static_cast<int>(k));
        }
        // With no such key the file needs no checking pass and is walked only once, for the change
        // itself.
        if (keys.empty()) continue;
        std::string clash;
        auto st = forEachRowOf(db, t, oldId, progress, [&](store::FileBase& file, void* record) {
            // The new number goes into the buffer before the keys are tested, so each is tested as
            // it would stand after the change. Without a put() the row on file stays as it was.
            dict::setFieldText(*t.def, record, t.number, newId);
            for (int k : keys)
                if (db.backend().keyTaken(*t.def, k, record, file.rowId())) clash = t.def->label;
            return clash.empty();
        });
        // Tested apart from the clash, because a walk stopped by a clash returns success.
        if (!st) return fail(t.def->label + " could not be read (" + st.text + ").");
        if (!clash.empty()) return fail("The New Account Number already exists in the " + clash + " file.");
    }

    // Every file changes in one frame; what stopped it is told once the frame has been rolled back.
    std::string stopped;
    {
        store::Transaction frame(db);
        if (!frame.ok()) stopped = "The files could not be locked (" + frame.status().text + ").";
        for (const auto& t : files) {
            // Also covers a transaction that did not start: no file is touched and the commit
            // below is skipped.
            if (!stopped.empty()) break;
            store::Status failed;
            auto st = forEachRowOf(db, t, oldId, progress, [&](store::FileBase& file, void* record) {
                dict::setFieldText(*t.def, record, t.number, newId);
                if (t.sent >= 0) dict::setFieldInt(*t.def, record, t.sent, 0);
                // Kept outside the lambda because returning false only stops the walk, which then
                // reports success; `failed` carries the reason out.
                failed = file.put();
                return failed.ok();
            }, fileStarted);
            // A walk that broke off by itself, on a read for instance, is treated like a failed
            // write.
            if (!st) failed = st;
            if (!failed.ok()) stopped = "The " + t.def->label + " file could not be changed (" + failed.text + ").";
        }
        // Commits only when every file went through; one failed row in the last file gives up the
        // changes to all the earlier ones.
        if (stopped.empty())
            if (auto st = frame.commit(); !st) stopped = "The change could not be saved (" + st.text + ").";
    }
    return stopped.empty() ? true : fail(stopped);
}

}  // namespace tova::utilities
