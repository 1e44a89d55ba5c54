#pragma once
// One application object for a whole test program: made before the first test and deleted
// after the last, so that no test leaves a window system behind and no two tests make two.
// Including this header registers it (once, however many files include it).

#include <QApplication>
#include <gtest/gtest.h>

namespace tova::test {

class ApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "tova_test";
        static char* argv[] = {name, nullptr};
        if (!QCoreApplication::instance()) owned_ = new QApplication(argc, argv);
    }
    void TearDown() override {
        delete owned_;
        owned_ = nullptr;
    }

private:
    QApplication* owned_ = nullptr;
};

inline ::testing::Environment* const applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

}  // namespace tova::test
