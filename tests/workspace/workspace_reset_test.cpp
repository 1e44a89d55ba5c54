// The client workspace read again after an action (the Query's write-off, a payment): the
// clerk stays on the client and the sale worked on, also when the action made the client
// inactive and the list leaves inactive clients out.

#include <QCheckBox>
#include <QTabWidget>

#include "workspace/ui/client_workspace.h"
#include "workspace/ui/record_list.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

using ui::ClientWorkspace;

class WorkspaceResetTest : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
        addClient("0010000004", "Botha");
        addLoan("0010000004", 1);
        addClient("0010000005", "Cele");
        addLoan("0010000005", 1);
        addLoan("0010000005", 2);
        addClient("0010000006", "Dlamini");
    }

    // The action a button of the Sales tab runs here: what a write-off does to the client
    // (handed over and inactive) when `writesOff`, else nothing; the workspace is read again.
    tova::ui::ProcedureTable queryRow(bool writesOff) {
        return tova::ui::ProcedureTable({{{tova::ui::Reach::Workspace, "?QUERY", core::Right::none(),
                                           [this, writesOff](ui::WindowContext& a) {
                                               if (writesOff) {
                                                   store::File<rec::CLIENT> client(*db);
                                                   client.clear();
                                                   client.rec.CLIENT_ID = a.sale->CLIENT_ID;
                                                   EXPECT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
                                                   client.rec.BLACKLISTED = 2;
                                                   client.rec.INACTIVE = 1;
                                                   EXPECT_TRUE(client.put());
                                               }
                                               return ui::After::Reset;
                                           }}}});
    }
};

TEST_F(WorkspaceResetTest, TheClerkStaysOnTheClientAndTheSaleWorkedOn) {
    struct Case {
        const char* name;
        bool writesOff;
        bool inactiveTicked;   // "Inactive" ticked before the action
        bool inactiveAfter;    // and after it
    };
    const Case cases[] = {
        {"an action that leaves the client active", false, false, false},
        {"write-off, active clients listed", true, false, true},
        {"write-off, inactive clients listed", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto table = queryRow(c.writesOff);
        core::ui::WindowContext ctx{*db, session, prompter, nullptr, nullptr};
        ctx.procedures = &table;
        ClientWorkspace window(ctx, Workspace::Full);
        window.start();
        window.inactiveBox()->setChecked(c.inactiveTicked);
        window.clients()->locate("0010000005");
        ASSERT_EQ(window.clients()->currentAs<rec::CLIENT>()->CLIENT_ID.str(), "0010000005");
        window.tabs()->setCurrentIndex(window.salesTab());
        ASSERT_EQ(window.sales()->rowCount(), 2);
        window.sales()->setCurrentRow(0);   // the first sale, not the last the tab opens on
        ASSERT_EQ(window.sales()->currentAs<rec::LOANS>()->LOAN_NO, 1);

        window.press("?QUERY");

        EXPECT_EQ(window.tabs()->currentIndex(), window.salesTab());
        EXPECT_EQ(session.CLIENT_ID, "0010000005");
        ASSERT_TRUE(window.sales()->currentAs<rec::LOANS>());
        EXPECT_EQ(window.sales()->currentAs<rec::LOANS>()->CLIENT_ID.str(), "0010000005");
        EXPECT_EQ(window.sales()->currentAs<rec::LOANS>()->LOAN_NO, 1);
        EXPECT_EQ(window.inactiveBox()->isChecked(), c.inactiveAfter);
        // Back on the client tab the list highlights the client, among every client shown.
        window.tabs()->setCurrentIndex(ClientWorkspace::ClientNoTab);
        EXPECT_EQ(window.clients()->currentAs<rec::CLIENT>()->CLIENT_ID.str(), "0010000005");
        EXPECT_EQ(window.clients()->rowCount(), 3);
        EXPECT_EQ(session.CLIENT_ID, "0010000005");

        store::File<rec::CLIENT> client(*db);
        client.clear();
        client.rec.CLIENT_ID = "0010000005";
        ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        client.rec.INACTIVE = 0;
        client.rec.BLACKLISTED = 0;
        ASSERT_TRUE(client.put());
    }
}

// A client deleted in the action is not followed: the list moves on to a client it shows.
TEST_F(WorkspaceResetTest, AClientNoLongerThereIsNotFollowed) {
    const tova::ui::ProcedureTable table({{{tova::ui::Reach::Workspace, "?QUERY", core::Right::none(),
                                            [this](ui::WindowContext& a) {
                                                store::File<rec::CLIENT> client(*db);
                                                client.clear();
                                                client.rec.CLIENT_ID = a.sale->CLIENT_ID;
                                                EXPECT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
                                                EXPECT_TRUE(client.del());
                                                return ui::After::Reset;
                                            }}}});
    core::ui::WindowContext ctx{*db, session, prompter, nullptr, nullptr};
    ctx.procedures = &table;
    ClientWorkspace window(ctx, Workspace::Full);
    window.start();
    window.clients()->locate("0010000005");
    window.tabs()->setCurrentIndex(window.salesTab());
    window.press("?QUERY");
    EXPECT_FALSE(window.inactiveBox()->isChecked());
    ASSERT_TRUE(window.clients()->currentAs<rec::CLIENT>());
    EXPECT_NE(window.clients()->currentAs<rec::CLIENT>()->CLIENT_ID.str(), "0010000005");
    EXPECT_EQ(session.CLIENT_ID, window.clients()->currentAs<rec::CLIENT>()->CLIENT_ID.str());
}

}  // namespace
}  // namespace tova::workspace::testing
