// The bureau's windows offscreen: "Select Job ID" refusing job 0 and asking before a received
// job goes again, the job form refusing to insert, and the enquiry row's form as the batch and
// the queue show it.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "bureau/bureau_login.h"
#include "bureau/ui/bureau_windows.h"
#include "bureau/ui/queue_windows.h"
#include "bureau_test_support.h"
#include "core/ui_support.h"
#include "store/file.h"
#include "ui/update_form.h"
#include "support/frame_probe.h"

using namespace tova;
using namespace tova::bureau;
using tova::core::testing::app;
using tova::core::testing::whenModal;

namespace {

struct BureauWindows : ::testing::Test {
    test::TempFolder tmp;
    Session session;
    std::unique_ptr<store::Database> db;
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    ScriptedPrompter prompter;

    void SetUp() override {
        app();
        store::Status st;
        db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
        store::File<rec::C5JOBID> jobs(*db);
        jobs.rec = {};
        jobs.rec.JOB_ID = 4711;
        jobs.rec.PROCESSED = 1;
        ASSERT_TRUE(jobs.add());
    }
    core::ui::WindowContext context() { return {*db, session, prompter, nullptr, nullptr}; }

    // What an enquiry row's form shows in view mode: its tab captions and which of the fields
    // that differ between the two files it has.
    struct Shown {
        std::vector<std::string> tabs;
        std::vector<std::string> lastTab;
    };
    template <class Rec>
    Shown viewEnquiry(tova::ui::Response (*form)(core::ui::WindowContext&, store::FileBase&, tova::ui::Request)) {
        store::File<Rec> row(*db);
        row.rec = {};
        row.rec.CLIENT_ID = "C1";
        row.rec.LOAN_NO = 1;
        EXPECT_TRUE(row.add());
        Shown shown;
        whenModal([&](QWidget* w) {
            auto* f = qobject_cast<tova::ui::UpdateForm*>(w);
            ASSERT_TRUE(f);
            QTimer::singleShot(5000, f, [f] { f->cancelButton()->click(); });   // never hang the suite
            for (int i = 0; i < f->tabs()->count(); ++i) shown.tabs.push_back(f->tabs()->tabText(i).toStdString());
            for (const char* field : {"LOAN_TYPE", "TOBPROC", "PASS_FLAG", "GENDER", "EXPIRY_DATE"})
                if (f->binding(field)) shown.lastTab.push_back(field);
            f->okButton()->click();
        });
        auto ctx = context();
        form(ctx, row, tova::ui::Request::View);
        return shown;
    }
};

TEST_F(BureauWindows, SelectJobRefusesZeroAndAsksAboutAReceivedJob) {
    struct Case {
        int answer;   // to "This job has been received!"
        std::optional<std::int32_t> chosen;
    };
    for (const auto& c : {Case{2, std::nullopt}, Case{1, 4711}}) {
        prompter.shown.clear();
        prompter.answer(1).answer(c.answer);   // OK to the refusal, then the question
        auto ctx = context();
        bureau::ui::SelectJobWindow window(ctx);
        bool stayedOpen = false;
        whenModal([&](QWidget*) {
            window.processButton()->click();   // still 0
            stayedOpen = window.isVisible() && window.focusWidget() == window.listButton();
            window.jobEntry()->setText("4711");
            window.processButton()->click();
        });
        EXPECT_EQ(window.choose(), c.chosen);
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(prompter.texts(), (std::vector<std::string>{
                                        "Job ID Error: Please select a JOB ID",
                                        "Batch Re-send: This job has been received!|Do you wish to re-send anyway?"}));
    }
}

TEST_F(BureauWindows, JobFormDoesNotInsert) {
    auto ctx = context();
    store::File<rec::C5JOBID> jobs(*db);
    EXPECT_EQ(bureau::ui::UpdateC5JobID(ctx, jobs, tova::ui::Request::Insert), tova::ui::Response::Cancelled);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Invalid Request: This form cannot be used to insert a record"});
    EXPECT_EQ(jobs.count(), 1);
}

TEST_F(BureauWindows, ConfirmMarksTheHighlightedLoanAndProcesses) {
    store::File<rec::C5BATCH> batch(*db);
    for (const char* client : {"C1", "C2"}) {
        batch.rec = {};
        batch.rec.CLIENT_ID = client;
        batch.rec.LOAN_NO = 1;
        batch.rec.LOAN_TYPE = "Short Term";
        batch.rec.IDENTITY_NUMBER = "8001015009087";
        ASSERT_TRUE(batch.add());
    }
    prompter.answer(1);   // proceed
    auto ctx = context();
    whenModal([](QWidget* w) {
        QPushButton* mark = nullptr;
        QPushButton* process = nullptr;
        for (auto* b : w->findChildren<QPushButton*>()) {
            if (b->text() == "&Mark") mark = b;
            if (b->text() == "&Process") process = b;
        }
        ASSERT_TRUE(mark && process);
        mark->click();      // the first row, C1, is highlighted
        process->click();
        w->close();
    });
    bureau::ui::Comp_Confirm(ctx);
    EXPECT_EQ(prompter.texts().back(), "Batch Confirmation: Batch Process completed.");
    EXPECT_EQ(session.CLIENT_ID, "C1");
    EXPECT_EQ(batch.count(), 0);
    store::File<rec::C5ENQ_GL> queue(*db);
    ASSERT_TRUE(queue.setFileOrder() && queue.next());
    EXPECT_EQ(queue.rec.CLIENT_ID.str(), "C2");
    EXPECT_FALSE(queue.next());
}

// One form for both files: the batch's tabs carry no hot key and end with the expiry date, the
// queue's are numbered hot keys and end with the pass flag and gender.
TEST_F(BureauWindows, EnquiryFormsShowTheirOwnCaptionsAndLastFields) {
    const auto batch = viewEnquiry<rec::C5BATCH>(bureau::ui::UpdateC5Batch);
    EXPECT_EQ(batch.tabs, (std::vector<std::string>{"1) General", "2) General (cont.)", "3) General (cont. 2)",
                                                    "4) General (cont. 3)"}));
    EXPECT_EQ(batch.lastTab, (std::vector<std::string>{"LOAN_TYPE", "TOBPROC", "EXPIRY_DATE"}));

    const auto queue = viewEnquiry<rec::C5ENQ_GL>(bureau::ui::UpdateC5Enq_Gl);
    EXPECT_EQ(queue.tabs, (std::vector<std::string>{"&1) General", "&2) General (cont.)", "&3) General (cont. 2)",
                                                    "&4) General (cont. 3)"}));
    EXPECT_EQ(queue.lastTab, (std::vector<std::string>{"LOAN_TYPE", "TOBPROC", "PASS_FLAG", "GENDER"}));
}

}  // namespace
