# SPDX-License-Identifier: MIT
# Packages with CPack: a .deb on Linux (cpack -G DEB), a zip from each
# mingw-w64 build (cpack -G ZIP: platebend-<version>-win32.zip / -win64.zip).
set(CPACK_PACKAGE_NAME platebend)
set(CPACK_PACKAGE_VENDOR "the platebend authors")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "bending of thin circular and annular plates")
set(CPACK_PACKAGE_DESCRIPTION
  "platebend solves the bending of a thin circular or annular plate under an\n"
  "axisymmetric load: fourth-order Runge-Kutta with Newton shooting, digit for\n"
  "digit the same on every platform. It ships the platebend program, the shared\n"
  "library with main1 (IN_FM.txt to OUT_M.xls) and a reentrant C API, its\n"
  "header, CMake and pkg-config files.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CONTACT "the platebend authors <platebend@localhost>")
set(CPACK_STRIP_FILES ON)

# .deb: the shared-library dependencies computed by dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_PACKAGE_FILE_NAME platebend-${PROJECT_VERSION}-win32)
  else()
    set(CPACK_PACKAGE_FILE_NAME platebend-${PROJECT_VERSION}-win64)
  endif()
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
endif()
include(CPack)
