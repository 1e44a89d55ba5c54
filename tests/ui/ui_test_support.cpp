/*
 * Hands tests the existing QApplication, throwing when there is none or only a plain
 * QCoreApplication.
 */
#include "ui_test_support.h"

#include <gtest/gtest.h>

#include "support/application_environment.h"

namespace tova::ui::testing {
QApplication& app() {
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return *a;
    throw std::runtime_error("no application object");
}

}  // namespace tova::ui::testing
