// The demo working folder a first-time user starts in: its administrator logs in with the
// password the installation gave, and Configure System opens without a refusal.

#include "core/configuration.h"
#include "core/login.h"
#include "core_fixture.h"

namespace tova::core::testing {
namespace {

class InstallationTest : public CoreTest {};

TEST_F(InstallationTest, DemoFolderHasItsAdministratorAndContactDetails) {
    const std::string password = newUserPassword();
    EXPECT_EQ(password.size(), 10u);
    EXPECT_NE(password, newUserPassword());
    installWork(demoInstallation(work, password));

    ConfigForm config(*db, session, prompter);
    EXPECT_TRUE(config.open());
    EXPECT_EQ(prompter.texts(), std::vector<std::string>{});

    Session fresh;
    EXPECT_EQ(Login(*db, fresh, prompter).loginPressed("sysadmin", password), LoginResult::LoggedIn);
    EXPECT_EQ(fresh.USER_CODE, 1);
    EXPECT_EQ(fresh.USER_BRANCH, "All");
    const auto admin = readUser(1);
    EXPECT_EQ(admin.PASSWORD.view().find(password), std::string_view::npos) << "stored in clear";

    store::File<rec::BDETAL> detail(*db);
    ASSERT_TRUE(detail.setFileOrder() && detail.next());
    EXPECT_EQ(detail.rec.BUS_NAME, "Demo Branch");
    for (std::string_view field : {detail.rec.PHYS1.view(), detail.rec.PHYS3.view(), detail.rec.CODE.view(),
                                   detail.rec.TELEPHONE.view(), detail.rec.EMAIL.view()})
        EXPECT_FALSE(field.empty());
}

}  // namespace
}  // namespace tova::core::testing
