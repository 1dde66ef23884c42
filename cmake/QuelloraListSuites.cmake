# Run by ctest before its tests (see quellora_test): lists the test suites of one
# GoogleTest program and writes a ctest test per suite into SUITES_FILE. A suite
# runs in one process; its output names each failing test.
# Expects EXECUTABLE, SUITES_FILE, TARGET, ENVIRONMENT and TIMEOUT to be set.
execute_process(COMMAND "${EXECUTABLE}" --gtest_list_tests
  OUTPUT_VARIABLE listing RESULT_VARIABLE status TIMEOUT 120)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TARGET}: --gtest_list_tests failed (${status}):\n${listing}")
endif()
string(REPLACE "\n" ";" lines "${listing}")
# Tests are named "<program>/<suite>" ("documents/PhotoIDTest"): two programs may share a suite name.
string(REGEX REPLACE "^quellora_(.*)_tests$" "\\1" program "${TARGET}")
set(content "")
foreach(line IN LISTS lines)
  # A suite line is "Suite." (or "Prefix/Suite/0.  # TypeParam = ..."); test lines are indented.
  if(line MATCHES "^([A-Za-z_0-9/]+)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    set(name "${program}/${suite}")
    string(APPEND content
      "add_test([==[${name}]==] [==[${EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n"
      "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==]"
      " TIMEOUT ${TIMEOUT} LABELS [==[${TARGET}]==])\n")
  endif()
endforeach()
file(WRITE "${SUITES_FILE}" "${content}")
