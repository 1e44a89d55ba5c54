// The queue lists and forms and the bureau log-in record driven offscreen: the requests each
// form refuses, a change written back whole, and the password kept sealed.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "bureau/bureau_login.h"
#include "bureau/ui/queue_windows.h"
#include "bureau_test_support.h"
#include "core/session.h"
#include "core/ui_support.h"
#include "platform/prompter.h"
#include "store/file.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/update_form.h"
#include "support/frame_probe.h"

namespace fs = std::filesystem;

namespace tova::bureau::testing {
namespace {

using core::testing::app;
using core::testing::whenModal;
using tova::ui::BrowseWindow;
using tova::ui::EntryBinding;
using tova::ui::Request;
using tova::ui::Response;
using tova::ui::UpdateForm;

// Types as the clerk would: key events go through the entry's own input handling and emit
// textEdited, which setText() does not. The selection comes first because del() without one
// removes a single character, and the new text would join the old.
void retype(QLineEdit* e, const QString& text) {
    e->selectAll();
    e->del();
    QTest::keyClicks(e, text);
}

// The cast is unchecked, so the field must be one the form binds through an EntryBinding. The
// password entry is looked up by object name in the tests instead.
QLineEdit* entry(UpdateForm* form, const char* field) {
    return static_cast<EntryBinding*>(form->binding(field))->entry();
}

// Gives each test a new database in its own folder. Members are destroyed in reverse order, so the
// database is closed while its folder is still there.
class QueueWindowTest : public ::testing::Test {
protected:
    test::TempFolder tmp;
    std::unique_ptr<store::Database> db;
    // Built while db is still empty, as the database is opened in SetUp; the probe therefore takes
    // the pointer itself, and has to stay declared after it.
    tova::test::FrameProbe frames{db};   // fails a test that tells the clerk inside a frame
    Session session;
    ScriptedPrompter prompter;
    tova::ui::FieldHistory history;

    void SetUp() override {
        app();
        fs::create_directories(tmp.path / "work");
        store::Status st;
        db = store::Database::open(tmp.path / "work", "owner-secret", store::Database::Mode::CreateNew, st);
        ASSERT_TRUE(db) << st.text;
    }
    // Each call wraps the same session, prompter and history, so a test can read afterwards what a
    // window left in them. It dereferences db and so needs SetUp to have opened it.
    ui::WindowContext context() { return ui::WindowContext{*db, session, prompter, &history}; }

    // ZUNIQUE is the client followed by the loan, so "C1" and 2 give "C12"; the same pair twice
    // gives the same value. A job of 0 leaves the registration pending.
    void addRegistration(const char* client, int loan, int job) {
        store::File<rec::C5NLR_LR> lr(*db);
        lr.clear();
        lr.rec.CLIENT_ID = client;
        lr.rec.LOAN_NO = loan;
        lr.rec.JOBID = job;
        lr.rec.NLR_ENQ_REF_NO = "ENQ123";
        lr.rec.MONTHLY_INSTALMENT = 450;
        lr.rec.ZUNIQUE = std::string(client) + std::to_string(loan);
        ASSERT_TRUE(lr.add());
    }
    // May be called more than once for the same client and loan, which the accept test relies on.
    // TOBPROC is not set here, so a new row counts as unmarked.
    void addEnquiry(const char* client, int loan) {
        store::File<rec::C5ENQ_GL> eg(*db);
        eg.clear();
        eg.rec.CLIENT_ID = client;
        eg.rec.LOAN_NO = loan;
        eg.rec.LOAN_TYPE = "Short Term";
        ASSERT_TRUE(eg.add());
    }
    template <class Rec>
    int rows() {
        // Counts through a handle of its own, so the position and buffer of a handle the test
        // holds are not disturbed.
        store::File<Rec> f(*db);
        int n = 0;
        // If the order cannot be set the count stays 0, so an expected 0 does not by itself prove
        // an empty file.
        if (f.setFileOrder())
            while (f.next()) ++n;
        return n;
    }
};

// Every form of the family refuses what it does not carry out, shows why, and writes nothing.
TEST_F(QueueWindowTest, FormsRefuseTheirRequestsAndWriteNothing) {
    addRegistration("C1", 1, 0);
    addEnquiry("C1", 1);
    using Form = Response (*)(ui::WindowContext&, store::FileBase&, Request);
    struct Case {
        const char* name;
        Form form;
        bool enquiry;
        Request request;
        const char* message;
    };
    const Case cases[] = {
        {"registrations insert", ui::Update_Registrations, false, Request::Insert,
         "Invalid Request: This form cannot be used to insert a record"},
        {"payments insert", ui::Update_Payments, false, Request::Insert,
         "Invalid Request: This form cannot be used to insert a record"},
        {"closures insert", ui::Update_Loan_Closure, false, Request::Insert,
         "Invalid Request: This form cannot be used to insert a record"},
        {"enquiries insert", ui::UpdateEnquiries, true, Request::Insert,
         "Invalid Request: This form cannot be used to insert a record"},
        {"enquiries change", ui::UpdateEnquiries, true, Request::Change,
         "Invalid Request: This form cannot be used to update a record"},
        {"batch view form change", ui::UpdateC5Enq_Gl, true, Request::Change,
         "Invalid Request: This form cannot be used to update a record"},
        {"batch view form delete", ui::UpdateC5Enq_Gl, true, Request::Delete,
         "Invalid Request: This form cannot be used to delete a record"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The prompter is shared by the cases; without this, the exact comparison below would also
        // see the messages of earlier ones.
        prompter.shown.clear();
        auto ctx = context();
        store::File<rec::C5NLR_LR> lr(*db);
        store::File<rec::C5ENQ_GL> eg(*db);
        // The two handles are unrelated types, so one branch is cast to the base to give the
        // conditional a common type.
        store::FileBase& row = c.enquiry ? static_cast<store::FileBase&>(eg) : lr;
        // The forms work on the handle's current row, so one is read in before the call.
        ASSERT_TRUE(row.setFileOrder() && row.next());
        EXPECT_EQ(c.form(ctx, row, c.request), Response::Cancelled);
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{c.message});
    }
    // Checked once after the loop: a row added or deleted by one of the cases would show in these
    // counts.
    EXPECT_EQ(rows<rec::C5NLR_LR>(), 1);
    EXPECT_EQ(rows<rec::C5ENQ_GL>(), 1);

    // The enquiry form does delete, after the confirmation.
    auto ctx = context();
    store::File<rec::C5ENQ_GL> eg(*db);
    ASSERT_TRUE(eg.setFileOrder() && eg.next());
    // Queued ahead for the confirmation, which is asked inside the call below.
    prompter.buttonAnswers.push_back(1);
    EXPECT_EQ(ui::UpdateEnquiries(ctx, eg, Request::Delete), Response::Completed);
    EXPECT_EQ(rows<rec::C5ENQ_GL>(), 0);
}

// A registration's job id set back to 0 makes it pending again; the fields the form does not
// show keep their values.
TEST_F(QueueWindowTest, RegistrationChangeWritesTheWholeRowBack) {
    addRegistration("C1", 2, 47);
    auto ctx = context();
    store::File<rec::C5NLR_LR> lr(*db);
    ASSERT_TRUE(lr.setFileOrder() && lr.next());
    // Armed before the form is opened, because the call further down blocks in the form until it
    // closes and this callback runs meanwhile.
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        // The form is the timer's context object, so the timer dies with it and cannot click on a
        // form already gone.
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });   // never hang the suite
        EXPECT_EQ(form->windowTitle(), "Record Will Be Changed");
        EXPECT_EQ(entry(form, "JOBID")->text().trimmed(), "47");
        retype(entry(form, "JOBID"), "0");
        form->okButton()->click();
    });
    EXPECT_EQ(ui::Update_Registrations(ctx, lr, Request::Change), Response::Completed);

    // A second handle reads the row from the store; lr would only show the buffer the form worked
    // on.
    store::File<rec::C5NLR_LR> check(*db);
    ASSERT_TRUE(check.setFileOrder() && check.next());
    EXPECT_EQ(check.rec.JOBID, 0);
    EXPECT_EQ(check.rec.MONTHLY_INSTALMENT, 450);
    EXPECT_EQ(check.rec.NLR_ENQ_REF_NO, "ENQ123");
}

// The list's Insert reaches the form, which refuses it; the list adds nothing.
TEST_F(QueueWindowTest, InsertInTheRegistrationsListAddsNothing) {
    addRegistration("C1", 1, 0);
    auto ctx = context();
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<BrowseWindow*>(w);
        ASSERT_TRUE(list);
        QTimer::singleShot(5000, list, [list] { list->closeButton()->click(); });
        EXPECT_EQ(list->windowTitle(), "Browse the Registrations file");
        // The click returns once the form has refused, as the scripted prompter answers without a
        // window, so the list can be closed straight after.
        list->insertButton()->click();
        list->closeButton()->click();
    });
    ui::Browse_Registrations(ctx);
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{"Invalid Request: This form cannot be used to insert a record"});
    EXPECT_EQ(rows<rec::C5NLR_LR>(), 1);
}

// The highlighted row's client loan becomes the current one; "&Accept" marks every queued row
// of that client loan (wherever it stands in the file) and no row of another loan.
TEST_F(QueueWindowTest, AcceptMarksEveryRowOfTheHighlightedClientLoan) {
    // Loans 1, 2, 1 in file order: the rows to mark are split by one that must stay unmarked, so
    // stopping at the first other loan would give 1, 0, 0 instead of 1, 0, 1.
    addEnquiry("C1", 1);
    addEnquiry("C1", 2);
    addEnquiry("C1", 1);
    auto ctx = context();
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<BrowseWindow*>(w);
        ASSERT_TRUE(list);
        QTimer::singleShot(5000, list, [list] { list->closeButton()->click(); });
        EXPECT_EQ(list->windowTitle(), "Browse the Enquiries Batch file");
        EXPECT_EQ(session.CLIENT_ID, "C1");
        EXPECT_EQ(session.LOAN_NO, 1);
        // Down to loan 2 and on to the third row, loan 1 again: the session has to follow each
        // move, as accepting goes by the current client loan.
        list->moveBy(1);
        EXPECT_EQ(session.LOAN_NO, 2);
        list->moveBy(1);
        EXPECT_EQ(session.LOAN_NO, 1);
        EXPECT_EQ(session.LOAN_TYPE, "Short Term");
        QPushButton* accept = nullptr;
        // The button is found by its caption, and text() keeps the "&" of the shortcut, so the
        // comparison has to include it.
        for (auto* b : list->findChildren<QPushButton*>())
            if (b->text() == "&Accept") accept = b;
        ASSERT_TRUE(accept);
        accept->click();
        EXPECT_EQ(list->model().text(0, 4), "1");
        list->closeButton()->click();
    });
    ui::Comp_Browse_Enquiry(ctx);
    // The client loan chosen in the list is still current after the list has closed.
    EXPECT_EQ(session.LOAN_NO, 1);
    store::File<rec::C5ENQ_GL> eg(*db);
    std::vector<int> marks;
    ASSERT_TRUE(eg.setFileOrder());
    while (eg.next()) marks.push_back(eg.rec.TOBPROC);
    EXPECT_EQ(marks, (std::vector<int>{1, 0, 1}));
}

// Adds the key the password is sealed under, obtained through settings kept in the test's own
// folder; tmp is a base member and so exists before the settings path is built.
class LoginRecordTest : public QueueWindowTest {
protected:
    WorkstationSettings settings{tmp.path / "settings"};
    std::string key;
    void SetUp() override {
        // This override replaces the base set-up, so the database has to be opened by calling it
        // explicitly.
        QueueWindowTest::SetUp();
        auto pinKey = bureauPinKey(settings);
        ASSERT_TRUE(pinKey);
        key = pinKey->reveal();
    }
};

// The password typed into the masked entry is stored sealed, opens back into the masked entry
// on a change, and is never in the row in clear.
TEST_F(LoginRecordTest, PasswordIsSealedOnSaveAndOpenedMasked) {
    auto ctx = context();
    store::File<rec::MLCB> mlcb(*db);
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });
        EXPECT_EQ(form->windowTitle(), "Record Will Be Added");
        auto* pin = form->findChild<QLineEdit*>("PIN");
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        retype(entry(form, "ACC"), "BR001-1");
        QTest::keyClicks(pin, "s3cret-pin!");   // eleven typed, ten kept
        retype(entry(form, "BNCHCODE"), "BR001");
        form->okButton()->click();
    });
    EXPECT_EQ(ui::UpdateMLCB(ctx, mlcb, Request::Insert, key), Response::Completed);

    store::File<rec::MLCB> stored(*db);
    ASSERT_TRUE(stored.setFileOrder() && stored.next());
    EXPECT_EQ(stored.rec.ACC, "BR001-1");
    // Looks for the start of the password in the raw stored bytes, while the check after it proves
    // that the same key still opens them.
    EXPECT_EQ(std::string(stored.rec.PIN.view()).find("s3cret"), std::string::npos);
    auto opened = bureauPassword(stored.rec, key);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->reveal(), "s3cret-pin");

    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });
        auto* pin = form->findChild<QLineEdit*>("PIN");
        ASSERT_TRUE(pin);
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        EXPECT_EQ(pin->text(), "s3cret-pin");
        // Ctrl+H brings back the password saved last, still masked.
        retype(pin, "typo");
        // Works because both form calls share one context and so one field history, where the
        // first save left the password; the typed "typo" has to give way to it.
        QTest::keyClick(pin, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(pin->text(), "s3cret-pin");
        EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
        retype(pin, "newpin");
        form->okButton()->click();
    });
    // The handle still stands on the row read above, which is the one the form changes.
    EXPECT_EQ(ui::UpdateMLCB(ctx, stored, Request::Change, key), Response::Completed);
    store::File<rec::MLCB> changed(*db);
    ASSERT_TRUE(changed.setFileOrder() && changed.next());
    EXPECT_EQ(bureauPassword(changed.rec, key)->reveal(), "newpin");
    EXPECT_EQ(std::string(changed.rec.PIN.view()).find("newpin"), std::string::npos);
}

// One row at most, and the form never deletes it.
TEST_F(LoginRecordTest, SecondInsertAndDeleteAreRefused) {
    store::File<rec::MLCB> mlcb(*db);
    // The row is written directly to the store, so the list opens with its one permitted row
    // already there.
    mlcb.clear();
    mlcb.rec.ACC = "BR001-1";
    ASSERT_TRUE(setBureauPassword(mlcb.rec, key, "pin"));
    ASSERT_TRUE(mlcb.add());
    auto ctx = context();
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<BrowseWindow*>(w);
        ASSERT_TRUE(list);
        QTimer::singleShot(5000, list, [list] { list->closeButton()->click(); });
        EXPECT_EQ(list->windowTitle(), "Browse CompuScan Code file");
        // The password "pin" has three characters but the list shows ten asterisks, so the column
        // does not give away its length.
        EXPECT_EQ(list->model().text(0, 1), "**********");
        list->insertButton()->click();
        list->deleteButton()->click();
        list->closeButton()->click();
    });
    ui::BrowseMLCB(ctx, key);
    EXPECT_EQ(prompter.texts(), (std::vector<std::string>{"Add Error: You cannot add another record",
                                                          "Invalid Request: This form cannot be used to delete a record"}));
    // The first message is the refused insert, as that button was clicked first.
    EXPECT_EQ(prompter.shown.front().message.icon, Icon::Question);
    EXPECT_EQ(rows<rec::MLCB>(), 1);
}

}  // namespace
}  // namespace tova::bureau::testing
