// The stock list with its movements and the stock form, the stock master and departments.

#include <QBoxLayout>
#include <algorithm>
#include <string>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

#include "core/ui/maintenance_windows.h"
#include "dictionary/records.h"
#include "stock/record_buffer.h"
#include "stock/stock_units.h"
#include "stock/ui/form_support.h"
#include "stock/ui/stock_windows.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/ranged_list.h"

namespace tova::stock::ui {

using tova::ui::BrowseDef;
using tova::ui::BrowseWindow;
using tova::ui::EntryBinding;
using tova::ui::Lookup;
using tova::ui::UpdateForm;

// Shows the units in the upper list and the movements of the highlighted one below. The row buffer
// must be a STOCK file, because the movements read the list's raw record bytes as rec::STOCK.
Response Browse_Stock(WindowContext& ctx, store::FileBase& stock, Request request) {
    BrowseDef def;
    def.title = "Browse the Stock file";
    def.message = "Browsing the Stock file";
    def.columns = {{"CODE", "Code"},
                   {"NUMBER", "Number", Qt::AlignRight},
                   {"DESCRIP", "Description"},
                   {"DEPART", "Department"},
                   {"SHNAME", "Branch"},
                   // Sized for the codes units get rather than the field's 25 characters, so
                   // that every column shows whole at 1366 x 768; a longer code still shows
                   // whole, the column widening to it.
                   {"STOCKCODE", "Stock Code", Qt::AlignLeft, "s" + std::to_string(kStockCodeChars),
                    [](const void* r) { return tova::ui::toQt(static_cast<const rec::STOCK*>(r)->STOCKCODE.view()); }},
                   {"COST", "Cost", Qt::AlignRight},
                   {"SELL", "Sell", Qt::AlignRight},
                   {"BRANCH", "Branch"}};
    // By Stock Code must stay last. For a lookup the rotate below brings the last tab to the front
    // and leaves the others in their order: Stock Code, Code, Number and so on.
    def.tabs = {{"By Code", "BY_CODE", "Code"},
                {"By Number", "BY_NUMBER", "Number"},
                {"By Description", "BY_DESCRIP", "Description"},
                {"By Department", "BY_DEPART", "Department"},
                {"By Branch", "BY_BRANCH", "Branch"},
                {"By Stock Code", "BY_STOCKCODE", "Stock Code"}};
    // A lookup is asked by stock code: it opens in that order, on the code it was given.
    if (request == Request::Select) std::rotate(def.tabs.begin(), def.tabs.end() - 1, def.tabs.end());
    def.alsoShows = {&rec::STKHIS::def()};   // the movements under the list
    // The form callback has to be set before the window exists, so it reaches the window through
    // this pointer, which is filled in once the list is built. Both this and `inner` are captured
    // by reference and are declared before the list, so they outlive it.
    BrowseWindow* shown = nullptr;
    // A context of its own, so that forms opened from the list get the list as their parent while
    // the caller's context keeps its parent.
    WindowContext inner{ctx.db, ctx.session, ctx.prompter, ctx.history, ctx.parent};
    def.form = [&inner, &shown](Request r, store::FileBase& row) {
        inner.parent = shown;
        return Update_Stock(inner, row, r);
    };
    BrowseWindow list(stock, std::move(def), request, ctx.parent);
    shown = &list;
    list.setObjectName("Browse_Stock");

    // The movements of the highlighted unit, read again whenever the list shows rows anew
    // (after a form too, so that a new movement shows at once).
    store::File<rec::STKHIS> historyFile(ctx.db);
    tova::ui::RangedListDef movementDef;
    movementDef.caption = "Movement";
    // Must be the key led by STOCKCODE, since that is the field showMovements fills in for the
    // range.
    movementDef.key = "BY_STOCKCODE";
    movementDef.columns = {{"DATE", "Date", Qt::AlignLeft, "d06"},
                           {"SHNAME", "Branch"},
                           {"REMARKS", "Remarks"},
                           {"STOCKCODE", "Stock Code"},
                           {"BRANCH", ""}};
    auto* movements = new tova::ui::RangedList(historyFile, std::move(movementDef), &list);
    movements->setObjectName("Movement");
    // Placed above the last two items of the window's layout, with a stretch of 1: in a layout of
    // four items it goes in at index 2. If the layout is not a box layout, the movements are not
    // placed in it.
    if (auto* box = qobject_cast<QBoxLayout*>(list.layout())) box->insertWidget(box->count() - 2, movements, 1);
    auto showMovements = [&list, movements] {
        const auto* row = list.current();
        // An empty list has no current row, and the movements of the row shown before must not
        // stay on screen.
        if (!row) {
            movements->showEmpty();
            return;
        }
        rec::STKHIS h;
        // Blanks the whole record through its file definition, so that the stock code is the only
        // value the range is given.
        rec::STKHIS::def().clear(&h);
        h.STOCKCODE = reinterpret_cast<const rec::STOCK*>(row->record.data())->STOCKCODE.view();
        movements->setRange(&h);
    };
    QObject::connect(&list.model(), &QAbstractItemModel::modelReset, &list, showMovements);
    QObject::connect(&list.model(), &QAbstractItemModel::dataChanged, &list, showMovements);
    // Qt gives a view a new selection model when its model is replaced, so this connection holds
    // only while the list keeps its present model.
    QObject::connect(list.list()->selectionModel(), &QItemSelectionModel::currentRowChanged, &list,
                     [showMovements](const QModelIndex&) { showMovements(); });
    list.resize(820, 600);
    // The callbacks hold references to locals of this function, so the list has to run to its end
    // here.
    return list.run();
}

Response Update_Stock(WindowContext& ctx, store::FileBase& stock, Request request) {
    // Read before the form can write to the buffer: after an edit the branch the unit came from
    // could no longer be found there. It stays empty for any request but a change.
    const std::string oldBranch = request == Request::Change ? recordOf<rec::STOCK>(stock).BRANCH.str() : "";
    UpdateForm form(stock, request, ctx.prompter, "Stock", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("General");
    auto* code = form.addEntry("Code", "CODE");
    auto* number = form.addEntry("Number", "NUMBER", 0);
    form.addEntry("Description", "DESCRIP");
    auto* department = form.addEntry("Department", "DEPART");
    auto* branch = form.addEntry("Branch", "BRANCH");
    auto* shortName = form.addEntry("", "SHNAME");
    shortName->setReadOnly(true);
    form.addEntry("Cost Price", "COST", 2);
    form.addEntry("Selling Price", "SELL", 2);
    auto* stockCodeEntry = form.addEntry("Stock Code", "STOCKCODE");
    // The stock code is put together from the code and number, so it is not typed.
    stockCodeEntry->setReadOnly(true);

    // The capture copies the entry pointers, not their contents, so each call reads what the
    // entries hold at that moment. The number is read with numberSoFar because this also runs
    // while it is still being typed.
    auto rebuild = [=] { stockCodeEntry->setValue(stockCode(code->value(), static_cast<int>(number->numberSoFar()))); };
    // textEdited fires for typing but not for setText, so a code filled in by the program does not
    // reach this connection.
    QObject::connect(code->entry(), &QLineEdit::textEdited, &form, rebuild);
    QObject::connect(number->entry(), &QLineEdit::textEdited, &form, rebuild);

    // Choosing a master code takes the code only.
    form.addLookup(code, tova::ui::lookupIn(ctx.db, rec::STKMAS::def(), "CODE",
                                            [&ctx](Request r, store::FileBase& row) { return Browse_Stock_Master(ctx, row, r); }));
    // Rebuilds when the code entry is left as well, to cover a code that was not typed. Qt runs
    // slots in the order they were connected, so anything the lookup attached to this signal
    // beforehand has already run.
    QObject::connect(code->entry(), &QLineEdit::editingFinished, &form, rebuild);
    // Departments are matched by NAME, and the same browse window serves for picking one and for
    // maintaining them.
    form.addLookup(department, tova::ui::lookupIn(ctx.db, rec::DEPAT::def(), "NAME",
                                                  [&ctx](Request r, store::FileBase& row) {
                                                      return Browse_Department(ctx, row, r);
                                                  }));

    // The branch: its first three characters name a branch, or one is picked; its short
    // name shows beside it.
    store::File<rec::BRANCH> branches(ctx.db);
    // Both callbacks capture locals by reference, so the lookup may only be used while this
    // function is running, which form.run() at the end ensures.
    Lookup branchLookup;
    branchLookup.file = branches.label();
    // Does more than check: on a match it also fills in the full branch code and the short name. A
    // typed "ABCD" is looked up as "ABC" and then replaced by the code found.
    branchLookup.exists = [&](const std::string& value) -> store::ReadStatus {
        branches.clear();
        branches.rec.BRANCH_ID = value.substr(0, 3);
        auto st = branches.get(rec::BRANCH::Key::BY_BRANCHID);
        // Returned before either entry is touched, so a value that names no branch stays as it was
        // typed.
        if (!st) return st;
        branch->setValue(branches.rec.BRANCH_ID.str());
        shortName->setValue(branches.rec.SHORTNAME.str());
        return st;
    };
    // The buffer is given the present value before the window opens and holds the chosen row
    // afterwards. Leaving without a choice returns nullopt, and the short name is not changed.
    branchLookup.choose = [&](const std::string& value) -> std::optional<std::string> {
        branches.clear();
        branches.rec.BRANCH_ID = value;
        if (core::ui::Browse_Branch(ctx, branches, Request::Select) != Response::Completed) return std::nullopt;
        // Set here because only the branch code is handed back to the lookup.
        shortName->setValue(branches.rec.SHORTNAME.str());
        return branches.rec.BRANCH_ID.str();
    };
    form.addLookup(branch, branchLookup);
    // Without this, emptying the branch would leave the short name of the previous one showing.
    QObject::connect(branch->entry(), &QLineEdit::editingFinished, &form, [branch, shortName] {
        if (branch->value().empty()) shortName->setValue("");
    });

    // Inserts and changes go through the stock unit functions instead of the form's own save, and
    // a change also passes the old branch for comparison with the new one. For other requests the
    // form's save is left as it is.
    if (request == Request::Insert || request == Request::Change) {
        form.save = [&] {
            return request == Request::Insert ? addStockUnit(ctx.db, ctx.session, stock)
                                              : changeStockUnit(ctx.db, ctx.session, stock, oldBranch);
        };
    }
    return form.run();
}

// Serves both as a maintenance list and as the picker behind the Code entry of Update_Stock; the
// request decides which.
Response Browse_Stock_Master(WindowContext& ctx, store::FileBase& master, Request request) {
    BrowseDef def;
    def.title = "Stock Master";
    def.message = "Browsing the StkMas file";
    def.columns = {{"CODE", "Code"},
                   {"DESCRIP", "Descrip"},
                   {"COST", "Cost", Qt::AlignRight},
                   {"SELL", "Sell", Qt::AlignRight},
                   {"STOCKCODE", "Stock Code"}};
    // By Code stands first because Update_Stock looks a master up by CODE, so the tabs need no
    // rotating here.
    def.tabs = {{"By Code", "BY_CODE", "Code"}, {"By Description", "BY_DESCRIP", "Description"}};
    def.form = [&ctx](Request r, store::FileBase& row) { return Update_StkMas(ctx, row, r); };
    BrowseWindow list(master, std::move(def), request, ctx.parent);
    list.setObjectName("Browse_Stock_Master");
    return list.run();
}

// No save of its own is set, so the form stores the row itself. The department is looked up by
// name in the same way as on the stock form.
Response Update_StkMas(WindowContext& ctx, store::FileBase& master, Request request) {
    UpdateForm form(master, request, ctx.prompter, "Stock Master", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("General");
    form.addEntry("Code", "CODE");
    form.addEntry("Description", "DESCRIP");
    form.addEntry("Cost", "COST", 2);
    form.addEntry("Selling", "SELL", 2);
    auto* department = form.addEntry("Department", "DEPART");
    form.addLookup(department, tova::ui::lookupIn(ctx.db, rec::DEPAT::def(), "NAME",
                                                  [&ctx](Request r, store::FileBase& row) {
                                                      return Browse_Department(ctx, row, r);
                                                  }));
    return form.run();
}

// Reached as a lookup from both the stock form and the stock master form. Its only tab is by name,
// which is also the field those lookups ask by.
Response Browse_Department(WindowContext& ctx, store::FileBase& department, Request request) {
    BrowseDef def;
    def.title = "Department";
    def.message = "Browsing the Depat file";
    def.columns = {{"NAME", "Name"}};
    def.tabs = {{"By Name", "BY_NAME", "Department"}};
    // Holds the caller's context by reference, which is sound because the list finishes running
    // before this function returns.
    def.form = [&ctx](Request r, store::FileBase& row) { return Update_Department(ctx, row, r); };
    BrowseWindow list(department, std::move(def), request, ctx.parent);
    list.setObjectName("Browse_Department");
    return list.run();
}

// A department consists of its name alone on this form, and the row is stored by the form's own
// save.
Response Update_Department(WindowContext& ctx, store::FileBase& department, Request request) {
    UpdateForm form(department, request, ctx.prompter, "Department", ctx.parent);
    form.setHistory(ctx.history);
    form.addTab("General");
    form.addEntry("Department", "NAME");
    return form.run();
}

}  // namespace tova::stock::ui
