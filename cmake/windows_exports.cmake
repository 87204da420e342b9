# SPDX-License-Identifier: MIT
# Writes the DLL's module-definition file for other toolchains (an MSVC user
# makes an import library from it with `lib /def`), and on 32-bit x86
# rebuilds the import library so that stdcall callers link.
#
# The DLL exports plain names (--kill-at), but a caller compiled against a
# __stdcall declaration asks for _name@N. ld's --output-def lists each export
# as "name = name@N"; the shipped .def lists the decorated names, and an
# import library made from it with kill-at (dlltool -k, or lib /def) carries
# _name@N while the DLL is entered by the plain name. On 64-bit the names are
# plain throughout.
#
#   cmake -DDEF=ld.def -DOUTPUT_DEF=platebend.def -DDLL_NAME=platebend.dll
#         [-DDLLTOOL=... -DIMPORT_LIBRARY=...] -P this
file(STRINGS "${DEF}" lines)
set(exports "LIBRARY ${DLL_NAME}\nEXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*) = ([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND exports "    ${CMAKE_MATCH_2}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]")
    string(APPEND exports "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(WRITE "${OUTPUT_DEF}" "${exports}")
if(DLLTOOL)
  execute_process(
    COMMAND "${DLLTOOL}" --kill-at --input-def "${OUTPUT_DEF}" --dllname "${DLL_NAME}"
            --output-lib "${IMPORT_LIBRARY}"
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dlltool failed to write ${IMPORT_LIBRARY}")
  endif()
endif()
