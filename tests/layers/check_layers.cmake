# SPDX-License-Identifier: MIT
# Builds the layer probes of tests/layers: every allowed include must
# compile, every refused one must fail because its header is not found; and
# no source reaches another folder by a relative path ("../solver/..."),
# which the include roots could not stop.
#
#   cmake -DBUILD_DIR=... -DPROBES=.../probes.cmake -DSOURCE_DIR=... -P check_layers.cmake
include(${PROBES})
set(failures 0)

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${allowed}
                RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
  message(SEND_ERROR "an allowed include does not compile:\n${output}")
  math(EXPR failures "${failures} + 1")
else()
  list(LENGTH allowed count)
  message(STATUS "ok   ${count} allowed includes compile")
endif()

foreach(entry IN LISTS refused)
  string(REPLACE "=" ";" entry "${entry}")
  list(GET entry 0 probe)
  list(GET entry 1 header)
  execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${probe}
                  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
  string(REPLACE "." "\\." header_pattern "${header}")
  # GCC: "fatal error: output/words.h: No such file or directory";
  # Clang: "fatal error: 'output/words.h' file not found".
  if(result EQUAL 0)
    message(SEND_ERROR "${probe}: ${header} compiled; the layer must not see it")
    math(EXPR failures "${failures} + 1")
  elseif(NOT output MATCHES "'?${header_pattern}'?:? (No such file or directory|file not found)")
    message(SEND_ERROR "${probe} failed, but not for want of ${header}:\n${output}")
    math(EXPR failures "${failures} + 1")
  else()
    message(STATUS "ok   ${probe}: ${header} not found")
  endif()
endforeach()

file(GLOB_RECURSE sources ${SOURCE_DIR}/src/* ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/cli/*.h
     ${SOURCE_DIR}/web/*.cpp)
foreach(source IN LISTS sources)
  file(STRINGS ${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][.][.]?/")
  if(lines)
    message(SEND_ERROR "${source} includes by a relative path: ${lines}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()

if(failures GREATER 0)
  message(FATAL_ERROR "${failures} layer checks failed")
endif()
