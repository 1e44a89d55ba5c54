// One application object for the whole test program, made before the first test and deleted
// after the last, so that no test leaves a window system behind and no two tests make two.

#include <QApplication>
#include <gtest/gtest.h>

namespace {

int argc = 1;
char name[] = "test_accounts";
char* argv[] = {name, nullptr};

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        if (!QCoreApplication::instance()) owned_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete owned_;
        owned_ = nullptr;
    }

private:
    QApplication* owned_ = nullptr;
};

[[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace
