// The enquiry row's form as the batch window and the queue window show it: the same fields on
// the same four tabs, each window with its own tab captions and last fields.

#include <gtest/gtest.h>

#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "bureau/ui/bureau_windows.h"
#include "bureau/ui/queue_windows.h"
#include "bureau_test_support.h"
#include "core/ui_support.h"
#include "store/file.h"
#include "ui/update_form.h"

using namespace tova;
using tova::core::testing::app;
using tova::core::testing::whenModal;
using tova::ui::Request;
using tova::ui::UpdateForm;

namespace {

// Opens each window's form on a one-row file in view mode, notes what it shows and closes it
// again. view() does this for either record type: it adds a row, arms a callback for the modal
// form, runs the form, and returns what the callback collected. The test then compares captions
// and fields for the batch and the queue.
struct EnquiryForm : ::testing::Test {
    test::TempFolder tmp;
    Session session;
    std::unique_ptr<store::Database> db;
    ScriptedPrompter prompter;

    void SetUp() override {
        app();
        store::Status st;
        db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
    }
    // Built anew for each form from the fixture's members, so it must not outlive the fixture; db
    // has to be open because it is dereferenced here.
    core::ui::WindowContext context() { return {*db, session, prompter, nullptr, nullptr}; }

    // What the form shows in view mode: its tab captions and the fields of its last tab.
    struct Shown {
        std::vector<std::string> tabs;
        std::vector<std::string> lastTab;
    };
    // The record type picks the file and the function pointer picks the window; the two must
    // belong together, as in C5BATCH with UpdateC5Batch.
    template <class Rec>
    Shown view(tova::ui::Response (*form)(core::ui::WindowContext&, store::FileBase&, Request)) {
        store::File<Rec> row(*db);
        row.rec = {};
        row.rec.CLIENT_ID = "C1";
        row.rec.LOAN_NO = 1;
        EXPECT_TRUE(row.add());
        Shown shown;
        // Armed before form() is called, because the form is modal: its contents can be read only
        // while it is open, and shown must be filled by the time form() returns.
        whenModal([&](QWidget* w) {
            auto* f = qobject_cast<UpdateForm*>(w);
            ASSERT_TRUE(f);
            // Passing f as the timer's context drops the click if the form is destroyed before the
            // five seconds are over.
            QTimer::singleShot(5000, f, [f] { f->cancelButton()->click(); });   // never hang the suite
            for (int i = 0; i < f->tabs()->count(); ++i) shown.tabs.push_back(f->tabs()->tabText(i).toStdString());
            // The list covers both windows. A field that the record lacks, or that the form does
            // not bind, is left out, so one list serves both record types.
            for (const char* field : {"LOAN_TYPE", "TOBPROC", "PASS_FLAG", "GENDER", "EXPIRY_DATE"})
                if (Rec::def().fieldIndex(field) >= 0 && f->binding(field)) shown.lastTab.push_back(field);
            // Comes last, since clicking OK ends the form whose tabs and bindings were just read.
            f->okButton()->click();
        });
        // A named variable is needed, as the form takes the context by non-const reference.
        auto ctx = context();
        form(ctx, row, Request::View);
        return shown;
    }
};

}  // namespace

TEST_F(EnquiryForm, BatchAndQueueWindowsShowTheirOwnCaptionsAndLastFields) {
    const auto batch = view<rec::C5BATCH>(bureau::ui::UpdateC5Batch);
    EXPECT_EQ(batch.tabs, (std::vector<std::string>{"1) General", "2) General (cont.)", "3) General (cont. 2)",
                                                    "4) General (cont. 3)"}));
    EXPECT_EQ(batch.lastTab, (std::vector<std::string>{"LOAN_TYPE", "TOBPROC", "EXPIRY_DATE"}));

    const auto queue = view<rec::C5ENQ_GL>(bureau::ui::UpdateC5Enq_Gl);
    // The "&" is part of the caption: Qt makes the character after it the tab's shortcut key. The
    // batch window's captions have none.
    EXPECT_EQ(queue.tabs, (std::vector<std::string>{"&1) General", "&2) General (cont.)", "&3) General (cont. 2)",
                                                    "&4) General (cont. 3)"}));
    EXPECT_EQ(queue.lastTab, (std::vector<std::string>{"LOAN_TYPE", "TOBPROC", "PASS_FLAG", "GENDER"}));
}
