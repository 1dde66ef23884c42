# quellora_library(<target> DEPS <targets...>)
# One static library per folder: every .cpp in the calling folder.
function(quellora_library target)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/include)
  target_link_libraries(${target} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  quellora_warnings(${target})
  # The kit's own libraries (not the test support) make up the shared library.
  if(CMAKE_CURRENT_SOURCE_DIR MATCHES "^${PROJECT_SOURCE_DIR}/src/")
    set_property(GLOBAL APPEND PROPERTY QUELLORA_KIT_LIBRARIES ${target})
  endif()
endfunction()

# quellora_test(<target> DEPS <targets...>)
# One GoogleTest executable per folder of tests/, registered with ctest.
function(quellora_test target)
  cmake_parse_arguments(ARG "" "" "DEPS;DIRS" ${ARGN})
  set(sources)
  foreach(dir ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${dir}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  add_executable(${target} ${sources})
  target_link_libraries(${target} PRIVATE ${ARG_DEPS} quellora_test_support GTest::gtest_main GTest::gmock)
  quellora_warnings(${target})
  quellora_test_suites(${target})
endfunction()

# ctest runs each test suite of a GoogleTest program as one test, in one process: one
# start-up per suite, not per test. The suites are listed when ctest starts, once the
# program is newer than its last listing. A suite that hangs fails after fifteen minutes.
function(quellora_test_suites target)
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${target}_suites.cmake")
  file(GENERATE OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake" CONTENT
"set(EXECUTABLE [==[$<TARGET_FILE:${target}>]==])
set(SUITES_FILE [==[${suites_file}]==])
if(NOT EXISTS \"\${EXECUTABLE}\")
  add_test([==[${target}_NOT_BUILT]==] [==[${target}_NOT_BUILT]==])
  return()
endif()
if(NOT EXISTS \"\${SUITES_FILE}\" OR \"\${EXECUTABLE}\" IS_NEWER_THAN \"\${SUITES_FILE}\")
  set(TARGET [==[${target}]==])
  set(ENVIRONMENT [==[QUELLORA_SOURCE_DIR=${PROJECT_SOURCE_DIR};QUELLORA_RESOURCES=${PROJECT_SOURCE_DIR}/resources]==])
  set(TIMEOUT 900)
  include([==[${PROJECT_SOURCE_DIR}/cmake/QuelloraListSuites.cmake]==])
endif()
include(\"\${SUITES_FILE}\")
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${CMAKE_CURRENT_BINARY_DIR}/${target}_include.cmake")
endfunction()

function(quellora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor)
  if(QUELLORA_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
    # GCC 12's optimiser reports these on standard-library code it has inlined
    # (false positives at -O3); they stay warnings there.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
       AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
      target_compile_options(${target} PRIVATE -Wno-error=restrict -Wno-error=array-bounds
        -Wno-error=stringop-overflow -Wno-error=stringop-overread -Wno-error=stringop-truncation)
    endif()
  endif()
endfunction()

# quellora_pkg_check_modules(<prefix> <modules...>)
# PkgConfig::<prefix> over pkg-config modules, seen by every folder (the shared library
# links it); the modules are remembered, so that a static link of the kit finds them again.
function(quellora_pkg_check_modules prefix)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(${prefix} REQUIRED IMPORTED_TARGET GLOBAL ${ARGN})
  set_property(GLOBAL PROPERTY QUELLORA_PKG_MODULES_${prefix} ${ARGN})
endfunction()
