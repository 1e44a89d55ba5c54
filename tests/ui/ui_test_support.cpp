#include "ui_test_support.h"

#include <gtest/gtest.h>

namespace tova::ui::testing {
namespace {

int argc = 1;
char name[] = "test_ui";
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

QApplication& app() {
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return *a;
    throw std::runtime_error("no application object");
}

}  // namespace tova::ui::testing
