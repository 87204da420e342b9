# SPDX-License-Identifier: MIT
# The general solver against its closed forms and the case reader's table of
# bad files, for a cross build (32-bit Linux, Windows): GoogleTest compiled
# for the target from the sources Debian's libgtest-dev ships, the tests run
# under qemu-i386 or wine by tests/windows/wine_test.py.
set(PLATEBEND_GTEST_SOURCES /usr/src/googletest CACHE PATH "GoogleTest's sources")
if(NOT EXISTS ${PLATEBEND_GTEST_SOURCES}/CMakeLists.txt)
  message(STATUS "solver tests for the target not built: no GoogleTest sources")
  return()
endif()
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${PLATEBEND_GTEST_SOURCES} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
add_executable(platebend_solver_tests
  ${PROJECT_SOURCE_DIR}/tests/general_solver_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/case_file_test.cpp
  ${PROJECT_SOURCE_DIR}/tests/dense_solve_test.cpp)
target_include_directories(platebend_solver_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(platebend_solver_tests PRIVATE platebend_case_file platebend_core gtest_main)
