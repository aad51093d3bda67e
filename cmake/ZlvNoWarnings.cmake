# SPDX-License-Identifier: MIT
# cmake -DLOG=warnings.log -P this file: fails when the log that Doxygen
# wrote holds any warning, and prints them.
file(READ "${LOG}" warnings)
string(STRIP "${warnings}" warnings)
if(warnings)
  string(REGEX MATCHALL "(warning|error):" found "${warnings}")
  list(LENGTH found count)
  message(FATAL_ERROR "docs: Doxygen warned (${count}):\n${warnings}")
endif()
message(STATUS "docs: no Doxygen warnings")
