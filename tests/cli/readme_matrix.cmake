# SPDX-License-Identifier: MIT
# Fails unless the conversion matrix in the README is exactly what
# `sbtool matrix --markdown` prints from the library's own table. With
# -DUPDATE=ON it rewrites the README's table instead.
#   cmake -DTOOL=path/to/sbtool -DREADME=README.md [-DUPDATE=ON] [-DEMULATOR="qemu-s390x -L ..."]
#         -P readme_matrix.cmake
# EMULATOR, a command line, runs the tool of a cross build.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(COMMAND ${emulator} ${TOOL} matrix --markdown OUTPUT_VARIABLE table RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "sbtool matrix --markdown failed (${rc})")
endif()
# A Windows tool ends its lines with CR LF.
string(REPLACE "\r" "" table "${table}")

set(begin "<!-- matrix: sbtool matrix --markdown -->\n")
set(end "<!-- end of matrix -->")
file(READ ${README} readme)
string(FIND "${readme}" "${begin}" at)
string(FIND "${readme}" "${end}" stop)
if(at EQUAL -1 OR stop EQUAL -1 OR stop LESS at)
  message(FATAL_ERROR "${README} lacks the lines\n${begin}...\n${end}")
endif()
string(LENGTH "${begin}" length)
math(EXPR from "${at} + ${length}")
math(EXPR length "${stop} - ${from}")
string(SUBSTRING "${readme}" ${from} ${length} current)

if(current STREQUAL table)
  message(STATUS "the README's matrix is the library's")
elseif(UPDATE)
  string(SUBSTRING "${readme}" 0 ${from} head)
  string(SUBSTRING "${readme}" ${stop} -1 tail)
  file(WRITE ${README} "${head}${table}${tail}")
  message(STATUS "rewrote the matrix in ${README}")
else()
  message(FATAL_ERROR "the README's matrix differs from `sbtool matrix --markdown`; "
                      "rewrite it with: cmake --build BUILD-DIR --target zlvsbase11_readme_matrix\n"
                      "the tool prints:\n${table}")
endif()
