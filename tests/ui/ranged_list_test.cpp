// A workspace's list (RangedList): its Insert / Change / Delete buttons.

#include <gtest/gtest.h>

#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "dictionary/records.h"
#include "store/file.h"
#include "ui/ranged_list.h"
#include "ui_test_support.h"

namespace tova::ui {
namespace {

using rec::BRANCH;

// The buttons are shown as the list's file allows and only when the list has a form; a
// press runs the form on the highlighted row, an insert with the linking fields set first.
TEST(RangedListButtons, ShownAsAllowedAndRunTheFormOnTheRow) {
    testing::app();
    testing::TempStore store;
    store::File<BRANCH> branch(store.db());
    for (const char* id : {"001", "002"}) {
        branch.clear();
        branch.rec.BRANCH_ID = id;
        ASSERT_TRUE(branch.add());
    }

    struct Seen {
        Request request;
        std::string id, name;
    };
    std::vector<Seen> seen;
    // A list of the branches on `buffer`; its form notes the request and the row it was given.
    auto branchList = [&](store::File<BRANCH>& buffer, bool withForm, bool canDelete) {
        RangedListDef def;
        def.caption = "Branches";
        def.key = "BY_BRANCHID";
        def.columns = {{"BRANCH_ID", "Branch Code"}};
        def.canDelete = canDelete;
        if (withForm)
            def.form = [&seen, &buffer](Request r, store::FileBase&) {
                seen.push_back({r, buffer.rec.BRANCH_ID.str(), buffer.rec.SHORTNAME.str()});
                return Response::Cancelled;
            };
        def.link = [&buffer](store::FileBase&) { buffer.rec.SHORTNAME = "Linked"; };
        auto list = std::make_unique<RangedList>(buffer, std::move(def));
        list->show();
        list->showWhole();
        return list;
    };

    struct Case {
        bool form, canDelete;
        bool insert, change, del;   // shown
    };
    for (const Case& c : {Case{true, true, true, true, true}, Case{true, false, true, true, false},
                          Case{false, true, false, false, false}}) {
        SCOPED_TRACE(std::to_string(c.form) + std::to_string(c.canDelete));
        store::File<BRANCH> buffer(store.db());
        auto list = branchList(buffer, c.form, c.canDelete);
        EXPECT_EQ(list->insertButton()->isVisible(), c.insert);
        EXPECT_EQ(list->changeButton()->isVisible(), c.change);
        EXPECT_EQ(list->deleteButton()->isVisible(), c.del);
        for (auto* b : {list->insertButton(), list->changeButton(), list->deleteButton()})
            EXPECT_FALSE(b->autoDefault());
    }

    store::File<BRANCH> buffer(store.db());
    auto list = branchList(buffer, true, true);
    list->setCurrentRow(1);
    list->changeButton()->click();
    list->deleteButton()->click();
    list->insertButton()->click();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].request, Request::Change);
    EXPECT_EQ(seen[0].id, "002");
    EXPECT_EQ(seen[1].request, Request::Delete);
    EXPECT_EQ(seen[1].id, "002");
    EXPECT_EQ(seen[2].request, Request::Insert);
    EXPECT_EQ(seen[2].id, "");
    EXPECT_EQ(seen[2].name, "Linked");
}

}  // namespace
}  // namespace tova::ui
