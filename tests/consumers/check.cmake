# SPDX-License-Identifier: MIT
# Builds a downstream consumer of platebend one way and checks the table its
# program writes for the example against the build's own.
#
#   cmake -DMODE=subdirectory|find_package|pkg_config -DSOURCE_DIR=... -DBUILD_DIR=...
#         -DWORK_DIR=... -DGENERATOR=... -DEXPECTED_TOOL=... -P check.cmake
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "failed (${result}): ${ARGN}")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
set(consumers "${CMAKE_CURRENT_LIST_DIR}")
set(example "${SOURCE_DIR}/examples/IN_FM.txt")
run("${EXPECTED_TOOL}" "${example}" "${WORK_DIR}/expected.xls")

if(MODE STREQUAL "subdirectory")
  run(${CMAKE_COMMAND} -S "${consumers}/subdirectory" -B "${WORK_DIR}/build" -G "${GENERATOR}"
      "-DPLATEBEND_SOURCE_DIR=${SOURCE_DIR}")
  if(EXISTS "${WORK_DIR}/build/platebend/tests" OR EXISTS "${WORK_DIR}/build/platebend/cli")
    message(FATAL_ERROR "platebend built its tests or program inside another project")
  endif()
  run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
  set(program "${WORK_DIR}/build/consumer")
else()
  run(${CMAKE_COMMAND} --install "${BUILD_DIR}" --prefix "${WORK_DIR}/prefix")
  file(GLOB_RECURSE pc_files "${WORK_DIR}/prefix/*/platebend.pc")
  list(GET pc_files 0 pc_file)
  get_filename_component(pc_dir "${pc_file}" DIRECTORY)
  get_filename_component(lib_dir "${pc_dir}" DIRECTORY)
  if(MODE STREQUAL "find_package")
    run(${CMAKE_COMMAND} -S "${consumers}/find_package" -B "${WORK_DIR}/build" -G "${GENERATOR}"
        "-DCMAKE_PREFIX_PATH=${WORK_DIR}/prefix")
    run(${CMAKE_COMMAND} --build "${WORK_DIR}/build")
    set(program "${WORK_DIR}/build/consumer")
  else()
    # cc app.c $(pkg-config --cflags --libs platebend)
    run(sh -c "cc -o '${WORK_DIR}/consumer' '${consumers}/consumer.c' $(PKG_CONFIG_PATH='${pc_dir}' pkg-config --cflags --libs platebend)")
    set(program "${WORK_DIR}/consumer")
    set(ENV{LD_LIBRARY_PATH} "${lib_dir}")
  endif()
endif()
run("${program}" "${example}" "${WORK_DIR}/OUT_M.xls")
run(${CMAKE_COMMAND} -E compare_files "${WORK_DIR}/OUT_M.xls" "${WORK_DIR}/expected.xls")
