#pragma once
// The output check of a run that writes: the tables it writes, compared row by row and column
// by column (row ids and versions included) between the store's copy of the data and the plain
// program's, each left by its own run on a copy of the same data. Without `rowIdentity` the
// rows are still compared in the order of their row ids, but the ids and versions themselves
// are not (a copy of the data brought back from a server numbers its rows afresh).
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "output_check.h"
#include "plain_db.h"

namespace tova::bench {

inline OutputCheck compareTables(const std::filesystem::path& storeFolder, const std::filesystem::path& plainFolder,
                                 const char* password, const std::vector<std::string>& tables,
                                 bool rowIdentity = true) {
    OutputCheck c;
    plain::Db a(storeFolder, password), b(plainFolder, password);
    for (const auto& table : tables) {
        const std::string sql = "SELECT * FROM \"" + table + "\" ORDER BY _rid";
        plain::Query x(a, sql), y(b, sql);
        for (;;) {
            const bool moreX = x.step(), moreY = y.step();
            if (!moreX && !moreY) break;
            if (moreX) ++c.lines;
            std::string diff;
            if (moreX != moreY) {
                diff = table + ": " + (moreX ? "the plain program's copy has fewer rows" : "the store's copy has fewer rows");
            } else {
                for (int col = 0; col < x.columns(); ++col)
                    if (x.t(col) != y.t(col) && (rowIdentity || (x.name(col) != std::string_view("_rid") &&
                                                                 x.name(col) != std::string_view("_ver")))) {
                        diff = table + " row " + std::string(x.t(0)) + " " + x.name(col) + ": store \"" +
                               std::string(x.t(col)) + "\" plain \"" + std::string(y.t(col)) + "\"";
                        break;
                    }
            }
            if (diff.empty()) continue;
            if (++c.differing == 1) c.first = diff;
            if (moreX != moreY) {
                if (moreX) x.reset();
                if (moreY) y.reset();
                break;
            }
        }
    }
    c.same = c.differing == 0 && c.lines > 0;
    return c;
}

}  // namespace tova::bench
