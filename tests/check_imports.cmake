# SPDX-License-Identifier: MIT
# Fails if LIBRARY takes a floating-point reader or writer (from_chars,
# to_chars) from the C++ run-time library, or any symbol of libstdc++'s
# version GLIBCXX_3.4.29 or later: the library reads and writes numbers
# itself, so that it links against any standard library (libc++ has no
# floating-point from_chars) and loads beside the libstdc++ of older
# systems. An ELF library's undefined dynamic symbols are read with NM, a
# DLL's imports with OBJDUMP.
if(LIBRARY MATCHES "\\.dll$")
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY} OUTPUT_VARIABLE imports RESULT_VARIABLE rc)
else()
  execute_process(COMMAND ${NM} -D --undefined-only ${LIBRARY} OUTPUT_VARIABLE imports RESULT_VARIABLE rc)
endif()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "could not read the imports of ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*(from_chars|to_chars|GLIBCXX_3\\.4\\.(29|[3-9][0-9])|GLIBCXX_3\\.[5-9])[^\n]*" found
       "${imports}")
if(found)
  string(REPLACE ";" "\n  " found "${found}")
  message(FATAL_ERROR "${LIBRARY} imports what it must not:\n  ${found}")
endif()
message(STATUS "${LIBRARY} imports no floating-point from_chars or to_chars and nothing of GLIBCXX_3.4.29 or later")
