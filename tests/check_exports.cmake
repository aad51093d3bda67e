# SPDX-License-Identifier: MIT
# Fails unless LIBRARY exports exactly the nine functions of the public
# header, each as the default version of the node ZLVSBASE11_1.0
# (sb_checkDate@@ZLVSBASE11_1.0), and nothing else but that node itself.
# NM names the nm to run (default: nm).
if(NOT NM)
  set(NM nm)
endif()
set(node ZLVSBASE11_1.0)
execute_process(COMMAND ${NM} -D --defined-only ${LIBRARY} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
set(found "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^[0-9a-fA-F]* *[A-Za-z] +" "" name "${line}")
  list(APPEND found "${name}")
endforeach()
list(SORT found)
set(expected ${node})
foreach(function sb_ascToDouble sb_checkDate sb_checkTime sb_getConvCode sb_wcsToDouble
                 sb_zdbcConvert sb_zdbcNative sb_zsqlConvert sb_zsqlTypeLength)
  list(APPEND expected "${function}@@${node}")
endforeach()
list(SORT expected)
if(NOT "${found}" STREQUAL "${expected}")
  message(FATAL_ERROR "exported symbols differ\n  found:    ${found}\n  expected: ${expected}")
endif()
message(STATUS "exactly the nine functions are exported, in version node ${node}")
