// The online enquiry's windows offscreen: the call runs on a worker thread under the wait
// window, and the in-program viewer shows a result page until it is closed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTextBrowser>
#include <fstream>
#include <thread>

#include "bureau/ui/bureau_windows.h"
#include "bureau/ui/online_enquiry_window.h"
#include "bureau_test_support.h"
#include "core/ui_support.h"
#include "store/file.h"
#include "workspace/ui/workspace_actions.h"

using namespace tova;

namespace {

using tova::core::testing::app;

// The callable writes its thread id into a local that the test reads without a lock, which holds
// only because the runner hands back the result after the call has ended.
TEST(OnlineEnquiryWindows, TheCallRunsOnAWorkerUnderTheWaitWindow) {
    app();
    const auto main = std::this_thread::get_id();
    // A default-constructed id belongs to no thread, so the inequality below would also pass if
    // the callable never ran; the returned 316 is what proves that it did.
    std::thread::id ran;
    auto run = bureau::ui::workerRunner(nullptr);
    EXPECT_EQ(run([&] {
                  ran = std::this_thread::get_id();
                  return 316;
              }),
              316);
    EXPECT_NE(ran, main);
}

TEST(OnlineEnquiryWindows, TheViewerShowsThePageAndWaitsForItsClosing) {
    app();
    test::TempFolder tmp;
    const auto page = tmp.path / "Enq_8001015009087_NLR.HTML";
    // The temporary stream is flushed and closed at the end of this statement, so the whole page
    // is on disk before the viewer reads it.
    std::ofstream(page) << "<html><body><p>Enquiry reference: START_ENQ_REF_NUMBER##NLR00000001##END_ENQ_REF_NUMBER"
                           "</p><script>document.write('run')</script></body></html>";
    bureau::ui::PageViewer viewer(nullptr);
    QString shown, title;
    // The hook is set before open(), which returns only once the window is closed; the texts are
    // copied out for checking afterwards.
    viewer.onShow = [&](QDialog& window, QTextBrowser& browser) {
        title = window.windowTitle();
        shown = browser.toPlainText();
        EXPECT_FALSE(browser.openLinks());
        // Queued, the accept runs from the event loop after this hook has returned, and ends the
        // wait in open().
        QMetaObject::invokeMethod(&window, &QDialog::accept, Qt::QueuedConnection);
    };
    EXPECT_TRUE(viewer.open(page));
    EXPECT_EQ(title, "Enq_8001015009087_NLR.HTML");
    EXPECT_TRUE(shown.contains("NLR00000001"));
    // The script holds the only "run" in the page, so finding it would mean script text or output
    // had reached the display.
    EXPECT_FALSE(shown.contains("run")) << "scripts are not run";
}

// The workspace's "&NLR Enqiry" is registered with the bureau's buttons (so the button is
// enabled) and acts on the highlighted client only.
TEST(OnlineEnquiryWindows, TheWorkspaceButtonAsksAboutTheHighlightedClient) {
    app();
    test::TempFolder tmp;
    store::Status st;
    auto db = store::Database::open(tmp.path, "owner-secret", store::Database::Mode::CreateNew, st);
    ASSERT_TRUE(db) << st.text;
    const WorkstationSettings settings(tmp.path);
    const tova::ui::ProcedureTable table({bureau::ui::bureauActions(settings)});
    const auto* action = workspace::ui::WorkspaceActions(table, tova::ui::Reach::Workspace).find("?NLRENQ");
    ASSERT_NE(action, nullptr);
    Session session;
    session.WORK_FOLDER = tmp.path;
    ScriptedPrompter prompter;
    tova::ui::WindowContext a{*db, session, prompter};
    // Both calls return Nothing, so only the prompter's record tells them apart: no message here,
    // two once a client is set.
    EXPECT_EQ((*action)(a), workspace::ui::After::Nothing);
    EXPECT_TRUE(prompter.shown.empty()) << "no client highlighted";

    a.client = rec::CLIENT{};
    a.client->CLIENT_ID = "0010000001";
    a.client->ID_NUMBER = "8001015009087";
    // The answer is queued before the action runs, because the question is asked inside the call.
    prompter.answer(1);   // connected; no bureau log-in is stored
    EXPECT_EQ((*action)(a), workspace::ui::After::Nothing);
    EXPECT_EQ(prompter.texts(),
              (std::vector<std::string>{"Enquiry: Are you connected to the internet?",
                                        "Compuscan Error: Please enter your Compuscan Username and Password"}));
}

}  // namespace
