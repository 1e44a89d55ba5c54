/*
 * Keeps stock units in step with client invoices and posts an invoice when it is first printed. A
 * unit's state lies in two fields, BRANCH and SHNAME: the branch's own values while in stock,
 * kOnInvoiceBranch with kSoldName while on an invoice, and a blank branch with kSoldName once
 * sold. Saving a line moves a unit from the first state to the second, deleting a line or header
 * moves it back, and postInvoicePrint moves it to the third. Each of these changes runs in one
 * transaction with the invoice rows, so units and lines change together or not at all.
 */
#include "origination/invoicing.h"

#include <vector>

#include "core/config_row.h"
#include "dictionary/loan_type.h"
#include "dictionary/money.h"
#include "origination/issued_loan_row.h"
#include "origination/row_stamp.h"
#include "stock/record_buffer.h"
#include "stock/stock_units.h"
#include "store/error_report.h"
#include "store/file_failure.h"

namespace tova::origination {

using stock::addMovement;
using stock::recordOf;
using stock::setRecord;

namespace {

// The units carrying `code`, in key order.
store::Status unitsWithCode(store::Database& db, const std::string& code, std::vector<rec::STOCK>& units,
                            std::vector<std::int64_t>& rowIds) {
    // The set call positions the file at the code and next walks on from there, so the walk must
    // stop itself at the first row with a different code. Units and rowIds grow in parallel: the
    // same index means the same row.
    store::File<rec::STOCK> f(db);
    f.clear();
    f.rec.STOCKCODE = code;
    if (auto st = f.set(rec::STOCK::Key::BY_STOCKCODE); !st) return st;
    while (true) {
        auto st = f.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        if (!(f.rec.STOCKCODE == code)) return store::Status::success();
        units.push_back(f.rec);
        rowIds.push_back(f.rowId());
    }
}

// Both fields are needed: a unit already sold keeps kSoldName but has a blank branch, and must not
// match.
bool onInvoice(const rec::STOCK& unit) { return unit.BRANCH == kOnInvoiceBranch && unit.SHNAME == kSoldName; }

// Changes the unit carrying `code` that `pick` chooses; no unit chosen changes nothing.
template <class Pick, class Change>
store::Status changeUnit(store::Database& db, const std::string& code, Pick pick, Change change) {
    // The first unit in key order that pick accepts is changed, and the search ends there, so one
    // call alters at most one unit even when several share the code. An empty code counts as
    // success with nothing changed.
    std::vector<rec::STOCK> units;
    std::vector<std::int64_t> rowIds;
    if (code.empty()) return store::Status::success();
    if (auto st = unitsWithCode(db, code, units, rowIds); !st) return st;
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (!pick(units[i])) continue;
        store::File<rec::STOCK> f(db);
        // The copies in units serve only for choosing; the row is read again by its identity so
        // that put has a current record to write.
        if (auto st = f.reget(rowIds[i]); !st) return st;
        change(f.rec);
        return f.put();
    }
    return store::Status::success();
}

// The unit on an invoice with this code goes back to the branch's stock.
store::Status returnUnit(store::Database& db, const StockBranch& branch, const std::string& code) {
    // The choice rests on the code and the on-invoice state alone, since the unit row is not
    // checked against an invoice number. A unit already sold is left as it is.
    return changeUnit(db, code, onInvoice, [&](rec::STOCK& u) {
        u.BRANCH = branch.code;
        u.SHNAME = branch.shortName;
    });
}

// The lines of an invoice in key order, with their row identities.
store::Status linesOf(store::Database& db, const std::string& invoiceNo, std::vector<rec::INVD_C>& lines,
                      std::vector<std::int64_t>* rowIds = nullptr) {
    store::File<rec::INVD_C> f(db);
    f.clear();
    f.rec.INVNO = invoiceNo;
    if (auto st = f.set(rec::INVD_C::Key::BY_INVNO); !st) return st;
    while (true) {
        auto st = f.next();
        if (st.code == store::Err::EndOfFile) return store::Status::success();
        if (!st) return st;
        if (!(f.rec.INVNO == invoiceNo)) return store::Status::success();
        lines.push_back(f.rec);
        // Row identities are collected only for a caller that goes on to change or delete the
        // lines.
        if (rowIds) rowIds->push_back(f.rowId());
    }
}

// Returning the error without a commit is what undoes the work: the frame is rolled back when the
// caller leaves its scope.
store::Status commitOrKeep(store::Transaction& frame, store::Status st) {
    if (!st) return st;
    return frame.commit();
}

}  // namespace

// An empty branch id in the configuration is a success with an empty code, and unitAvailable then
// finds no branch stock. A missing BRANCH row only leaves the short name empty.
store::Status stockBranch(store::Database& db, StockBranch& out) {
    out = {};
    rec::CONFIG config;
    if (auto st = core::readConfig(db, config); st.failed()) return st;
    out.code = config.BRANCH_ID.str().substr(0, 3);
    if (out.code.empty()) return store::Status::success();
    store::File<rec::BRANCH> branch(db);
    branch.clear();
    branch.rec.BRANCH_ID = out.code;
    store::ReadStatus st = branch.get(rec::BRANCH::Key::BY_BRANCHID);
    if (st.failed()) return st;
    if (st) out.shortName = branch.rec.SHORTNAME.str();
    return store::Status::success();
}

double lineVat(double sell, double vatRate) { return vatIncluded(sell, vatRate); }

// A unit is free if it stands in the branch's stock, or if it is on an invoice under the code the
// edited line already holds. Without the second case, saving a line with its code unchanged would
// find its own unit taken.
bool unitAvailable(const rec::STOCK& unit, const std::string& branch, const std::string& ownCode) {
    if (!ownCode.empty() && unit.STOCKCODE == ownCode && onInvoice(unit)) return true;
    // The branch's own stock; the name tells a unit on an invoice apart should the branch
    // code itself read "000".
    return !branch.empty() && unit.BRANCH == branch && !(unit.SHNAME == kSoldName);
}

// Finding nothing is a success with found false; an error status means the stock file could not be
// read. An empty code finds nothing.
store::Status findAvailableUnit(store::Database& db, const std::string& branch, const std::string& code,
                                const std::string& ownCode, rec::STOCK& unit, bool& found) {
    found = false;
    if (code.empty()) return store::Status::success();
    std::vector<rec::STOCK> units;
    std::vector<std::int64_t> rowIds;
    if (auto st = unitsWithCode(db, code, units, rowIds); !st) return st;
    for (const auto& u : units)
        if (unitAvailable(u, branch, ownCode)) {
            unit = u;
            found = true;
            return store::Status::success();
        }
    return store::Status::success();
}

// Saves one line and moves its unit in the same frame. A changed code, say A to B, first checks
// that a B is free, then returns A to stock, records the movement, takes B and finally writes the
// line. Any error on the way skips the remaining steps and leaves the frame uncommitted.
store::Status saveInvoiceLine(store::Database& db, const Session& session, store::FileBase& line, bool isNew,
                              const std::string& oldCode, bool& unavailable) {
    unavailable = false;
    const auto l = recordOf<rec::INVD_C>(line);
    const std::string code = l.STOCK_CODE.str();
    StockBranch branch;
    if (auto read = stockBranch(db, branch); !read) return read;
    store::Transaction frame(db);
    store::Status st = frame.status();
    if (st) {
        // Read again inside the frame: another workstation may have taken the unit.
        rec::STOCK unit;
        bool found = false;
        st = findAvailableUnit(db, branch.code, code, isNew ? std::string() : oldCode, unit, found);
        if (st && !found) {
            // The flag lets the caller tell a taken unit from a NotFound that comes from the store
            // itself. A line with an empty code ends here too.
            unavailable = true;
            return store::Status::error(store::Err::NotFound);
        }
    }
    if (st && !isNew && !oldCode.empty() && oldCode != code) st = returnUnit(db, branch, oldCode);
    if (st) st = addMovement(db, code, "", l.INVNO.str(), session.today(), kSoldName);
    if (st) {
        const std::string own = isNew ? std::string() : oldCode;
        // Applies the same test to the same key order as findAvailableUnit did, so the pick
        // follows the rule that passed the line.
        st = changeUnit(
            db, code, [&](const rec::STOCK& u) { return unitAvailable(u, branch.code, own); },
            [](rec::STOCK& u) {
                u.BRANCH = kOnInvoiceBranch;
                u.SHNAME = kSoldName;
            });
    }
    if (st) st = isNew ? line.add() : line.put();
    return commitOrKeep(frame, st);
}

store::Status deleteInvoiceLine(store::Database& db, store::FileBase& line) {
    // The record is copied before del, because the stock code is still needed afterwards to return
    // the unit.
    const auto l = recordOf<rec::INVD_C>(line);
    StockBranch branch;
    if (auto read = stockBranch(db, branch); !read) return read;
    store::Transaction frame(db);
    store::Status st = frame.status();
    if (st) st = line.del();
    if (st) st = returnUnit(db, branch, l.STOCK_CODE.str());
    return commitOrKeep(frame, st);
}

// Removes the lines, returns their units and deletes the header last, all in one frame. The lines
// are gathered before the first deletion, so deleting does not disturb the walk that finds them.
store::Status deleteInvoiceHeader(store::Database& db, store::FileBase& header) {
    const auto h = recordOf<rec::INVH_C>(header);
    StockBranch branch;
    if (auto read = stockBranch(db, branch); !read) return read;
    store::Transaction frame(db);
    store::Status st = frame.status();
    std::vector<rec::INVD_C> lines;
    std::vector<std::int64_t> rowIds;
    if (st) st = linesOf(db, h.INVNO.str(), lines, &rowIds);
    // The loop condition includes st, so the first failure ends the loop and also skips the
    // header's deletion.
    for (std::size_t i = 0; st && i < lines.size(); ++i) {
        store::File<rec::INVD_C> f(db);
        st = f.reget(rowIds[i]);
        if (st) st = f.del();
        if (st) st = returnUnit(db, branch, lines[i].STOCK_CODE.str());
    }
    if (st) st = header.del();
    return commitOrKeep(frame, st);
}

// Joins the descriptions in key order: "TV" and "Lamp" give "TV, Lamp". The text is cut at 1024
// characters, and out stays empty when there are no lines or the read fails.
store::Status invoiceDescription(store::Database& db, const std::string& invoiceNo, std::string& out) {
    std::vector<rec::INVD_C> lines;
    out.clear();
    if (auto st = linesOf(db, invoiceNo, lines); !st) return st;
    std::string joined;
    for (const auto& l : lines) joined = joined.empty() ? l.DESCRIP.str() : joined + ", " + l.DESCRIP.str();
    out = joined.substr(0, 1024);
    return store::Status::success();
}

namespace {


enum class InvoiceStep { Posted, Copy, NotFound, Failed };

// Must run inside the caller's frame: it writes units, movements, the header and a TRANSACT row
// one after another and commits none of them. Only Posted may be committed, as Failed can leave
// part of the rows written.
InvoiceStep post(store::Database& db, Session& session, const std::string& invoiceNo, std::string& description,
                 store::FileFailure& failure) {
    store::File<rec::INVH_C> header(db);
    header.clear();
    header.rec.INVNO = invoiceNo;
    if (auto st = header.get(rec::INVH_C::Key::BY_INVNO); !st) {
        if (st.code == store::Err::NotFound) return InvoiceStep::NotFound;
        failure = {"INVH_C", st};
        return InvoiceStep::Failed;
    }
    // PRINTED 1 means the posting was done before, so a second print must not sell the units or
    // book the sale again.
    if (header.rec.PRINTED == 1) return InvoiceStep::Copy;

    std::vector<rec::INVD_C> lines;
    if (auto st = linesOf(db, invoiceNo, lines); !st) {
        failure = {"INVD_C", st};
        return InvoiceStep::Failed;
    }
    CentSum total, vat;
    description.clear();
    for (const auto& l : lines) {
        const std::string code = l.STOCK_CODE.str();
        // The unit on this invoice is sold; a code no unit carries changes no unit.
        auto st = changeUnit(
            db, code, onInvoice, [](rec::STOCK& u) {
                u.BRANCH = "";
                u.SHNAME = kSoldName;
            });
        if (!st) {
            failure = {"STOCK", st};
            return InvoiceStep::Failed;
        }
        if (st = addMovement(db, code, kSoldName, header.rec.CLIENT_ID.str(), header.rec.DATE, ""); !st) {
            failure = {"STKHIS", st};
            return InvoiceStep::Failed;
        }
        total += l.SELL;  // one unit a line, whatever its quantity says
        vat += l.VAT;
        const std::string d = l.DESCRIP.str();
        description = description.empty() ? d : description + ", " + d;
    }
    description = description.substr(0, 1024);
    // The totals and the printed flag go out in one put, so a header with PRINTED newly set also
    // has the amounts that issueLoanFromInvoice reads.
    header.rec.INV_TOT = total.amount();
    header.rec.INV_VAT = vat.amount();
    header.rec.PRINTED = 1;
    if (auto st = header.put(); !st) {
        failure = {"INVH_C", st};
        return InvoiceStep::Failed;
    }

    store::File<rec::TRANSACT> t(db);
    const std::string branch = session.BRANCH_ID.substr(0, 4);
    std::int64_t stamp = 0;
    if (auto st = nextFreeStamp(t, branch, *session.stamps, stamp); !st) {
        failure = {"TRANSACT", st};
        return InvoiceStep::Failed;
    }
    // Cleared after the stamp search, which works on this same file, so nothing left in the buffer
    // gets into the new row.
    t.clear();
    const auto& h = header.rec;
    t.rec.CLIENT_ID = h.CLIENT_ID.view();
    t.rec.LOAN_NO = 0;
    t.rec.LOAN_TYPE = kShortTerm;
    t.rec.ZDATE = h.DATE;
    t.rec.TYPE = "Sales";
    // The booking takes the totals just computed from the lines, so it agrees with the header.
    t.rec.CREDIT = h.INV_TOT;
    t.rec.VAT_AMOUNT = h.INV_VAT;
    t.rec.EXPENSE = "Sales " + h.CLIENT_ID.str();
    t.rec.VAT = vatFlag(h.INV_VAT);
    t.rec.REMARKS = ("Inv No " + h.INVNO.str()).substr(0, 30);
    t.rec.BRANCH_ID = branch;
    t.rec.X_DATE = session.today();
    t.rec.X_TIME = session.clock();
    t.rec.X_ID = session.LOGPROG.substr(0, 10);
    t.rec.ZUNIQUE = stampText(stamp);
    if (auto st = t.add(); !st) {
        failure = {"TRANSACT", st};
        return InvoiceStep::Failed;
    }
    return InvoiceStep::Posted;
}

}  // namespace

// Runs post in a frame of its own and repeats the whole attempt when the user asks for a retry.
// Posted and Copy both leave the invoice ready to print.
core::Result<InvoicePosting> postInvoicePrint(store::Database& db, Session& session, Prompter& prompter,
                                              const std::string& invoiceNo) {
    using Result = core::Result<InvoicePosting>;
    session.INVOICE_NO = invoiceNo;
    while (true) {
        // Declared inside the loop so that a retry starts without the failure or description of
        // the attempt before.
        store::FileFailure failure;
        std::string description;
        InvoiceStep step = InvoiceStep::Failed;
        {
            store::Transaction frame(db);
            // If the frame did not open, post is not called and step keeps its initial Failed.
            if (!frame.ok()) {
                failure = {"INVH_C", frame.status()};
            } else {
                step = post(db, session, invoiceNo, description, failure);
                if (step == InvoiceStep::Posted)
                    if (auto st = frame.commit(); !st) {
                        failure = {"INVH_C", st};
                        step = InvoiceStep::Failed;
                    }
            }
        }  // a frame left without its commit takes every row back
        // Handled after the frame has ended, so the messages below do not hold a transaction open.
        switch (step) {
        // The session gets the description only after the commit; a copy or a failure leaves
        // SALES_DESCRIP as it was.
        case InvoiceStep::Posted: session.SALES_DESCRIP = description; return Result::done(InvoicePosting::Posted);
        case InvoiceStep::Copy:
            prompter.inform("Invoice Copy", "Printing copy of Invoice");
            return Result::done(InvoicePosting::Copy);
        case InvoiceStep::NotFound: return Result::done(InvoicePosting::NotFound);
        case InvoiceStep::Failed:
            if (store::reportFileError(prompter, failure.file, failure.status)) continue;
            return Result::failed(failure.status);
        }
    }
}

}  // namespace tova::origination
