// A connection's statements and its deferred writes, without a server: a statement is named
// once and prepared with its first use, a preparation that did not run is made again under a
// name never used before, and an inner frame rolled back or undone leaves the writes (and the
// preparations) of the frames around it as they were.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/pg_deferred_writes.h"
#include "store/pg_statements.h"

namespace tova::store::testing {
namespace {

std::vector<std::string> texts(DeferredWrites& writes) {
    std::vector<std::string> out;
    for (const auto& w : writes.take()) out.push_back(w.statement.prepare ? "prepare " + w.statement.sql : w.statement.sql);
    return out;
}

TEST(PreparedStatementsTest, AStatementIsPreparedWithItsFirstUseAndAgainUnderANewNameOnceForgotten) {
    PreparedStatements statements;
    int built = 0;
    const auto build = [&] {
        ++built;
        return std::string("SELECT 1");
    };
    auto first = statements.use("a", build);
    ASSERT_TRUE(first.preparation.has_value());
    EXPECT_TRUE(first.preparation->prepare);
    EXPECT_EQ(first.preparation->prepared, first.name);
    EXPECT_EQ(first.preparation->sql, "SELECT 1");
    const std::string name = first.name;

    auto again = statements.use("a", build);
    EXPECT_FALSE(again.preparation.has_value());
    EXPECT_EQ(again.name, name);
    EXPECT_EQ(built, 1);   // the text is made only for the preparation

    // A preparation that did not run, and a session the server ended: each time a fresh name,
    // since a statement the server could not release may still hold the old one.
    std::vector<std::string> names{name};
    statements.forget("a");
    names.push_back(statements.use("a", build).name);
    statements.clear();
    EXPECT_TRUE(statements.empty());
    names.push_back(statements.use("a", build).name);
    names.push_back(statements.use("b", build).name);
    for (std::size_t i = 0; i < names.size(); ++i)
        for (std::size_t j = i + 1; j < names.size(); ++j) EXPECT_NE(names[i], names[j]);
    EXPECT_EQ(built, 4);
}

TEST(DeferredWritesTest, AnInnerFrameRolledBackDropsOnlyItsOwnWritesAndPreparations) {
    struct Case {
        const char* name;
        bool savepointSent;                     // the inner frame's savepoint went already
        std::vector<std::string> left;          // what goes with the next exchange
    };
    const std::vector<Case> cases = {
        {"nothing of it sent: nothing to undo", false, {"UPDATE outer"}},
        {"its savepoint sent: undone to it", true, {"ROLLBACK TO f1", "RELEASE f1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PreparedStatements statements;
        DeferredWrites writes;
        writes.push({{{}, "UPDATE outer", {}}, "T", 1});
        if (c.savepointSent) (void)writes.take();
        writes.push({{{}, "SAVEPOINT f1", {}}, "frame", 1});
        auto use = statements.use("inner", [] { return std::string("DELETE inner"); });
        writes.prepare(std::move(*use.preparation), "inner", "T", 2);
        writes.push({{use.name, {}, {}}, "T", 2});
        if (c.savepointSent) (void)writes.take();   // the savepoint and the inner write went
        const bool nothingSent = writes.dropFrame(2, "SAVEPOINT f1", statements);
        EXPECT_EQ(nothingSent, !c.savepointSent);
        if (!nothingSent) writes.undoFrame("f1", 1);
        EXPECT_EQ(texts(writes), c.left);
        // A preparation dropped before it went is made again with the next use.
        EXPECT_EQ(statements.prepared("inner"), c.savepointSent);
    }
}

TEST(DeferredWritesTest, ABrokenFrameStaysBrokenForTheFramesInsideItAndIsMendedByItsUndo) {
    DeferredWrites writes;
    writes.breakFrame(Status::error(Err::Changed, "T"), 2);
    EXPECT_TRUE(writes.brokenAt(2));
    EXPECT_TRUE(writes.brokenAt(1));
    EXPECT_FALSE(writes.brokenAt(3));      // a frame inside it did not break it
    EXPECT_TRUE(writes.brokenAround(3));
    EXPECT_FALSE(writes.brokenAround(2));
    EXPECT_EQ(writes.broken().code, Err::Changed);
    writes.undoFrame("f1", 1);
    EXPECT_TRUE(writes.broken().ok());
    EXPECT_EQ(texts(writes), (std::vector<std::string>{"ROLLBACK TO f1", "RELEASE f1"}));

    PreparedStatements statements;
    writes.breakFrame(Status::error(Err::Changed, "T"), 1);
    writes.push({{{}, "UPDATE", {}}, "T", 1});
    writes.dropAll(statements);
    EXPECT_TRUE(writes.broken().ok());
    EXPECT_TRUE(writes.empty());
}

}  // namespace
}  // namespace tova::store::testing
