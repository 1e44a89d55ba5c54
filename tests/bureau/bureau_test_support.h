#pragma once
// Small helpers of the bureau tests: a temporary folder, a clock the test sets, whole files,
// a job the bureau took.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "bureau/jobs.h"
#include "bureau/account_figures.h"
#include "dictionary/day_number.h"
#include "platform/bureau/simulator.h"
#include "store/file.h"

namespace tova::test {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        static std::atomic<int> counter{0};
        auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
        path = std::filesystem::temp_directory_path() /
               ("tova-bureau-" + std::to_string(stamp) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

// The bureau's writers handed no loan account: no loan of these tests is written off.
inline const bureau::WrittenOffOf& noLoanWrittenOff() {
    static const bureau::WrittenOffOf none = [](const rec::LOANS&, std::optional<bureau::WrittenOffLoan>& w) {
        w.reset();
        return store::Status::success();
    };
    return none;
}

// The one clock of a test: the program's code and the simulator both read it.
struct FixedClock {
    DayNumber day;
    ClockCount time;
    bureau::Clock clock() {
        return {[this] { return day; }, [this] { return time; }};
    }
};

// The job row of a batch the bureau took as `job` today, recorded with its rows.
inline store::Status recordJob(store::Database& db, std::string_view batchFileName, std::int32_t job,
                               DayNumber today) {
    store::File<rec::C5JOBID> jobs(db);
    jobs.rec = bureau::newJob(batchFileName, job, today);
    return jobs.add();
}

inline std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace tova::test
