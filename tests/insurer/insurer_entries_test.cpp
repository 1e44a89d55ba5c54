// The report entries of the insurer returns driven offscreen through their selection dialog:
// the presets, Accept writing the file and previewing the pages, Cancel doing nothing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "core/session.h"
#include "insurer/ui/insurer_procedures.h"
#include "insurer/ui/upload_settings_window.h"
#include "insurer_fixture.h"
#include "platform/report_output.h"
#include "reports/selection.h"
#include "reports/ui/selection_dialogs.h"
#include "support/fault_backend.h"

namespace tova::insurer {
namespace {

// QApplication keeps references to argc and argv for its whole life, so all three are static
// rather than locals. The instance check makes a second call do nothing, since a process may hold
// only one application object; it is left alive between tests.
void ensureApp() {
    static int argc = 1;
    static char name[] = "test_insurer";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

// Acts on the selection dialog as soon as it is open.
void whenSelectionOpens(std::function<void(reports::SelectionDialog&)> act) {
    // A zero timer fires only once an event loop runs, and here that is the modal dialog's own
    // loop. So this must be called before the entry that opens the dialog, which blocks until act
    // closes it. The lambda copies act because the parameter is gone by the time the timer fires.
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<reports::SelectionDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        act(*dialog);
    });
}

// Fixture for the entries: a book with one branch, a session with a fixed day and clock, and
// recorders in place of the message boxes and the printer. The base SetUp must run first, as the
// rest uses its folder and db.
class InsurerEntriesTest : public testing::InsurerBook {
protected:
    void SetUp() override {
        InsurerBook::SetUp();
        ensureApp();
        session.WORK_FOLDER = folder;
        // The branch number ends up in the file names the tests expect: 0305 gives Unity0305.csv
        // and MthFee0305.csv.
        session.BRANCH_ID = "0305";
        // The date presets are worked out from this day, so the expected dates below change with
        // it.
        session.fixedToday = dayNumber(2026, 12, 14);
        session.fixedClock = clockCount(9, 5, 0);
        store::File<rec::BRANCH> b(*db);
        b.clear();
        b.rec.BRANCH_ID = "001";
        b.rec.SHORTNAME = "Head Office";
        ASSERT_TRUE(b.add());
        // Only 001 resolves; another code gives nullopt, the answer for an unknown branch.
        // Browsing reports that nothing was picked.
        branches.find = [](const std::string& code) -> std::optional<std::string> {
            if (code == "001") return "Head Office";
            return std::nullopt;
        };
        branches.browse = [](Session&, std::string&) { return false; };
    }

    Session session;
    ScriptedPrompter prompter;
    report::RecordingReportOutput output;
    reports::BranchLookup branches;
    WorkstationSettings settings{std::filesystem::temp_directory_path()};
};

TEST_F(InsurerEntriesTest, UnityOnDemandNoticePresetFileAndPreview) {
    // Filled by reference while the dialog is open, and read only after the entry has returned.
    QString start, end;
    whenSelectionOpens([&](reports::SelectionDialog& d) {
        start = d.startField()->text();
        end = d.endField()->text();
        d.acceptButton()->click();
    });
    ui::Print_Unity_OnDemand(*db, session, prompter, settings, nullptr, &output);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{
                                    "VERY IMPORTANT: The UnitySure file is being prepared. Name of file = Unity0305.csv"});
    // With today at 14/12/2026 the preset period runs from the 17th of the previous month to the
    // 16th of this one, so its end may lie after today.
    EXPECT_EQ(start, "17/11/2026");
    EXPECT_EQ(end, "16/12/2026");
    EXPECT_TRUE(std::filesystem::exists(folder / "Unity0305.csv"));
    ASSERT_EQ(output.previewed.size(), 1u);

    // Cancelled: no file.
    std::filesystem::remove(folder / "Unity0305.csv");
    // The file of the first run was removed above, so a file found after this run could only come
    // from the cancelled one.
    whenSelectionOpens([](reports::SelectionDialog& d) { d.cancelButton()->click(); });
    ui::Print_Unity_OnDemand(*db, session, prompter, settings, nullptr, &output);
    EXPECT_FALSE(std::filesystem::exists(folder / "Unity0305.csv"));
    // The recorder keeps adding across runs, so a count still at 1 means that Cancel previewed
    // nothing.
    EXPECT_EQ(output.previewed.size(), 1u);
}

TEST_F(InsurerEntriesTest, FsbNcrOneBranchPreviewed) {
    QString start, end;
    whenSelectionOpens([&](reports::SelectionDialog& d) {
        start = d.startField()->text();
        end = d.endField()->text();
        d.branchField()->setText("001");
        // setText does not emit editingFinished, which Qt sends when the user presses Enter or
        // leaves the field. It is emitted by hand so that the dialog handles the code as if typed.
        emit d.branchField()->editingFinished();
        d.acceptButton()->click();
    });
    ui::Print_FSB_NCR(*db, session, prompter, settings, nullptr, &output, &branches);
    // Here the presets run from the first of the month to today, unlike the 17th to 16th of the
    // on-demand return.
    EXPECT_EQ(start, "01/12/2026");
    EXPECT_EQ(end, "14/12/2026");
    ASSERT_EQ(output.previewed.size(), 1u);
    EXPECT_NE(report::pageText(output.previewed.front().pages.front()).find("INSURANCE INFORMATION  Head Office"),
              std::string::npos);
    // This return gives no file notice; its result is the preview alone.
    EXPECT_TRUE(prompter.texts().empty());

    whenSelectionOpens([](reports::SelectionDialog& d) { d.cancelButton()->click(); });
    ui::Print_FSB_NCR(*db, session, prompter, settings, nullptr, &output, &branches);
    EXPECT_EQ(output.previewed.size(), 1u);
}

TEST_F(InsurerEntriesTest, MonthlyFeesNoticeFileAndPreview) {
    whenSelectionOpens([](reports::SelectionDialog& d) { d.acceptButton()->click(); });
    ui::Print_Monthly_Fees(*db, session, prompter, settings, nullptr, &output);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{
                                    "VERY IMPORTANT: The Monthly Fee file is being prepared. Name of file = MthFee0305.csv"});
    EXPECT_TRUE(std::filesystem::exists(folder / "MthFee0305.csv"));
    ASSERT_EQ(output.previewed.size(), 1u);
}

// A return whose transactions cannot be read says so and that its file was not written, shows
// no report, and leaves no file of its name (the last run's is gone too: the run replaces it).
TEST_F(InsurerEntriesTest, AReturnWhoseTransactionsCannotBeReadLeavesNoFile) {
    const struct {
        const char* file;
        int firstFailedRead;  // the return's own reads: the on-demand split reads the configuration first
        std::function<void()> run;
        std::string said;
    } cases[] = {
        {"MthFee0305.csv", 1, [&] { ui::Print_Monthly_Fees(*db, session, prompter, settings, nullptr, &output); },
         "Monthly Fee: The transactions could not be read (File System Error).|"
         "The file MthFee0305.csv was not written."},
        {"Unity0305.csv", 2, [&] { ui::Print_Unity_OnDemand(*db, session, prompter, settings, nullptr, &output); },
         "UnitySure: The transactions could not be read (File System Error).|"
         "The file Unity0305.csv was not written."},
    };
    // One injector on the shared db serves both cases, so each case arms it and clears it again.
    auto& faults = test::injectFaults(*db);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        {
            // The inner block closes the stream, so the old content is on disk before the run
            // starts.
            std::ofstream old(folder / c.file, std::ios::binary);
            old << "last month's return\r\n";
        }
        prompter.shown.clear();
        output.previewed.clear();
        // Reads count from 1: with 2, the configuration read succeeds and the first transaction
        // read fails.
        faults.failAt(test::FaultBackend::Op::Fetch, c.firstFailedRead, test::FaultBackend::Fault::IoError, 1000);
        whenSelectionOpens([](reports::SelectionDialog& d) { d.acceptButton()->click(); });
        c.run();
        faults.clear();
        // Stops here if nothing was said, because back() on an empty vector is undefined.
        ASSERT_FALSE(prompter.texts().empty());
        // Only the last message is compared, so others may come before it.
        EXPECT_EQ(prompter.texts().back(), c.said);
        EXPECT_TRUE(output.previewed.empty());
        EXPECT_EQ(fileLeft(folder / c.file), "");
    }
}

// The settings window: every field required, plain FTP only once confirmed, the password
// masked and stored as a secret; Cancel saves nothing.
TEST_F(InsurerEntriesTest, UploadSettingsWindow) {
    WorkstationSettings stored(folder / "settings");
    ui::QtUploadSettingsEditor editor(prompter, nullptr);
    bool masked = false;
    // whenSelectionOpens would not do here, as it accepts only a SelectionDialog.
    QTimer::singleShot(0, [&] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        auto* form = qobject_cast<QFormLayout*>(dialog->layout());
        ASSERT_TRUE(form);
        // Widgets are reached by form row: 0 server, 1 protocol, 3 user name, 4 password, 5
        // buttons. A row added or moved in the window shifts these numbers.
        auto field = [&](int row) { return form->itemAt(row, QFormLayout::FieldRole)->widget(); };
        auto* ok = qobject_cast<QDialogButtonBox*>(field(5))->button(QDialogButtonBox::Ok);
        ok->click();  // nothing entered: stays open
        qobject_cast<QLineEdit*>(field(0))->setText("ftp.insurer.example:2121");
        qobject_cast<QComboBox*>(field(1))->setCurrentIndex(1);  // plain FTP
        qobject_cast<QLineEdit*>(field(3))->setText("tova");
        auto* password = qobject_cast<QLineEdit*>(field(4));
        masked = password->echoMode() == QLineEdit::Password;
        password->setText("s3cret");
        ok->click();  // plain FTP not confirmed (No): stays open
        // Answers the next question with Yes, so the same click now gets through and closes the
        // dialog.
        prompter.answer(1);
        ok->click();
    });
    ASSERT_TRUE(editor.edit(stored, InsurerServer::CreditLife));
    EXPECT_TRUE(masked);
    // Three messages for three clicks: the missing fields once, then the plain FTP question twice,
    // first refused and then confirmed.
    ASSERT_EQ(prompter.texts().size(), 3u);
    EXPECT_EQ(prompter.texts()[0], "Credit Life Upload Settings: Enter the server, the user name and the password.");
    EXPECT_EQ(prompter.texts()[1],
              "Credit Life Upload Settings: Plain FTP sends the password and the file unencrypted.|Use plain FTP for "
              "this server?");
    const auto server = uploadServer(stored, InsurerServer::CreditLife);
    ASSERT_TRUE(server);
    // The port stays part of the host text as it was entered.
    EXPECT_EQ(server->host, "ftp.insurer.example:2121");
    EXPECT_FALSE(server->tls);
    const auto login = uploadLogin(stored);
    ASSERT_TRUE(login);
    EXPECT_EQ(login->user, "tova");
    EXPECT_EQ(login->password.reveal(), "s3cret");

    QTimer::singleShot(0, [] {
        auto* dialog = QApplication::activeModalWidget();
        ASSERT_TRUE(dialog);
        auto* form = qobject_cast<QFormLayout*>(dialog->layout());
        qobject_cast<QDialogButtonBox*>(form->itemAt(5, QFormLayout::FieldRole)->widget())
            ->button(QDialogButtonBox::Cancel)
            ->click();
    });
    EXPECT_FALSE(editor.edit(stored, InsurerServer::FuneralPlan));
    // The servers are stored separately, so the Credit Life entry saved above does not show up for
    // the Funeral Plan.
    EXPECT_FALSE(uploadServer(stored, InsurerServer::FuneralPlan));
}

}  // namespace
}  // namespace tova::insurer
