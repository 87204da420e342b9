# SPDX-License-Identifier: MIT
# Configures, builds and runs the consumer project.
#   cmake -DPLATEBEND_SOURCE_DIR=... -DBINARY_DIR=... -DGENERATOR=... -P check.cmake
file(REMOVE_RECURSE "${BINARY_DIR}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${CMAKE_CURRENT_LIST_DIR}" -B "${BINARY_DIR}" -G "${GENERATOR}"
          "-DPLATEBEND_SOURCE_DIR=${PLATEBEND_SOURCE_DIR}"
  RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the consumer project does not configure")
endif()
if(EXISTS "${BINARY_DIR}/platebend/tests" OR EXISTS "${BINARY_DIR}/platebend/cli")
  message(FATAL_ERROR "platebend built its tests or program inside another project")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build "${BINARY_DIR}" RESULT_VARIABLE built)
if(NOT built EQUAL 0)
  message(FATAL_ERROR "the consumer project does not build")
endif()
execute_process(COMMAND "${BINARY_DIR}/consumer" RESULT_VARIABLE ran)
if(NOT ran EQUAL 0)
  message(FATAL_ERROR "the consumer program failed")
endif()
