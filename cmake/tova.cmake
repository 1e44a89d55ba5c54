# The warnings the program's own code is built with. GCC 12 is told not to check for overlapping
# copies (-Wrestrict): its string library, inlined at -O2 and above, makes it report copies of
# 2^63 bytes that may overlap in plain std::string assignments and concatenations (a string
# assigned "R", "A" + s), a known fault of that compiler (GCC bug 105329), not of this code.
set(TOVA_WARNINGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TOVA_WARNINGS -Wno-restrict)
endif()

# Precompiled headers. Parsing the same standard, Qt and GoogleTest headers again in every
# file was most of a cold build's processor time (GCC's -ftime-report: parsing 60-85 % of a
# file's time; docs/design.md, "Building fast"). Targets of one kind share one precompiled
# header, made once by a small target of its own and reused (REUSE_FROM). GCC takes a
# precompiled header only where -O, -fPIC and every macro defined when it was made are the same
# (a file may define more, so the tests' own Qt Test macros do not matter), hence one per kind:
#   tova_pch_domain   the domain libraries: the standard headers, nothing of Qt
#   tova_pch_windows  the window libraries and the program: Qt Widgets and the standard headers
#   tova_pch_tests    the test programs of windows: GoogleTest, Qt Widgets, the standard headers
# Only system headers go in: a header of the project in them would compile every file again
# on each change to it, and its path, which differs between checkouts, would keep ccache from
# hitting in a fresh clone.
set(TOVA_PCH_STANDARD
  <algorithm> <array> <chrono> <cmath> <cstdint> <cstring> <deque> <filesystem> <functional>
  <map> <memory> <optional> <set> <stdexcept> <string> <string_view> <system_error> <utility> <vector>)
set(TOVA_PCH_QT
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QFormLayout> <QGridLayout> <QGroupBox>
  <QHBoxLayout> <QHeaderView> <QKeyEvent> <QLabel> <QLineEdit> <QPlainTextEdit> <QPushButton>
  <QString> <QTabWidget> <QTableView> <QTimer> <QToolButton> <QVBoxLayout> <QWidget>)
set(TOVA_PCH_TEST <gtest/gtest.h> <fstream> <random> <sstream> <thread>)

# tova_pch(<kind> HEADERS <headers...> LINKS <targets...>)
#   Makes the precompiled header tova_pch_<kind> with the compile flags that `LINKS` give.
function(tova_pch kind)
  cmake_parse_arguments(ARG "" "" "HEADERS;LINKS" ${ARGN})
  # A target needs a source: an empty one, written at configuration.
  set(source "${PROJECT_BINARY_DIR}/pch/tova_pch_${kind}.cpp")
  file(CONFIGURE OUTPUT "${source}" CONTENT "// Makes the precompiled header tova_pch_${kind} (cmake/tova.cmake).\n")
  add_library(tova_pch_${kind} OBJECT "${source}")
  target_link_libraries(tova_pch_${kind} PRIVATE ${ARG_LINKS})
  set_target_properties(tova_pch_${kind} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_precompile_headers(tova_pch_${kind} PRIVATE ${ARG_HEADERS})
endfunction()

# tova_use_pch(<target> <kind>)
#   Compiles `target` with the shared precompiled header of its kind.
function(tova_use_pch target kind)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "STATIC_LIBRARY")
    # Qt's flags make every target that uses Qt position-independent (-fPIC); a library that
    # does not (the dictionary) is made so too, to take the same header. Not an executable:
    # there the property would mean -fPIE, which no shared header is made with.
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endif()
  target_precompile_headers(${target} REUSE_FROM tova_pch_${kind})
endfunction()

# tova_library(<folder> DEPS <targets...>)
#   Builds every .cpp below src/<folder>/ into the static library tova_<folder>, and the
#   files below src/<folder>/ui/ into tova_<folder>_ui. New files are picked up without
#   editing any CMakeLists.
function(tova_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/ui/")
  add_library(tova_${folder} STATIC ${sources})
  target_include_directories(tova_${folder} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(tova_${folder} PUBLIC ${ARG_DEPS})
  target_compile_options(tova_${folder} PRIVATE ${TOVA_WARNINGS})
  tova_use_pch(tova_${folder} domain)
  # The windows of a subsystem (its ui/ subfolder) form a library of their own, so that
  # the domain library never links Qt Widgets.
  file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h")
  if(ui_sources)
    add_library(tova_${folder}_ui STATIC ${ui_sources})
    target_link_libraries(tova_${folder}_ui PUBLIC tova_${folder} ${ARG_UI_DEPS} Qt6::Widgets Qt6::PrintSupport)
    target_compile_options(tova_${folder}_ui PRIVATE ${TOVA_WARNINGS})
    set_target_properties(tova_${folder}_ui PROPERTIES AUTOMOC ON)
    tova_use_pch(tova_${folder}_ui windows)
  endif()
endfunction()

# tova_test(<folder> DEPS <targets...> [FIXTURES <ctest fixtures>...])
#   Builds every .cpp below tests/<folder>/ into one GoogleTest executable and registers
#   its cases with CTest. Tests run offscreen and find the fixtures through TOVA_FIXTURES;
#   FIXTURES names CTest fixtures every case needs (a server started for the run).
function(tova_test folder)
  cmake_parse_arguments(ARG "" "" "DEPS;FIXTURES" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  if(NOT sources)
    return()
  endif()
  add_executable(test_${folder} ${sources})
  set_target_properties(test_${folder} PROPERTIES AUTOMOC ON)
  target_link_libraries(test_${folder} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${folder} PRIVATE "${PROJECT_SOURCE_DIR}/tests" "${PROJECT_SOURCE_DIR}/src")
  target_compile_definitions(test_${folder} PRIVATE
    TOVA_FIXTURES="${PROJECT_SOURCE_DIR}/tests/fixtures")
  set(properties)
  if(ARG_FIXTURES)
    list(APPEND properties FIXTURES_REQUIRED "${ARG_FIXTURES}")
  endif()
  list(APPEND properties ENVIRONMENT "QT_QPA_PLATFORM=offscreen;TOVA_OWNER_PASSWORD=test-owner-password")
  # A test program of windows shares the tests' precompiled header; one without them has
  # flags of its own (no Qt Gui) and makes its own of GoogleTest and the standard headers.
  if("Qt6::Test" IN_LIST ARG_DEPS)
    tova_use_pch(test_${folder} tests)
  else()
    target_precompile_headers(test_${folder} PRIVATE ${TOVA_PCH_TEST} ${TOVA_PCH_STANDARD})
  endif()
  gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()
