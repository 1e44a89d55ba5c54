// The client form's postal codes show as four digits with their leading zeros: as stored,
// as typed once the entry is left, and again when the client is opened again.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "support/modal_window.h"
#include "ui/update_form.h"
#include "workspace/ui/client_windows.h"
#include "workspace_fixture.h"

namespace tova::workspace::testing {
namespace {

// Each call of change() loads the client from the file again, so a second call shows what the
// first one really saved. The act passed in has to close the form itself, by OK or Cancel, for the
// call to return.
class ClientFormPostalCodes : public WorkspaceTest {
protected:
    void SetUp() override {
        WorkspaceTest::SetUp();
        app();
    }
    // Opens the client for a change, runs `act` on the form, and answers what the form did.
    tova::ui::Response change(const std::string& id, std::function<void(tova::ui::UpdateForm&)> act) {
        // Set up before Update_Clients, which does not return while the form is open.
        whenModal([act](QWidget* w) {
            auto* form = qobject_cast<tova::ui::UpdateForm*>(w);
            ASSERT_NE(form, nullptr);
            // An ASSERT that fails in act only leaves the callback, with the form still open. This
            // cancels it after 20 seconds so the run cannot hang; with the form as context, the
            // timer dies with it.
            QTimer::singleShot(20000, form, [form] { form->cancelButton()->click(); });
            ASSERT_TRUE(tova::test::activate(form));
            act(*form);
        });
        core::ui::WindowContext ctx{*db, session, prompter, nullptr, nullptr};
        store::File<rec::CLIENT> client(*db);
        client.clear();
        client.rec.CLIENT_ID = id;
        // EXPECT and not ASSERT, since a gtest ASSERT returns without a value and this method has
        // to return a Response.
        EXPECT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
        return ui::Update_Clients(ctx, client, tova::ui::Request::Change);
    }
};

TEST_F(ClientFormPostalCodes, FourDigitsWithLeadingZerosAsShownTypedAndStored) {
    // The stored codes have one, three, four and no significant digits; the 0 must show as "0000",
    // not as a blank.
    addClient("0010000001", "Mokoena", [](rec::CLIENT& c) {
        c.H_CODE = 2;
        c.P_CODE = 181;
        c.W_CODE = 2196;
        c.W_PCODE = 0;
    });
    struct Case {
        const char* field;
        std::string shown;   // as the form opens
        const char* typed;
        std::string left;    // once the entry is left
        std::int16_t stored;
    };
    // P_CODE, for example, is stored as 181 and opens as "0181"; typing 81 and leaving the entry
    // shows "0081", and 81 is saved.
    const Case cases[] = {
        {"H_CODE", "0002", "0002", "0002", 2},
        {"P_CODE", "0181", "81", "0081", 81},
        {"W_CODE", "2196", "0001", "0001", 1},
        {"W_PCODE", "0000", "9", "0009", 9},
    };
    std::vector<std::string> opened, left;
    EXPECT_EQ(change("0010000001", [&](tova::ui::UpdateForm& form) {
                  for (const auto& c : cases) {
                      auto* entry = form.findChild<QLineEdit*>(c.field);
                      ASSERT_NE(entry, nullptr) << c.field;
                      opened.push_back(entry->text().toStdString());
                      form.focusControl(entry);
                      // The typed digits must replace the shown ones: 81 typed over "0181" has to
                      // give "0081".
                      QTest::keyClicks(entry, c.typed);
                      // Tab leaves the entry, and the text is read only after that, when the zeros
                      // have been filled in.
                      QTest::keyClick(entry, Qt::Key_Tab);
                      left.push_back(entry->text().toStdString());
                  }
                  form.okButton()->click();
              }),
              tova::ui::Response::Completed);
    std::vector<std::string> reopened;
    // Opens the saved client a second time only to read the entries, and cancels so that nothing
    // more is written.
    change("0010000001", [&](tova::ui::UpdateForm& form) {
        for (const auto& c : cases) reopened.push_back(form.findChild<QLineEdit*>(c.field)->text().toStdString());
        form.cancelButton()->click();
    });

    store::File<rec::CLIENT> client(*db);
    client.clear();
    client.rec.CLIENT_ID = "0010000001";
    ASSERT_TRUE(client.get(rec::CLIENT::Key::BY_CLIENT));
    // Listed in the same order as cases, because the loop below compares them by index.
    const std::int16_t stored[] = {client.rec.H_CODE, client.rec.P_CODE, client.rec.W_CODE, client.rec.W_PCODE};
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].field);
        ASSERT_LT(i, opened.size());
        EXPECT_EQ(opened[i], cases[i].shown);
        EXPECT_EQ(left[i], cases[i].left);
        EXPECT_EQ(stored[i], cases[i].stored);
        ASSERT_LT(i, reopened.size());
        EXPECT_EQ(reopened[i], cases[i].left);
    }
    EXPECT_TRUE(prompter.texts().empty());
}

// A postal code has no sign and no more than four digits: either is refused at the field.
TEST_F(ClientFormPostalCodes, ASignOrAFifthDigitIsRefusedAtTheField) {
    addClient("0010000001", "Mokoena", [](rec::CLIENT& c) { c.H_CODE = 2; });
    const std::pair<const char*, const char*> cases[] = {
        {"-2", "Changing a Client Record: Postal Code: \"-2\" is not a valid number."},
        {"12345", "Changing a Client Record: Postal Code: \"12345\" is more than the field can hold."},
    };
    for (const auto& [typed, refusal] : cases) {
        SCOPED_TRACE(typed);
        // Each case is compared with its own single message, so the one before is cleared first.
        prompter.shown.clear();
        bool focusKept = false;
        // Copies typed by name, as a lambda could not capture a structured binding directly before
        // C++20.
        change("0010000001", [&, typed = typed](tova::ui::UpdateForm& form) {
            auto* entry = form.findChild<QLineEdit*>("H_CODE");
            ASSERT_NE(entry, nullptr);
            form.focusControl(entry);
            QTest::keyClicks(entry, typed);
            QTest::keyClick(entry, Qt::Key_Tab);
            // Read straight after the Tab, which must not have moved the focus off the refused
            // entry.
            focusKept = QApplication::focusWidget() == entry;
            form.cancelButton()->click();
        });
        EXPECT_TRUE(focusKept);
        // Exactly one message is expected, so cancelling with the refused text still in the entry
        // must not bring up another.
        EXPECT_EQ(prompter.texts(), std::vector<std::string>{refusal});
    }
}

}  // namespace
}  // namespace tova::workspace::testing
