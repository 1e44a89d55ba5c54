// The local bureau: the batch exchange end to end (send, status, response file), its
// answers to faulty calls, the scripted answers tests rely on, and the online enquiry.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bureau_test_support.h"
#include "platform/bureau/batch_check.h"
#include "platform/bureau/enquiry_pages.h"
#include "platform/bureau/simulator.h"

namespace fs = std::filesystem;
using namespace tova;
using namespace tova::bureau;

namespace {

// Each field after the first brings its separator along, and the outer quotes are added once:
// {"a", "b"} becomes "a"|"b" and a line end. An empty list would still give one empty quoted
// field.
std::string fieldLine(const std::vector<std::string>& fields) {
    std::string s = "\"";
    for (std::size_t i = 0; i < fields.size(); ++i) s += (i ? "\"|\"" : "") + fields[i];
    return s + "\"\r\n";
}

// Fills with blanks on the right; a string longer than width would be cut to it.
std::string padTo(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

// A batch of an enquiry, a loan registration, a closure and a second registration, as the
// sender writes them.
std::string batchOfFour() {
    return fieldLine({"CSENQ", "GLOBAL2", "1", "20240415", "093015", "ZA", "N", "Y", "N", "8001015009087", "Dlamini",
                 "Thabo", "", "", "M", "N", "19800101", "12 Long Street", "Cape Town", "", "", "8001", "021",
                 "5551234", "", "", "0821234567", "5000"}) +
           fieldLine({"NLR", "LOANREG", "2", "20240415", "093015", "ZA", "8001015009087", "", "1", "20240415", "6500",
                 "1084", "O", "5000", "D", "5000", "D", "6", "F", "60", "1200", "1500", "6500",
                 padTo("NLR00000017", 20), padTo("", 14)}) +
           fieldLine({"NLR", "LOANCLOSE", "3", "20240415", "093015", "ZA", "RG000000000001", "C"}) +
           fieldLine({"NLR", "LOANREG", "4", "20240415", "093015", "ZA", "7502025009083", "", "2", "20240415", "9100",
                 "780", "H", "8000", "D", "8000", "D", "12", "F", "48", "900", "1100", "9100",
                 padTo("NLR00000018", 20), padTo("", 14)});
}

// One bureau folder, one folder for the branch's files, and a clock that moves when a test moves
// it. Sim reads state and clock as it is constructed, so both are declared before it. Simulators
// made later in a test share that folder and clock, which is how a second program run is imitated.
struct Exchange : ::testing::Test {
    test::TempFolder tmp;
    test::FixedClock clock{tova::dayNumber(2024, 4, 15), tova::clockCount(9, 30, 15)};
    fs::path state = tmp.path / "bureau";
    fs::path plexa = tmp.path / "PUBLIC" / "PLEXA";
    Simulator sim{state, clock.clock()};

    // Makes the branch's folder; the bureau's own state folder is left to the simulator.
    void SetUp() override { fs::create_directories(plexa); }

    std::string writeBatch(const std::string& name, const std::string& text) {
        auto path = plexa / name;
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the path is handed out. Binary mode keeps the line ends exactly as fieldLine wrote them.
        std::ofstream(path, std::ios::binary) << text;
        return path.string();
    }
    // Gives back the job number when the batch is accepted and a negative code when it is refused.
    // No log-in is demanded until a test calls requireLogin.
    std::int32_t send(const std::string& file) {
        return sim.SendBatchData("ABC123-1", "secret", "ABC123", file, "PIPE", "HTML", "Quorvin Software");
    }
};

TEST_F(Exchange, SendStatusAndResponseFileRoundTrip) {
    sim.setNextJob(77);
    // The delay is in hundredths of a second: 10 * 60 * 100 = 60000.
    sim.setReadyDelay(10 * 60 * 100);  // ready ten minutes after the send
    // The 2 is the line's number in the batch, here the first loan registration; the other three
    // lines get the simulator's usual answers.
    sim.scriptAnswer(2, {.status = "ERROR", .errorCode = "7", .message = "Enquiry expired"});

    auto job = send(writeBatch("2024041593015.txt", batchOfFour()));
    ASSERT_EQ(job, 77) << sim.lastRejection();

    // Another program run: a new simulator on the same folder knows the job.
    Simulator later(state, clock.clock());
    // The clock still stands at the moment of the send, so the job is queued and its response file
    // cannot be fetched yet.
    EXPECT_EQ(later.RequestJobStatus("ABC123-1", "secret", "ABC123", 77), code::JobQueued);
    EXPECT_EQ(later.RequestResponseFile("ABC123-1", "secret", "ABC123", plexa.string(), 77, 0),
              code::ResponseNotReady);
    // Exactly ten minutes after 9:30:15. The boundary itself counts as ready, so the delay is a
    // minimum wait and not one to be exceeded.
    clock.time = tova::clockCount(9, 40, 15);
    EXPECT_EQ(later.RequestJobStatus("ABC123-1", "secret", "ABC123", 77), code::Ready);

    // The next day the scripted answer still holds: the simulator that was scripted answers.
    clock.day += 1;
    ASSERT_EQ(sim.RequestResponseFile("ABC123-1", "secret", "ABC123", plexa.string(), 77, 0), code::Ready);
    // Named by the day of the send, not the day of the fetch.
    EXPECT_EQ(test::readFile(plexa / "Resp_20240415_77.pipe"),
              test::readFile(fs::path(TOVA_FIXTURES) / "bureau" / "response_job77.pipe"));
    // The job's result menu, in the "Plexa" folder at the drive's root.
    EXPECT_NE(test::readFile(tmp.path / "Plexa" / "ENQ_20240415_77_MENU.HTML").find("job 77"), std::string::npos);
}

TEST_F(Exchange, ResultCodesOfFaultyCalls) {
    auto good = writeBatch("good.txt", batchOfFour());
    auto bad = writeBatch("bad.txt", batchOfFour().substr(2));
    sim.requireLogin("ABC123-1", "secret", "ABC123");
    // Makes job 1, which the status and response cases need: with an unknown job they would meet
    // -308 instead of the fault under test.
    ASSERT_EQ(send(good), 1);

    struct Case {
        const char* name;
        std::int32_t result;
        std::int32_t expected;
    };
    // Every argument is passed in, so that a case can spoil one of them and leave the others
    // valid. The code returned then belongs to that one fault.
    auto sendWith = [&](std::string user, std::string password, std::string branch, std::string file,
                        std::string format, std::string kind, std::string vendor) {
        return sim.SendBatchData(user, password, branch, file, format, kind, vendor);
    };
    auto status = [&](std::string user, std::string branch, std::int32_t job) {
        return sim.RequestJobStatus(user, "secret", branch, job);
    };
    // User and branch are fixed to the valid log-in; password, folder and job are what the
    // response cases vary.
    auto response = [&](std::string password, std::string folder, std::int32_t job) {
        return sim.RequestResponseFile("ABC123-1", password, "ABC123", folder, job, 0);
    };
    // The calls run here, from top to bottom, while the list is being built; the loop below merely
    // compares the results kept in it. A blank argument gives -201 in all three calls, and a file
    // missing from an existing folder (-202) is told apart from a missing folder (-203).
    const std::vector<Case> cases = {
        {"send, blank password", sendWith("ABC123-1", "", "ABC123", good, "PIPE", "HTML", "V"), -201},
        {"send, blank vendor", sendWith("ABC123-1", "secret", "ABC123", good, "PIPE", "HTML", ""), -201},
        {"send, wrong password", sendWith("ABC123-1", "wrong", "ABC123", good, "PIPE", "HTML", "V"), -403},
        {"send, other branch", sendWith("ABC123-1", "secret", "XYZ", good, "PIPE", "HTML", "V"), -311},
        {"send, CSV format", sendWith("ABC123-1", "secret", "ABC123", good, "CSV", "HTML", "V"), -304},
        {"send, missing file", sendWith("ABC123-1", "secret", "ABC123", (plexa / "none.txt").string(), "PIPE",
                                        "HTML", "V"), -202},
        {"send, missing folder", sendWith("ABC123-1", "secret", "ABC123", (tmp.path / "no" / "x.txt").string(),
                                          "PIPE", "HTML", "V"), -203},
        {"send, malformed file", sendWith("ABC123-1", "secret", "ABC123", bad, "PIPE", "HTML", "V"), -305},
        {"status, unknown job", status("ABC123-1", "ABC123", 99), -308},
        {"status, wrong user", status("ABC999-1", "ABC123", 1), -403},
        {"status, blank branch", status("ABC123-1", "", 1), -201},
        {"response, unknown job", response("secret", plexa.string(), 99), -308},
        {"response, missing folder", response("secret", (tmp.path / "nowhere").string(), 1), -205},
        {"response, wrong password", response("wrong", plexa.string(), 1), -403},
        {"response, blank folder", response("secret", "", 1), -201},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    // The status and response calls ran after the malformed send, and the text still names
    // bad.txt, so their refusals do not replace it.
    EXPECT_NE(sim.lastRejection().find("bad.txt, line 1"), std::string::npos) << sim.lastRejection();
    // Nothing the refused calls did made a job or a response file.
    EXPECT_EQ(send(good), 2);
    // 99 is the unknown job of the table; asking for its response must leave no file under its
    // name.
    EXPECT_FALSE(fs::exists(plexa / "Resp_20240415_99.pipe"));
}

TEST_F(Exchange, AJobNumberIsNeverHandedOutTwice) {
    auto file = writeBatch("b.txt", batchOfFour());
    // With jobs 1 and 2 given out, the next number is 3. The damage cases below must neither use
    // it up nor start again from 1.
    ASSERT_EQ(send(file), 1);
    ASSERT_EQ(send(file), 2);
    const auto stateFile = state / "state.json";
    // The sound state, written back after each case so that no damage carries over into the next.
    const std::string kept = test::readFile(stateFile);

    struct Case {
        const char* name;
        // A plain function pointer is enough, because the lambdas capture nothing.
        void (*damage)(const fs::path& stateFile);
    };
    const Case cases[] = {
        {"cut short", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "{\"nextJob\": 3, \"jo"; }},
        {"emptied", [](const fs::path& f) { std::ofstream(f, std::ios::binary | std::ios::trunc); }},
        {"not an object", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "[3]"; }},
        {"no next number", [](const fs::path& f) { std::ofstream(f, std::ios::binary) << "{\"jobs\": []}"; }},
        {"a folder in its place", [](const fs::path& f) {
             // The file has to go first, as a folder cannot be created under a name already taken.
             fs::remove(f);
             fs::create_directory(f);
         }},
    };
    for (const auto& c : cases) {
        c.damage(stateFile);
        // Built after the damage, so what it knows of the earlier jobs has to come from the
        // folder.
        Simulator later(state, clock.clock());
        // A state that cannot be read stops the send. Counting from 1 again would give a new batch
        // the number of an old job.
        EXPECT_EQ(later.SendBatchData("ABC123-1", "secret", "ABC123", file, "PIPE", "HTML", "V"),
                  code::BatchWriteProblem)
            << c.name;
        EXPECT_NE(later.lastRejection().find("cannot be read or is damaged"), std::string::npos) << c.name;
        // Job 1 does exist, but with the state unreadable the simulator reports an error for it
        // and not a ready job. The response call likewise answers that nothing is ready.
        EXPECT_EQ(later.RequestJobStatus("u", "p", "b", 1), code::JobError) << c.name;
        EXPECT_EQ(later.RequestResponseFile("u", "p", "b", plexa.string(), 1, 0), code::ResponseNotReady) << c.name;
        // Batch copies are named by job number, so a 3.txt would show that the refused send had
        // taken the next number after all.
        EXPECT_FALSE(fs::exists(state / "batches" / "3.txt")) << c.name;
        std::error_code ec;
        // remove_all copes with the folder of the last case as well as with a file, and the error
        // code keeps a failure from throwing.
        fs::remove_all(stateFile, ec);
        std::ofstream(stateFile, std::ios::binary) << kept;
    }

    // The state file removed: the kept batch copies still hold the numbers given out.
    fs::remove(stateFile);
    // A missing state file is treated differently from a damaged one: the send goes ahead, and the
    // copies of batches 1 and 2 make the next number 3.
    Simulator fresh(state, clock.clock());
    EXPECT_EQ(fresh.SendBatchData("ABC123-1", "secret", "ABC123", file, "PIPE", "HTML", "V"), 3);
    // The fixture's simulator last gave out 2 itself, yet it answers 4. It therefore takes account
    // of the number another simulator gave out from the same folder.
    EXPECT_EQ(send(file), 4);
}

TEST_F(Exchange, AnEmptyBatchFileIsRefusedAsMalformed) {
    EXPECT_EQ(send(writeBatch("empty.txt", "")), code::FormatNotCorrect);
    EXPECT_EQ(sim.lastRejection(), "empty.txt, line 1: the file is empty");
    EXPECT_EQ(send(writeBatch("b.txt", batchOfFour())), 1) << "the refused file took no number";
}

TEST_F(Exchange, ScriptedAnswers) {
    auto file = writeBatch("b.txt", batchOfFour());
    sim.setNextJob(123320);
    EXPECT_EQ(send(file), 123320);
    EXPECT_EQ(send(file), 123322) << "123321 marks held-back rows and is never a job";

    // A scripted result comes back exactly as set, whether zero, negative or a positive number
    // that looks like a job. Each serves one send, so it is set again in every round.
    for (std::int32_t r : {0, -209, -315, 12345}) {
        sim.scriptSend(r);
        EXPECT_EQ(send(file), r);
    }
    // Job 123320 is known and would have a status of its own, so getting r back shows that the
    // script takes precedence.
    for (std::int32_t r : {1, 3, 4, 5, 6, -204}) {
        sim.scriptStatus(r);
        EXPECT_EQ(sim.RequestJobStatus("u", "p", "b", 123320), r);
    }
    sim.scriptResponse(-207);
    // A scripted failure also keeps the file from being written, as the next check confirms.
    EXPECT_EQ(sim.RequestResponseFile("u", "p", "b", plexa.string(), 123320, 0), -207);
    EXPECT_FALSE(fs::exists(plexa / "Resp_20240415_123320.pipe"));
    // The job before was 123322. The four scripted sends in between moved nothing on, so this one
    // gets 123323.
    EXPECT_EQ(send(file), 123323) << "scripted results hand out no job number";

    // A response reported as delivered that is not there, one that is empty, one that is
    // not in the 14-field form.
    sim.scriptResponseForm(Simulator::ResponseForm::Missing);
    // The three forms queue up and are used in the order set, one for each fetch: job 123320 gets
    // no file, 123322 an empty one and 123323 a malformed one.
    sim.scriptResponseForm(Simulator::ResponseForm::Empty);
    sim.scriptResponseForm(Simulator::ResponseForm::Malformed);
    // The result is 0 for all three forms, so a caller cannot tell from the code alone whether the
    // file is there or can be read.
    EXPECT_EQ(sim.RequestResponseFile("u", "p", "b", plexa.string(), 123320, 0), 0);
    EXPECT_FALSE(fs::exists(plexa / "Resp_20240415_123320.pipe"));
    EXPECT_EQ(sim.RequestResponseFile("u", "p", "b", plexa.string(), 123322, 0), 0);
    EXPECT_EQ(test::readFile(plexa / "Resp_20240415_123322.pipe"), "");
    EXPECT_EQ(sim.RequestResponseFile("u", "p", "b", plexa.string(), 123323, 0), 0);
    auto malformed = test::readFile(plexa / "Resp_20240415_123323.pipe");
    // Without this check an empty file would pass, since the loop below would have no line to look
    // at.
    ASSERT_FALSE(malformed.empty());
    std::istringstream lines(malformed);
    for (std::string l; std::getline(lines, l);) {
        // Never a well-formed answer line: fourteen quoted fields.
        std::size_t separators = 0;
        // Fourteen fields have thirteen separators between them, so a line with twelve or fewer
        // cannot be well formed. The search resumes one character on, which also counts separators
        // that share a quote.
        for (auto at = l.find("\"|\""); at != std::string::npos; at = l.find("\"|\"", at + 1)) ++separators;
        EXPECT_LT(separators, 13u) << l;
    }
    // The form of the next file is normal again.
    EXPECT_EQ(sim.RequestResponseFile("u", "p", "b", plexa.string(), 123320, 0), 0);
    EXPECT_NE(test::readFile(plexa / "Resp_20240415_123320.pipe").find("\"123320\"|\"NLR\"|\"LOANCLOSE\"|\"3\""),
              std::string::npos);
}

TEST_F(Exchange, OnlineEnquiryPages) {
    fs::path results = tmp.path / "Plexa";
    // Created by the test because the enquiry does not make its result folder; the "no result
    // folder" case below expects -204 for one that is absent.
    fs::create_directories(results);
    sim.requireLogin("ABC123-1", "secret", "ABC123");
    // The defaults form a valid enquiry, so a case names the arguments up to the one it spoils. An
    // empty dir stands for the results folder.
    auto enquire = [&](std::int32_t kind, std::string id, std::string gender = "M", std::string passport = "N",
                       std::string dob = "19800101", std::string user = "ABC123-1", std::string dir = {}) {
        return sim.doOnlineEnquiry2(user, "secret", id, passport, dob, "Thabo", "", "", "Dlamini", gender,
                                    "12 Long Street", "Cape Town", "", "", "8001", "021", "5551234", "", "",
                                    dir.empty() ? results.string() : dir, "HTML", kind, 1, "");
    };

    // Sets the reference the next page must carry between its START and END markers. The credit
    // check that follows for the same person must show no such marker.
    sim.scriptEnquiryReference("NLR12345678");
    ASSERT_EQ(enquire(NlrEnquiry, "8001015009087"), 0);
    auto nlr = test::readFile(results / "Enq_8001015009087_NLR.HTML");
    EXPECT_NE(nlr.find("START_ENQ_REF_NUMBER##NLR12345678##END_ENQ_REF_NUMBER"), std::string::npos) << nlr;
    // The kind is part of the file name, so this page lies beside the NLR page for the same ID and
    // does not overwrite it.
    ASSERT_EQ(enquire(CreditCheck, "8001015009087"), 0);
    EXPECT_TRUE(fs::exists(results / "Enq_8001015009087_CC.HTML"));
    EXPECT_EQ(test::readFile(results / "Enq_8001015009087_CC.HTML").find("START_ENQ_REF_NUMBER"),
              std::string::npos);

    struct Case {
        const char* name;
        std::int32_t result;
        std::int32_t expected;
    };
    // As in the batch table, the calls run while the list is built. A wrong user gives -301 here,
    // not the -403 of the batch calls. The ID goes into the page's file name, so "../x" would have
    // led to a file called x_CC.HTML; the walk over the folders after the table looks for such
    // names.
    const std::vector<Case> cases = {
        {"gender X", enquire(NlrEnquiry, "8001015009087", "X"), -322},
        {"passport flag P", enquire(NlrEnquiry, "8001015009087", "M", "P"), -323},
        {"30 February", enquire(NlrEnquiry, "8001015009087", "M", "N", "19800230"), -325},
        {"ID of 14 characters", enquire(NlrEnquiry, "80010150090871"), -324},
        {"wrong user", enquire(NlrEnquiry, "8001015009087", "M", "N", "19800101", "XYZ-1"), -301},
        {"no result folder", enquire(NlrEnquiry, "8001015009087", "M", "N", "19800101", "ABC123-1",
                                     (tmp.path / "none").string()), -204},
        {"kind 3", enquire(3, "8001015009087"), -201},
        {"ID with a path in it", enquire(NlrEnquiry, "..\\..\\x"), -201},
        {"ID with a slash", enquire(CreditCheck, "../x"), -201},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.name;
    // The refused IDs named no file anywhere.
    for (const auto& e : fs::recursive_directory_iterator(tmp.path))
        EXPECT_EQ(e.path().filename().string().find("x_"), std::string::npos) << e.path();

    // The enquiry itself is valid and would return 0, so 317 can come from the script alone. It is
    // positive and still passed on unchanged.
    sim.scriptEnquiry(317);
    EXPECT_EQ(enquire(NlrEnquiry, "8001015009087"), 317);
}

}  // namespace
