// The fields a new sale takes from its client: every client-derived field, and the payment
// frequency from the salary frequency except on a cash sale.

#include <gtest/gtest.h>

#include "origination/client_attributes.h"

namespace tova::origination {
namespace {

TEST(ClientFields, SaleTakesTheClientsFieldsAndItsFrequencyAsAsked) {
    rec::CLIENT client{};
    client.CLIENT_ID = "C77";
    client.GENDER = "Female";
    client.PROVDIST = "Limpopo";
    client.HDP = 1;
    client.LOWINCOME = 1;
    client.JURISTIC = 1;
    client.RURAL = 1;
    client.SALARY_FREQUENCY = "Weekly";
    struct Case {
        SaleFrequency frequency;
        const char* expected;
    };
    for (const Case& c : {Case{SaleFrequency::ClientSalary, "Weekly"}, Case{SaleFrequency::Monthly, "Monthly"}}) {
        SCOPED_TRACE(c.expected);
        rec::QLOANS q{};
        q.CLIENT_ID = "SESSION";
        takeClientFields(q, client, c.frequency);
        EXPECT_EQ(q.GENDER, "Female");
        EXPECT_EQ(q.PROVDIST, "Limpopo");
        EXPECT_EQ(q.HDP + q.LOWINCOME + q.JURISTIC + q.RURAL, 4);
        EXPECT_EQ(q.PAYMENT_FREQUENCY, c.expected);
        EXPECT_EQ(q.CLIENT_ID, "SESSION") << "the client id is the caller's";
    }
}

}  // namespace
}  // namespace tova::origination
