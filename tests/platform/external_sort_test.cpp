/*
 * Sorts small lists of rows through temporary files in chunks of three rows and compares the
 * result, the number of files made and the error text with what is expected. Rows go in through
 * add(), which may spill a full chunk to a file, and come back in order through the callback given
 * to merge(). The file maker is passed in from outside, so one test can count its calls and the
 * other can hand over streams that cannot be used.
 */
#include "platform/external_sort.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace tova {
namespace {

// A row sorted by its key alone; `tag` shows where an equal key came from.
struct Row {
    int key = 0;
    std::string tag;
    bool operator==(const Row&) const = default;
};

// Fields are read in the order they were written, and && stops at the first one that fails, so an
// incomplete row gives false.
struct RowCodec {
    static void write(RecordOut& out, const Row& r) {
        out.number(r.key);
        out.text(r.tag);
    }
    static bool read(RecordIn& in, Row& r) { return in.number(r.key) && in.text(r.tag); }
};

// Leaves the tag out, so rows with equal keys are equivalent and their tags reveal whether the
// sort is stable.
struct ByKey {
    bool operator()(const Row& a, const Row& b) const { return a.key < b.key; }
};

using RowSort = ExternalSort<Row, RowCodec, ByKey>;

// Error is assigned only when merge() fails, so the caller has to pass it in empty; files is reset
// here and counts the maker's calls.
std::vector<Row> sorted(const std::vector<Row>& rows, TempFileMaker maker, std::size_t& files, std::string& error) {
    files = 0;
    RowSort sort(3, {}, [&] {
        ++files;
        return maker();
    });
    // A failed add() just ends the feeding; the caller learns of it because merge() then returns
    // false as well.
    for (const auto& r : rows)
        if (!sort.add(r)) break;
    std::vector<Row> out;
    if (!sort.merge([&](Row&& r) { out.push_back(std::move(r)); })) error = sort.error();
    return out;
}

TEST(ExternalSortTest, SortsStablyWhateverTheNumberOfChunks) {
    struct Case {
        const char* name;
        std::vector<Row> in;
        std::vector<Row> out;
        std::size_t files;
    };
    // The file counts follow from the chunk of three: two rows need 0 files, three need 1, five
    // need 2 (three and two) and seven need 3 (three, three and one).
    const std::vector<Case> cases = {
        {"empty", {}, {}, 0},
        {"fewer than a chunk stays in memory", {{2, "a"}, {1, "b"}}, {{1, "b"}, {2, "a"}}, 0},
        {"one exact chunk is merged from its file",
         {{3, "a"}, {1, "b"}, {2, "c"}},
         {{1, "b"}, {2, "c"}, {3, "a"}},
         1},
        {"two exact chunks",
         {{6, "a"}, {4, "b"}, {5, "c"}, {1, "d"}, {3, "e"}, {2, "f"}},
         {{1, "d"}, {2, "f"}, {3, "e"}, {4, "b"}, {5, "c"}, {6, "a"}},
         2},
        {"a partial last chunk",
         {{5, "a"}, {1, "b"}, {4, "c"}, {2, "d"}, {3, "e"}},
         {{1, "b"}, {2, "d"}, {3, "e"}, {4, "c"}, {5, "a"}},
         2},
        // Equal keys spread over three chunks (and within one) come out in reading order.
        {"ties keep reading order across chunks",
         {{2, "1"}, {1, "2"}, {2, "3"}, {1, "4"}, {2, "5"}, {1, "6"}, {2, "7"}},
         {{1, "2"}, {1, "4"}, {1, "6"}, {2, "1"}, {2, "3"}, {2, "5"}, {2, "7"}},
         3},
        {"texts with any bytes survive the file",
         {{1, std::string("a\0b", 3)}, {0, ""}, {1, "comma, \"quote\"\r\n"}, {0, "x"}},
         {{0, ""}, {0, "x"}, {1, std::string("a\0b", 3)}, {1, "comma, \"quote\"\r\n"}},
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t files = 0;
        std::string error;
        // Row equality includes the tag, so swapped equal keys fail here although the keys are in
        // order.
        EXPECT_EQ(sorted(c.in, &std::tmpfile, files, error), c.out);
        EXPECT_EQ(error, "");
        EXPECT_EQ(files, c.files);
    }
}

TEST(ExternalSortTest, AFileThatFailsIsAnErrorNotAShortList) {
    namespace fs = std::filesystem;
    // This file has to exist beforehand: opening with "rb" creates nothing and would give null,
    // which is the other case.
    const fs::path readOnly = fs::temp_directory_path() / "tova-external-sort-readonly";
    { std::FILE* f = std::fopen(readOnly.c_str(), "wb"); ASSERT_TRUE(f); std::fclose(f); }
    struct Case {
        const char* name;
        TempFileMaker maker;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"cannot be made", [] { return static_cast<std::FILE*>(nullptr); }, "A temporary sort file could not be made"},
        // A stream that takes no writes, as a full or vanished temporary folder would.
        {"cannot be written", [&] { return std::fopen(readOnly.c_str(), "rb"); },
         "A temporary sort file could not be written"},
    };
    // Four rows are more than one chunk of three, so the sort cannot stay in memory and must ask
    // for a file.
    const std::vector<Row> rows = {{5, "a"}, {4, "b"}, {3, "c"}, {2, "d"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowSort sort(3, {}, c.maker);
        bool taken = true;
        // The call stands before && so that each row is still offered after a failure; the other
        // way round the remaining calls would be skipped.
        for (const auto& r : rows) taken = sort.add(r) && taken;
        EXPECT_FALSE(taken);
        std::vector<Row> out;
        EXPECT_FALSE(sort.merge([&](Row&& r) { out.push_back(std::move(r)); }));
        EXPECT_TRUE(out.empty());
        // rfind from position 0 can match only at the start, so this is a prefix test and the
        // message may go on with details.
        EXPECT_EQ(sort.error().rfind(c.error, 0), 0u) << sort.error();
    }
    fs::remove(readOnly);
}

}  // namespace
}  // namespace tova
