# SPDX-License-Identifier: MIT
# Holds the library's folders to their floors: a file in src/ may include
# the headers of its own folder and of the floors below it, and may call
# functions and use data defined there, and nothing else. Fails on an
# include or a call that runs up a floor or across to another folder of the
# same floor, and on a folder that has no floor yet. Prints the folders'
# include graph either way.
#
#   SOURCE_DIR  the project's source tree (its src/ is read)
#   OBJECTS     the library's object files, separated by "|", whose calls
#               are checked too (optional); NM reads them (default nm)
#
# The floors, from the top. A folder may reach every floor below its own.
set(ZLV_FLOORS
  "api reference"      # 4: the exports, the front ends' dispatch, the handler and route tables;
                       #    the reference walks the tests and benchmarks hold the fast ones to
  "convert native"     # 3: the conversion families; the rewriter
  "core"               # 2: type codes, matrix, context, copies, text delivery
  "scan"               # 1: the date, time and number scanners
  "platform")          # 0: the engine's services, the compiler, the CPU
list(LENGTH ZLV_FLOORS count)
foreach(folders IN LISTS ZLV_FLOORS)
  math(EXPR count "${count} - 1")
  string(REPLACE " " ";" folders "${folders}")
  foreach(folder IN LISTS folders)
    set(floor_${folder} ${count})
  endforeach()
endforeach()

set(problems "")
function(check_arrow what from to)
  if(from STREQUAL to)
    return()
  endif()
  foreach(folder IN ITEMS ${from} ${to})
    if(NOT DEFINED floor_${folder})
      set(problems "${problems}\n  src/${folder}/ has no floor (give it one in ${CMAKE_CURRENT_LIST_FILE})"
          PARENT_SCOPE)
      return()
    endif()
  endforeach()
  if(NOT floor_${to} LESS floor_${from})
    set(problems "${problems}\n  ${what}: ${from} (floor ${floor_${from}}) -> ${to} (floor ${floor_${to}})"
        PARENT_SCOPE)
  endif()
endfunction()

# ---- Includes ------------------------------------------------------------------
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*.cpp)
list(SORT sources)
set(edges "")
foreach(source IN LISTS sources)
  string(REGEX REPLACE "/.*" "" from "${source}")
  file(STRINGS ${SOURCE_DIR}/src/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    if(NOT header MATCHES "/")
      continue()  # the public header, which every floor may include
    endif()
    string(REGEX REPLACE "/.*" "" to "${header}")
    check_arrow("src/${source} includes ${header}" ${from} ${to})
    if(NOT from STREQUAL to)
      list(APPEND edges "${from} -> ${to}")
    endif()
  endforeach()
endforeach()

list(REMOVE_DUPLICATES edges)
list(SORT edges)
message(STATUS "The include graph of src/ (folder -> folders it includes from):")
foreach(folders IN LISTS ZLV_FLOORS)
  string(REPLACE " " ";" folders "${folders}")
  foreach(folder IN LISTS folders)
    set(targets "")
    foreach(edge IN LISTS edges)
      if(edge MATCHES "^${folder} -> (.*)$")
        list(APPEND targets ${CMAKE_MATCH_1})
      endif()
    endforeach()
    list(JOIN targets ", " targets)
    message(STATUS "  floor ${floor_${folder}}  ${folder} -> ${targets}")
  endforeach()
endforeach()

# ---- Calls -----------------------------------------------------------------------
# A call (or a use of data) runs from the object that leaves a symbol
# undefined to the object that defines it; symbols the library's objects do
# not define (the C and C++ libraries', the platform's heap and clock) are
# not the library's to check, and inline functions and templates, defined
# weakly wherever they are used, call nothing across objects.
if(OBJECTS)
  if(NOT NM)
    set(NM nm)
  endif()
  string(REPLACE "|" ";" objects "${OBJECTS}")
  list(REMOVE_ITEM objects "")
  set(calls "")
  foreach(object IN LISTS objects)
    if(NOT object MATCHES "/src/([A-Za-z0-9_]+)/[^/]+$")
      message(FATAL_ERROR "${object} lies in no folder of src/")
    endif()
    set(folder ${CMAKE_MATCH_1})
    execute_process(COMMAND ${NM} -P ${object} OUTPUT_VARIABLE symbols RESULT_VARIABLE rc)
    if(NOT rc EQUAL 0)
      message(FATAL_ERROR "${NM} failed on ${object}")
    endif()
    string(REGEX MATCHALL "[^\n]+" lines "${symbols}")
    foreach(line IN LISTS lines)
      if(line MATCHES "^([^ ]+) ([A-Za-z])")
        string(MAKE_C_IDENTIFIER "${CMAKE_MATCH_1}" id)
        if(CMAKE_MATCH_2 STREQUAL "U")
          list(APPEND calls "${folder} ${id}")
        elseif(CMAKE_MATCH_2 MATCHES "^[TDBRC]$")
          set(defined_${id} ${folder})
        endif()
      endif()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES calls)
  foreach(call IN LISTS calls)
    string(REPLACE " " ";" call "${call}")
    list(GET call 0 from)
    list(GET call 1 id)
    if(DEFINED defined_${id})
      check_arrow("a call from src/${from}/ to ${id}" ${from} ${defined_${id}})
    endif()
  endforeach()
endif()

if(problems)
  message(FATAL_ERROR "These run up a floor or across one:${problems}")
endif()
