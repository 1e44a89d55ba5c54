# The warnings the program's own code is built with. GCC 12 is told not to check for overlapping
# copies (-Wrestrict): its string library, inlined at -O2 and above, makes it report copies of
# 2^63 bytes that may overlap in plain std::string assignments and concatenations (a string
# assigned "R", "A" + s), a known fault of that compiler (GCC bug 105329), not of this code.
set(TOVA_WARNINGS -Wall -Wextra)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  list(APPEND TOVA_WARNINGS -Wno-restrict)
endif()

# tova_library(<folder> DEPS <targets...>)
#   Builds every .cpp below src/<folder>/ into the static library tova_<folder>, and the
#   files below src/<folder>/ui/ into tova_<folder>_ui. New files are picked up without
#   editing any CMakeLists.
# The program's own code is held to the strict-reads lever (TOVA_STRICT_READS, CMakeLists.txt).
function(tova_strict_reads target)
  if(TOVA_STRICT_READS)
    target_compile_definitions(${target} PRIVATE TOVA_STRICT_READS)
  endif()
endfunction()

function(tova_library folder)
  cmake_parse_arguments(ARG "" "" "DEPS;UI_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h")
  list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/ui/")
  add_library(tova_${folder} STATIC ${sources})
  target_include_directories(tova_${folder} PUBLIC "${PROJECT_SOURCE_DIR}/src")
  target_link_libraries(tova_${folder} PUBLIC ${ARG_DEPS})
  target_compile_options(tova_${folder} PRIVATE ${TOVA_WARNINGS})
  tova_strict_reads(tova_${folder})
  # The windows of a subsystem (its ui/ subfolder) form a library of their own, so that
  # the domain library never links Qt Widgets.
  file(GLOB_RECURSE ui_sources CONFIGURE_DEPENDS
    "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/ui/*.h")
  if(ui_sources)
    add_library(tova_${folder}_ui STATIC ${ui_sources})
    target_link_libraries(tova_${folder}_ui PUBLIC tova_${folder} ${ARG_UI_DEPS} Qt6::Widgets Qt6::PrintSupport)
    target_compile_options(tova_${folder}_ui PRIVATE ${TOVA_WARNINGS})
    tova_strict_reads(tova_${folder}_ui)
    set_target_properties(tova_${folder}_ui PROPERTIES AUTOMOC ON)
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
  gtest_discover_tests(test_${folder} DISCOVERY_MODE PRE_TEST PROPERTIES ${properties})
endfunction()

# tova_write_source_map(<file>)
#   Writes one line per C and C++ source file of every target: the target's name, "alone" when
#   the file is compiled on its own (SKIP_UNITY_BUILD_INCLUSION) or "batch" when it may share a
#   unity batch with the target's other files, and its path from the top of the checkout. Read
#   by scripts/check-file-locals, which scripts/test runs before it builds.
function(tova_write_source_map file)
  set(lines "")
  set(dirs "${PROJECT_SOURCE_DIR}")
  while(dirs)
    list(POP_FRONT dirs dir)
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    list(APPEND dirs ${subdirs})
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(sources ${target} SOURCES)
      foreach(source IN LISTS sources)
        if(NOT source MATCHES "\\.(cpp|cc|cxx|c)$")
          continue()
        endif()
        get_source_file_property(alone "${source}" TARGET_DIRECTORY ${target} SKIP_UNITY_BUILD_INCLUSION)
        set(where batch)
        if(alone)
          set(where alone)
        endif()
        cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY "${dir}" OUTPUT_VARIABLE path)
        file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
        string(APPEND lines "${target}\t${where}\t${path}\n")
      endforeach()
    endforeach()
  endwhile()
  file(WRITE "${file}" "${lines}")
endfunction()
