#pragma once
// The application object for the window tests, and a way to act on a modal window once it
// is up.

#include <QApplication>

#include "support/application_environment.h"
#include "support/modal_window.h"

namespace tova::core::testing {

// The one application object of the test program, made before the first test and deleted
// after the last by the shared test environment.
inline QApplication& app() { return *qobject_cast<QApplication*>(QCoreApplication::instance()); }

using tova::test::activate;
using tova::test::whenModal;

}  // namespace tova::core::testing
