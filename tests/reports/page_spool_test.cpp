// Long reports stream: the writer hands each finished page to a spool file, the spool gives
// the same pages back one at a time, the preview grows with it and holds Print back until the
// last page; the client list runs that way from its menu entry.

#include "platform/page_spool.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <fstream>
#include <sstream>

#include "debtors_fixture.h"
#include "offscreen_support.h"
#include "platform/prompter.h"
#include "platform/report_writer.h"
#include "reports/ui/client_report_entries.h"
#include "ui/report/report_preview.h"

namespace tova::reports::testing {
namespace {

report::Layout longLayout() {
    report::Layout l;
    l.title = "Client List";
    l.columns = {{"Surname", 0, 120}, {"Amount", 130, 60, report::Align::Right}};
    l.footer.date = "14/12/2026";
    return l;
}

void fill(report::ReportWriter& w) {
    for (int i = 0; i < 200; ++i) w.detail({"Name \xC3\xA9 " + std::to_string(i), std::to_string(i) + ".00"});
    w.total({"Total", "19900.00"});
}

TEST(PageSpool, GivesBackTheWritersPagesOneAtATime) {
    report::ReportWriter kept(longLayout());
    fill(kept);
    const auto inMemory = kept.finish();
    ASSERT_GT(inMemory.size(), 2u);

    report::PageSpool spool;
    report::ReportWriter streamed(longLayout());
    std::size_t handed = 0;
    streamed.setPageSink([&](report::Page&& page) {
        ++handed;
        ASSERT_TRUE(spool.add(page));
    });
    fill(streamed);
    const auto rest = streamed.finish();
    EXPECT_TRUE(rest.pages.empty());  // nothing kept in memory
    ASSERT_EQ(spool.count(), inMemory.size());
    EXPECT_EQ(handed, inMemory.size());
    for (std::size_t i = 0; i < spool.count(); ++i) {
        // In any order of reading, text, places and rules as written (page numbers included).
        const std::size_t at = spool.count() - 1 - i;
        EXPECT_EQ(report::pageText(spool.page(at)), report::pageText(inMemory.pages[at])) << at;
        EXPECT_EQ(spool.page(at).rules.size(), inMemory.pages[at].rules.size());
        EXPECT_DOUBLE_EQ(spool.page(at).texts.back().y, inMemory.pages[at].texts.back().y);
    }
    EXPECT_TRUE(report::pageText(spool.page(spool.count())).empty());
}

TEST(PageSpool, PreviewGrowsWithTheSpoolAndPrintsOnlyWhenItIsFinished) {
    ensureApp();
    auto spool = std::make_shared<report::PageSpool>();
    report::Page page;
    page.texts.push_back({10, 10, 100, 10, "page", report::Align::Left, 8, false});
    spool->add(page);
    tova::ui::ReportPreview preview(spool, true);
    EXPECT_EQ(preview.navigator().pageCount(), 1);
    EXPECT_FALSE(preview.printAction()->isEnabled());
    spool->add(page);
    spool->add(page);
    preview.pagesAdded();
    EXPECT_EQ(preview.navigator().pageCount(), 3);
    EXPECT_EQ(preview.navigator().currentPage(), 1);
    EXPECT_FALSE(preview.printAction()->isEnabled());
    spool->finish();
    preview.pagesAdded();
    EXPECT_TRUE(preview.printAction()->isEnabled());
}

class StreamedClientList : public DebtorsBookTest {};

TEST_F(StreamedClientList, MenuEntryShowsTheGrowingPreviewAndWritesTheFile) {
    ensureApp();
    for (int i = 0; i < 150; ++i) addClient("001" + std::to_string(1000000 + i), "001", "SURNAME" + std::to_string(i), "A");
    int pages = 0;
    bool printable = false;
    QTimer watcher;
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (auto* preview = qobject_cast<tova::ui::ReportPreview*>(QApplication::activeModalWidget())) {
            pages = preview->navigator().pageCount();
            printable = preview->printAction()->isEnabled();
            preview->exitAction()->trigger();
        }
    });
    watcher.start(10);
    ScriptedPrompter prompter;
    ui::WindowContext ctx{*db, session, prompter};
    ui::Print_Client_List(ctx);
    EXPECT_EQ(pages, 4);  // the list is printed landscape
    EXPECT_TRUE(printable);
    std::ifstream in(root / "ClientList.CSV", std::ios::binary);
    std::stringstream csv;
    csv << in.rdbuf();
    const std::string text = csv.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 151);  // the header and every client
}

}  // namespace
}  // namespace tova::reports::testing
