# SPDX-License-Identifier: MIT
# Rebuilds a 32-bit DLL's import library so that stdcall callers link.
#
# The DLL exports plain names (--kill-at), but a caller compiled against a
# __stdcall declaration asks for _name@N. ld's --output-def lists each export
# as "name = name@N"; dlltool --kill-at turns the decorated names into an
# import library whose symbols carry @N while the DLL is entered by the
# plain name.
#
#   cmake -DDEF=ld.def -DDLLTOOL=... -DDLL_NAME=platebend.dll -DIMPORT_LIBRARY=... -P this
file(STRINGS "${DEF}" lines)
set(decorated "EXPORTS\n")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*) = ([A-Za-z_][A-Za-z0-9_]*@[0-9]+)")
    string(APPEND decorated "    ${CMAKE_MATCH_2}\n")
  elseif(line MATCHES "^[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]")
    string(APPEND decorated "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
file(WRITE "${DEF}.decorated" "${decorated}")
execute_process(
  COMMAND "${DLLTOOL}" --kill-at --input-def "${DEF}.decorated" --dllname "${DLL_NAME}"
          --output-lib "${IMPORT_LIBRARY}"
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "dlltool failed to write ${IMPORT_LIBRARY}")
endif()
