// Unit numbering, invoice lines and the stock form's movements.

#include <gtest/gtest.h>

#include "dictionary/money.h"
#include "stock/stock_units.h"
#include "stock_fixture.h"

namespace tova::stock::testing {
namespace {

// Adds one master item, TV, to the base store. The tests below take their units and invoice lines
// from it.
class StockUnits : public StockStoreTest {
protected:
    void SetUp() override {
        StockStoreTest::SetUp();
        store::File<rec::STKMAS> m(*db);
        m.clear();
        m.rec.CODE = "TV";
        m.rec.DESCRIP = "Hisense 55in television";
        // Differs from the 4600 on the invoice line, so a test can tell whether the line has
        // updated the master cost.
        m.rec.COST = 4000;
        m.rec.SELL = 6999;
        m.rec.DEPART = "Electrical";
        ASSERT_TRUE(m.add());
    }

    // Writes the unit straight to the file without going through addStockUnit, so no movement is
    // made and the movement counts in the tests stay those of the code under test.
    void addUnit(std::int32_t number, const std::string& code = "TV") {
        store::File<rec::STOCK> u(*db);
        u.clear();
        u.rec.CODE = code;
        u.rec.NUMBER = number;
        u.rec.STOCKCODE = stockCode(code, number);
        ASSERT_TRUE(u.add());
    }

    // Posts a line whose number may differ from the proposal. When both are equal the user has
    // accepted the proposal, and the number may move on if it was taken meanwhile; when they
    // differ it was typed and is either kept or refused.
    store::Status line(std::int32_t number, std::int32_t proposal, store::Database* on = nullptr,
                       std::int32_t qty = 1) {
        store::File<rec::INVD_S> l(on ? *on : *db);
        l.clear();
        l.rec.INVNO = "HD-1001-DECEMBER";
        l.rec.CODE = "TV";
        l.rec.DESCRIP = "Hisense 55in television";
        l.rec.QTY = qty;
        l.rec.COST = 4600;
        // The cost includes VAT: at 15 %, 4600 x 15 / 115 = 600.
        l.rec.VAT = 600;
        l.rec.NUMBER = number;
        // The code matches the number asked for. If addInvoiceLine picks another number it has to
        // rewrite this too.
        l.rec.STOCKCODE = stockCode("TV", number);
        return addInvoiceLine(on ? *on : *db, session, l, proposal, LineUnit{"001", "Main Street", "Electrical", 6999});
    }
};

TEST_F(StockUnits, StockCodeIsCodeWithoutBlanksAndNumber) {
    // The blanks that pad a short code are dropped, so "TV   " and 123 join as TV123. An empty
    // code leaves the bare number.
    EXPECT_EQ(stockCode("TV   ", 123), "TV123");
    EXPECT_EQ(stockCode("FRIDG", 9), "FRIDG9");
    EXPECT_EQ(stockCode("", 7), "7");
}

TEST_F(StockUnits, HighestNumberProposesTheNext) {
    // Starts at -1 so that the 0 expected for an empty file must have been written by the call.
    std::int32_t highest = -1;
    ASSERT_TRUE(highestUnitNumber(*db, highest));
    EXPECT_EQ(highest, 0);
    // Added out of order, so the answer has to be the largest number, 57, and not the last one
    // added, 30.
    addUnit(12);
    addUnit(57);
    addUnit(30);
    ASSERT_TRUE(highestUnitNumber(*db, highest));
    EXPECT_EQ(highest, 57);
}

TEST_F(StockUnits, LineMakesOneUnitItsMovementAndMasterCost) {
    addUnit(57);
    // The quantity of 3 stays on the line; a single unit is still made.
    ASSERT_TRUE(line(58, 58, nullptr, 3));

    const auto units = allRows<rec::STOCK>();
    ASSERT_EQ(units.size(), 2u);
    // Rows come in file order, so unit 57 is first and the new one second.
    const auto& u = units[1];
    EXPECT_EQ(u.CODE.str(), "TV");
    EXPECT_EQ(u.NUMBER, 58);
    EXPECT_EQ(u.STOCKCODE.str(), "TV58");
    EXPECT_EQ(u.BRANCH.str(), "001");
    EXPECT_EQ(u.SHNAME.str(), "Main Street");
    EXPECT_EQ(u.DEPART.str(), "Electrical");
    EXPECT_TRUE(sameCents(u.COST, 4600));
    EXPECT_TRUE(sameCents(u.SELL, 6999));

    const auto moves = allRows<rec::STKHIS>();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0].STOCKCODE.str(), "TV58");
    EXPECT_EQ(moves[0].BRANCH.str(), "HD-1001-DE");   // the invoice number, cut to ten
    EXPECT_EQ(moves[0].SHNAME.str(), "Main Street");
    EXPECT_EQ(moves[0].REMARKS.str(), "Purchased");
    EXPECT_EQ(moves[0].DATE, ymd(2026, 12, 14));

    const auto lines = allRows<rec::INVD_S>();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].QTY, 3);
    EXPECT_EQ(lines[0].STOCKCODE.str(), "TV58");
    // The line's cost, VAT included, replaces the 4000 the master item started with.
    EXPECT_TRUE(sameCents(allRows<rec::STKMAS>()[0].COST, 4600));
}

TEST_F(StockUnits, TwoStationsOnOneProposalGetTwoNumbers) {
    addUnit(57);
    auto other = otherStation();
    ASSERT_TRUE(line(58, 58));
    // Both stations were offered 58 and the first has used it. Number and proposal are equal, so
    // this line moves on to 59 and is not refused.
    ASSERT_TRUE(line(58, 58, other.get()));
    const auto lines = allRows<rec::INVD_S>();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].NUMBER, 58);
    EXPECT_EQ(lines[0].STOCKCODE.str(), "TV58");
    EXPECT_EQ(lines[1].NUMBER, 59);
    // The new number has to reach the stock code on the line and the movement as well, or they
    // would point at the other station's unit.
    EXPECT_EQ(lines[1].STOCKCODE.str(), "TV59");
    const auto moves = allRows<rec::STKHIS>();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1].STOCKCODE.str(), "TV59");
}

TEST_F(StockUnits, TypedNumberInUseIsRefusedAndNothingWritten) {
    addUnit(57);
    addUnit(40);
    const auto counts = fileCounts();
    // 40 differs from the proposal 58, so it counts as typed. Giving the user another number
    // silently would be wrong here, and the line is refused.
    auto st = line(40, 58);
    EXPECT_EQ(st.code, store::Err::DupKey);
    // The key names the index that was hit, which tells this duplicate from one in another file.
    EXPECT_EQ(st.key, "Sto:By_Number");
    EXPECT_EQ(fileCounts(), counts);
    // Row counts can't show a changed value, so the master cost is checked separately.
    EXPECT_TRUE(sameCents(allRows<rec::STKMAS>()[0].COST, 4000));

    // A free number typed by the user is kept.
    ASSERT_TRUE(line(100, 58));
    EXPECT_EQ(allRows<rec::STOCK>().back().STOCKCODE.str(), "TV100");
}

TEST_F(StockUnits, StockFormMovements) {
    // The same record buffer is used for the add and for both changes, as a form keeps its record.
    store::File<rec::STOCK> u(*db);
    u.clear();
    u.rec.CODE = "TV";
    u.rec.NUMBER = 9;
    u.rec.BRANCH = "001";
    u.rec.SHNAME = "Main Street";
    ASSERT_TRUE(addStockUnit(*db, session, u));
    // The test never set the stock code; addStockUnit built it from TV and 9.
    EXPECT_EQ(u.rec.STOCKCODE.str(), "TV9");

    // Unchanged branch, then a branch changed and changed back: no movement.
    ASSERT_TRUE(changeStockUnit(*db, session, u, "001"));
    // A transfer to another branch.
    u.rec.BRANCH = "002";
    u.rec.SHNAME = "Station Road";
    // The last argument is the branch before the change. The record now says 002 against 001, so a
    // movement is written with the new branch and its name.
    ASSERT_TRUE(changeStockUnit(*db, session, u, "001"));

    const auto moves = allRows<rec::STKHIS>();
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[0].REMARKS.str(), "Purchased");
    EXPECT_EQ(moves[0].BRANCH.str(), "001");
    EXPECT_EQ(moves[0].SHNAME.str(), "Main Street");
    EXPECT_EQ(moves[1].REMARKS.str(), "Transferred");
    EXPECT_EQ(moves[1].BRANCH.str(), "002");
    EXPECT_EQ(moves[1].SHNAME.str(), "Station Road");
    EXPECT_EQ(moves[1].STOCKCODE.str(), "TV9");

    // A second unit by hand with the number the first holds is refused.
    store::File<rec::STOCK> again(*db);
    again.clear();
    again.rec.CODE = "FR";
    again.rec.NUMBER = 9;
    // The code FR is different and the number alone clashes: unit numbers are unique across codes.
    EXPECT_EQ(addStockUnit(*db, session, again).code, store::Err::DupKey);
    EXPECT_EQ(countOf<rec::STOCK>(), 1);
    // The refused unit left no movement behind either.
    EXPECT_EQ(countOf<rec::STKHIS>(), 2);
}

}  // namespace
}  // namespace tova::stock::testing
