// Every number a clerk types, in an entry or a value prompt, is read by one function of the
// window kit (readTypedNumber through the field's picture: ui::typedNumber,
// EntryBinding::typedNumber, Prompter::askNumber). This scan over src/ fails when code reads
// text as a number any other way, unless the text is not typed by a clerk; each such use
// is allowed below with the reason.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Allowed {
    const char* file;      // below src/
    const char* call;      // the conversion's name
    const char* onLine;    // the line must hold this too ("" for any line of the file)
    const char* why;
};

const Allowed kAllowed[] = {
    {"dictionary/picture.cpp", "", "", "the kit's reading of typed and shown text itself"},
    {"ui/field_binding.cpp", "deformat", "\"d06\"", "dates, read through the date picture"},
    {"report_kit/report_format.cpp", "deformat", "\"@d06\"", "dates, read through the date picture"},
    {"store/stamped_add.cpp", "stoll", "", "ZUNIQUE stamps the program wrote"},
    {"dictionary/file_def.cpp", "from_chars", "", "field text of stored rows, exports and copies"},
    {"store/postgres_backend.cpp", "", "", "column values as the database server sends them"},
    {"store/pg_session.cpp", "", "", "column values as the database server sends them"},
    {"store/pg_landing.cpp", "from_chars", "", "transaction numbers and snapshots as the database server sends them"},
    {"store/data_source.cpp", "stoi", "", "the data server's bounds in workstation.ini, written by its administrator"},
    {"platform/bureau/simulator.cpp", "", "", "the bureau simulator's own files and state"},
    {"platform/bureau/batch_check.cpp", "stoi", "", "the bureau's batch layout description"},
    {"bureau/response_file.cpp", "from_chars", "", "the bureau's response files"},
    {"bureau/response_posting.cpp", "from_chars", "", "codes from the bureau's response files"},
    {"bureau/batch_rows.cpp", "stol", "", "dates and times the program formatted itself"},
    {"workspace/client_record.cpp", "from_chars", "", "a postal code copied from the employer row"},
    {"origination/row_stamp.h", "stoll", "", "ZUNIQUE stamps the program wrote"},
    {"accounts/interest_run.cpp", "stoll", "", "ZUNIQUE stamps the program wrote"},
    {"accounts/interest_recalc.cpp", "stoll", "", "ZUNIQUE stamps the program wrote"},
    {"accounts/sales_discount.cpp", "strtoll", "EXTRA1", "a row identity the program kept in a row"},
    {"origination/afford_form.cpp", "strtod", "HANDLING_FEE", "the session's fee text, written by plainNumber"},
    {"ui/report/print_setup.cpp", "toInt", "currentData", "the paper size a drop list item carries"},
    {"ui/report/report_preview.cpp", "toInt", "", "the preview's page box: digits only, clamped, nothing stored"},
};

bool allowed(const std::string& file, const std::string& call, const std::string& line) {
    for (const auto& a : kAllowed) {
        if (file != a.file) continue;
        if (*a.call && call != a.call) continue;
        if (*a.onLine && line.find(a.onLine) == std::string::npos) continue;
        return true;
    }
    return false;
}

TEST(TypedNumbers, AreReadOnlyByTheWindowKit) {
    const fs::path src = fs::path(TOVA_FIXTURES).parent_path().parent_path() / "src";
    ASSERT_TRUE(fs::is_directory(src)) << src;
    static const std::regex call(
        R"(\b(toDouble|toFloat|toInt|toUInt|toLong|toULong|toLongLong|toULongLong|toShort|toUShort|stod|stof|stold|)"
        R"(stoi|stol|stoll|stoul|stoull|strtod|strtof|strtold|strtol|strtoll|strtoul|strtoull|atof|atoi|atol|atoll|)"
        R"(sscanf|deformat|from_chars|QDoubleValidator|QIntValidator)\b)");
    std::vector<std::string> found;
    for (const auto& item : fs::recursive_directory_iterator(src)) {
        const auto ext = item.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        const std::string file = fs::relative(item.path(), src).generic_string();
        std::ifstream in(item.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            const auto code = line.substr(0, line.find("//"));   // comments may name the calls
            for (std::sregex_iterator m(code.begin(), code.end(), call), end; m != end; ++m) {
                const std::string name = (*m)[1];
                // The declarations and definitions of the calls are no use of them.
                if (name == "deformat" && file == "dictionary/picture.h") continue;
                if (!allowed(file, name, line)) found.push_back(file + ":" + std::to_string(number) + ": " + line);
            }
        }
    }
    EXPECT_TRUE(found.empty()) << "text read as a number outside the window kit's typedNumber:\n"
                               << [&] {
                                      std::string all;
                                      for (const auto& f : found) all += "  " + f + "\n";
                                      return all;
                                  }();
}

}  // namespace
