# Helpers shared by the folders' build files.

# kiv_library(NAME SOURCES a.cpp ... DEPS other_lib ...): one static library per folder.
# Cyclic DEPS between the folder libraries are allowed (the linker repeats static libraries).
function(kiv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  if(ARG_DEPS)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  endif()
endfunction()

# kiv_test(NAME SOURCES a.cpp ... DEPS lib ...): one GoogleTest program, its tests run by CTest.
# Its main is tests/test_main.cpp: a fault report inside a test fails the test, and a test
# passes only when the program printed its closing line (a process that ended early, even
# with status 0, fails); a leak report at exit still fails it.
function(kiv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} kiv_test_main GTest::gtest)
  target_compile_definitions(${name} PRIVATE KIV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
                                             KIV_SHOW_DIR="${KIV_SHOW_DIR}")
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "KIV_VIDEO=headless"
                       PASS_REGULAR_EXPRESSION "kiv-harness: [0-9]+ of [0-9]+ selected tests ran, none failed"
                       FAIL_REGULAR_EXPRESSION "ERROR: LeakSanitizer")
endfunction()

# kiv_program(NAME OUTPUT file SOURCES ... DEPS ...): a program placed in the show directory.
function(kiv_program name)
  cmake_parse_arguments(ARG "" "OUTPUT" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KIV_SHOW_DIR})
  if(ARG_OUTPUT)
    set_target_properties(${name} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT} SUFFIX "")
  endif()
endfunction()
