#pragma once
// The smallest screen the branches work on, offscreen: 1366 x 740 (a 1366 x 768 screen less
// its task bar). Including this header in a window test program puts all its windows on that
// screen: the platform is chosen as the program starts, before the program's one application
// object is made (support/application_environment.h makes it as the tests begin).

#include <QtGlobal>

namespace tova::test {

inline const bool smallestScreen = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" TOVA_FIXTURES "/screens/smallest.json");
    return true;
}();

}  // namespace tova::test
