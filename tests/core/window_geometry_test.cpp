// The geometry of each kind of window of the kit as it opens: a list, a form, a message box
// and the report preview. Nothing is cut: every caption and text fits its control, every
// entry is as wide as its field's picture, every window as wide as its caption.

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>

#include "core/ui/maintenance_windows.h"
#include "core_fixture.h"
#include "ui/browse_window.h"
#include "ui/field_binding.h"
#include "ui/message_box.h"
#include "ui/report/report_preview.h"
#include "ui/window_fit.h"
#include "ui_support.h"

namespace tova::core::testing {
namespace {

using tova::ui::BrowseWindow;
using tova::ui::EntryBinding;
using tova::ui::UpdateForm;

// The room a title bar needs besides its text: the window icon and three buttons.
constexpr int kTitleBarButtons = 100;

// Gives the width in pixels of the widest line, measured in the widget's own font. Text over
// several lines needs only the room of its longest line, and an empty text gives 0.
int textWidth(const QWidget* w, const QString& text) {
    int widest = 0;
    for (const auto& line : text.split(u'\n')) widest = std::max(widest, w->fontMetrics().horizontalAdvance(line));
    return widest;
}

// What is cut in the window: captions, texts and the window's own caption.
std::vector<std::string> cutTexts(QWidget* window) {
    std::vector<std::string> cut;
    // The caption is measured in a bold copy of the window's font, with the room for the buttons
    // added. A caption 200 pixels wide thus asks for a window of at least 300.
    QFont bold = window->font();
    bold.setBold(true);
    if (window->width() < QFontMetrics(bold).horizontalAdvance(window->windowTitle()) + kTitleBarButtons)
        cut.push_back("window caption " + window->windowTitle().toStdString());
    for (auto* l : window->findChildren<QLabel*>()) {
        // Hidden labels take no room on the screen, and a label that wraps may be narrower than
        // its text without cutting it, so neither can be judged by width.
        if (!l->isVisibleTo(window) || l->text().isEmpty() || l->wordWrap()) continue;
        // The contents rectangle leaves out the frame and margins, so it is the room the text
        // really has. For the buttons further down the whole width is compared.
        if (l->contentsRect().width() < textWidth(l, tova::ui::plainCaption(l->text())))
            cut.push_back("label " + l->text().toStdString());
    }
    for (auto* b : window->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(window) || b->text().isEmpty()) continue;
        if (b->width() < textWidth(b, tova::ui::plainCaption(b->text()))) cut.push_back("button " + b->text().toStdString());
    }
    return cut;
}

class WindowGeometryTest : public CoreTest {
protected:
    // Fills the branch record with long texts, so that a column or entry that is too narrow shows
    // up. The record is read first and then put back, so installWork must already have stored one.
    void SetUp() override {
        CoreTest::SetUp();
        app();
        installWork();
        store::File<rec::BDETAL> detail(*db);
        ASSERT_TRUE(detail.setFileOrder() && detail.next());
        detail.rec.BUS_NAME = "Second Branch in Johannesburg Trading (Pty) Ltd";
        detail.rec.PHYS1 = "Unit 14, Market Street Centre";
        detail.rec.PHYS2 = "Corner of Bree and Jeppe";
        detail.rec.PHYS3 = "Johannesburg Central";
        detail.rec.TELEPHONE = "011 492 0000";
        detail.rec.EMAIL = "accounts.johannesburg@example.co.za";
        ASSERT_TRUE(detail.put());
    }
};

TEST_F(WindowGeometryTest, ListShowsWholeHeadersOnOneLineRows) {
    ui::WindowContext ctx{*db, session, prompter};
    store::File<rec::BDETAL> detail(*db);
    // The checks are handed over before the window is opened, because the call at the end of the
    // test returns only after the modal window has closed.
    whenModal([&](QWidget* w) {
        auto* list = qobject_cast<BrowseWindow*>(w);
        ASSERT_TRUE(list);
        // A failed ASSERT leaves this function before closeList is reached, and the test would
        // then hang in the modal window. The timer closes it after five seconds; because it is
        // tied to the list, it lapses when the list is gone.
        QTimer::singleShot(5000, list, [list] { list->closeList(); });
        // Lets waiting layout and resize events run first, since sizes read before them would not
        // be the final ones.
        QApplication::processEvents();
        EXPECT_EQ(cutTexts(list), std::vector<std::string>{});
        EXPECT_FALSE(list->tabBar()->isVisible()) << "a tab bar with one tab";
        QTableView* view = list->list();
        QHeaderView* header = view->horizontalHeader();
        int columns = 0;
        for (int i = 0; i < header->count(); ++i) {
            const QString title = view->model()->headerData(i, Qt::Horizontal).toString();
            // Each section must leave 8 pixels beyond its title.
            EXPECT_GE(header->sectionSize(i), header->fontMetrics().horizontalAdvance(title) + 8) << title.toStdString();
            columns += header->sectionSize(i);
        }
        // Every column is on the screen, or the list scrolls sideways to it.
        EXPECT_TRUE(columns <= view->viewport()->width() || view->horizontalScrollBar()->maximum() > 0);
        // Columns of 450 pixels in all must fit without scrolling, while for 1400 pixels an
        // opening width of 600 is enough.
        EXPECT_GE(view->viewport()->width(), std::min(columns, 600)) << "the list opens too narrow";
        ASSERT_GT(view->model()->rowCount(), 0);
        // One line plus its padding stays below twice the line spacing, and a row holding two
        // lines does not.
        EXPECT_LT(view->rowHeight(0), 2 * view->fontMetrics().lineSpacing()) << "rows one line high";
        EXPECT_FALSE(view->wordWrap());
        list->closeList();
    });
    ui::Browse_Branch_Detail(ctx, detail, ui::Request::None);
}

TEST_F(WindowGeometryTest, FormEntriesAsWideAsTheirPictures) {
    ui::WindowContext ctx{*db, session, prompter};
    store::File<rec::BDETAL> detail(*db);
    ASSERT_TRUE(detail.setFileOrder() && detail.next());
    whenModal([&](QWidget* w) {
        auto* form = qobject_cast<UpdateForm*>(w);
        ASSERT_TRUE(form);
        QTimer::singleShot(5000, form, [form] { form->cancelButton()->click(); });
        // Qt reports a focus widget only for an active window, so the focus check at the end
        // depends on this step.
        ASSERT_TRUE(activate(form));
        QApplication::processEvents();
        EXPECT_EQ(cutTexts(form), std::vector<std::string>{});
        EXPECT_FALSE(form->tabs()->tabBar()->isVisible()) << "a lone tab without a caption";
        for (const auto& f : rec::BDETAL::def().fields) {
            auto* binding = dynamic_cast<EntryBinding*>(form->binding(f.name));
            // Fields without a plain entry on the form give a null pointer here and are passed
            // over.
            if (!binding) continue;
            QLineEdit* e = binding->entry();
            // A field with a longer picture than kEntryMaxChars needs to show only that many
            // characters, so very long fields do not stretch the form.
            const int chars = std::min(tova::ui::pictureChars(f), tova::ui::kEntryMaxChars);
            EXPECT_GE(e->width(), e->fontMetrics().horizontalAdvance(QString(chars, u'X'))) << f.name;
            // Setting a text in a QLineEdit leaves the cursor at the end, which scrolls the start
            // of a long text out of view. The form has to move it back to 0.
            EXPECT_EQ(e->cursorPosition(), 0) << f.name << " shows its text from the start";
        }
        EXPECT_EQ(QApplication::focusWidget(), static_cast<EntryBinding*>(form->binding("BUS_NAME"))->entry());
        form->cancelButton()->click();
    });
    ui::UpdateBDetal(ctx, detail, ui::Request::Change);
}

// The texts include ones shorter than their title, such as "OK" under "Record Will Be Added",
// where a box sized by its text alone would cut the caption.
TEST_F(WindowGeometryTest, MessageBoxAsWideAsItsCaption) {
    struct Case {
        Message message;
    };
    const Case cases[] = {
        {{"Password ERROR", "Wrong Old Password", Icon::None, {"&OK"}, 1}},
        {{"Record Will Be Added", "OK", Icon::Stop, {"&OK"}, 1}},
        {{"Delete User", "Are you Absolutely Sure?", Icon::Question, {"&Yes", "&No"}, 2}},
        {{"Tova.exe Error", "More than one instance of Tova.exe Found|This could lead to problems!!", Icon::Stop,
          {"&OK"}, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.title);
        std::vector<std::string> cut;
        whenModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            QApplication::processEvents();
            cut = cutTexts(box);
            // Any button ends the box, so the first will do; the answer plays no part here.
            box->buttons().front()->click();
        });
        tova::ui::showMessage(c.message);
        EXPECT_EQ(cut, std::vector<std::string>{});
    }
}

TEST_F(WindowGeometryTest, PreviewCaptionsWhole) {
    report::PageSet pages;
    // Three empty pages are enough, as the captions of the preview are measured and not the
    // printed content.
    pages.pages.resize(3);
    std::vector<std::string> cut;
    whenModal([&](QWidget* w) {
        QTimer::singleShot(5000, w, [w] { static_cast<QDialog*>(w)->reject(); });
        QApplication::processEvents();
        cut = cutTexts(w);
        static_cast<QDialog*>(w)->reject();
    });
    tova::ui::Preview_Report(pages, true);
    EXPECT_EQ(cut, std::vector<std::string>{});
}

}  // namespace
}  // namespace tova::core::testing
