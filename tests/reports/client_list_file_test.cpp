// ClientList.CSV when the run does not end well: under a store that fails one page read, once
// for every read a clean run makes, the file is the clean run's or it is not in the working
// folder at all and the run says it was not written; a run the user stopped leaves no file.

#include <gtest/gtest.h>

#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "debtors_fixture.h"
#include "platform/progress.h"
#include "reports/client_list.h"
#include "support/read_faults.h"

namespace tova::reports::testing {
namespace {

std::string fileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ClientListFileTest : public DebtorsBookTest {
protected:
    void SetUp() override {
        DebtorsBookTest::SetUp();
        // More clients than the store's first page holds, so that a read can fail part-way.
        const char* surnames[] = {"ADAMS", "BAKER",  "CASH SALE", "DLAMINI", "EKSTEEN", "FOURIE",
                                  "GUMEDE", "KHUMALO", "MOKOENA", "NKOSI",   "SMITH",   "ZULU"};
        int n = 0;
        for (const char* surname : surnames) addClient("00100000" + std::to_string(10 + ++n), "001", surname, "A");
        // The last run's file, which every run replaces.
        std::ofstream(root / "ClientList.CSV", std::ios::binary) << "Surname,Firstname\r\nOLD,LIST\r\n";
        keepBook();
    }
    // Any file of the working folder whose name begins with the list's (the list or a part of it).
    std::string fileLeft() const {
        for (const auto& entry : std::filesystem::directory_iterator(root))
            if (entry.path().filename().string().rfind("ClientList.CSV", 0) == 0)
                return entry.path().filename().string();
        return {};
    }
};

TEST_F(ClientListFileTest, AFailedReadLeavesNoFileAndSaysSo) {
    std::string clean;
    ClientListRun last;
    int runs = 0, held = 0;
    const int reads = test::forEveryFailedRead(
        [&]() -> store::Database& { return fresh(); },
        [&](store::Database& run) {
            NullProgress progress;
            last = runClientList(run, session, progress);
            if (runs++ == 0) clean = fileBytes(root / "ClientList.CSV");
        },
        [&](int nth) {
            const bool whole = last.fileError.empty() && fileBytes(root / "ClientList.CSV") == clean;
            const bool said = last.fileError.rfind("ClientList.CSV was not written: CLIENT could not be read to its end (",
                                                   0) == 0;
            if (said) EXPECT_EQ(fileLeft(), "") << "page read " << nth;
            EXPECT_TRUE(whole || said) << "page read " << nth << ": " << last.fileError;
            if (whole || (said && fileLeft().empty())) ++held;
        });
    EXPECT_NE(clean.find("ZULU"), std::string::npos) << clean;
    std::cout << "[ held ] client list file: " << held << " of " << reads << "\n";
}

TEST_F(ClientListFileTest, AStoppedRunLeavesNoFile) {
    fresh();
    struct StopAfterTwo : Progress {
        int steps = 0;
        void step(int, std::int64_t) override { ++steps; }
        bool cancelled() override { return steps >= 2; }
    } stop;
    const ClientListRun run = runClientList(*db, session, stop);
    EXPECT_FALSE(run.pages);
    EXPECT_EQ(fileLeft(), "");
}

}  // namespace
}  // namespace tova::reports::testing
