# Test registration shared by both builds.
#
# Each test executable is registered once (a Wine start costs seconds, so one process per test
# case would be far too slow). GoogleTest writes its per-case results where GTEST_OUTPUT points;
# the test rig sets it and sums the reports into one summary line.
enable_testing()

# vts_gtest(<name> SOURCES ... LIBS ... [LABELS ...])
function(vts_gtest name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} gmock gtest_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support)
  # Test code gains nothing from full optimisation and compiles a quarter faster without it;
  # the code under test keeps its own flags.
  target_compile_options(${name} PRIVATE $<$<CONFIG:Release>:-O1>)
  if(VTS_WINDOWS)
    # Console subsystem: the rig reads the tests' output through Wine.
    target_link_options(${name} PRIVATE -mconsole)
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 900)
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
