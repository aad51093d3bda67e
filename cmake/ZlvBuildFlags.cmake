# SPDX-License-Identifier: MIT
# Flags for what we ship: the shared and static libraries and sbtool link
# zlv_ship_flags (privately), which carries
#
#   -fstack-protector-strong       a canary in every function with a local array
#   -fstack-clash-protection       stack growth probed page by page
#   -fcf-protection                control-flow marks (x86-64 only)
#   -D_FORTIFY_SOURCE=2            checked string and memory calls, in optimised
#                                  builds without sanitizers (it needs -O):
#                                  whatever the build type is called, what
#                                  counts is an -O above -O0 in its flags
#   -Wl,-z,relro -Wl,-z,now        read-only relocations, bound at load time
#   -pie                           sbtool as a position-independent executable
#   -ffile-prefix-map              no build folder in the binaries or their
#                                  debug information
#
# as Debian's own packages are built. Each flag is added only where the
# target is ELF and the compiler or linker in use accepts it, so that cross
# builds for other systems keep working, and only when the flags a packager
# passes in (CFLAGS, CXXFLAGS, LDFLAGS, or the CMAKE_*_FLAGS variables) say
# nothing of its own about the same feature: the packager's choice wins.
# ZLV_HARDEN=OFF leaves every hardening flag out (for measuring what they
# cost); the prefix map stays.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

option(ZLV_HARDEN "Build the libraries and sbtool with the hardening flags" ON)
add_library(zlv_ship_flags INTERFACE)

string(TOUPPER "${CMAKE_BUILD_TYPE}" zlv_config)
set(zlv_packager_compile "${CMAKE_C_FLAGS} ${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${zlv_config}}")
set(zlv_packager_link "${CMAKE_SHARED_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")

# Sanitizers that come with the packager's flags count as ZLV_SANITIZE does.
if(zlv_packager_compile MATCHES "-fsanitize=")
  set(ZLV_FLAGS_SANITIZE ON)
else()
  set(ZLV_FLAGS_SANITIZE OFF)
endif()

# zlv_optimised(FLAGS OUT): OUT is true when FLAGS compile with optimisation,
# that is when their last -O option is one above -O0 (-O, -O1 to -O3, -Os,
# -Oz, -Og, -Ofast).
function(zlv_optimised flags out)
  string(REGEX MATCHALL "(^| )-O[^ ]*" levels " ${flags}")
  list(POP_BACK levels last)
  if(last AND NOT last MATCHES "-O0$")
    set(${out} ON PARENT_SCOPE)
  else()
    set(${out} OFF PARENT_SCOPE)
  endif()
endfunction()

# zlv_compile_flag(PATTERN FLAG...): adds the flags when the packager's
# compile flags do not match PATTERN and the compiler takes them.
function(zlv_compile_flag pattern)
  if(zlv_packager_compile MATCHES "${pattern}")
    message(STATUS "hardening: ${ARGN} left to the packager's flags")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "ZLV_CXX_HAS${ARGN}" var)
  check_cxx_compiler_flag("${ARGN}" ${var})
  if(${var})
    target_compile_options(zlv_ship_flags INTERFACE ${ARGN})
    set_property(GLOBAL APPEND PROPERTY ZLV_HARDENING_APPLIED ${ARGN})
  endif()
endfunction()

# zlv_link_flag(PATTERN FLAG): the same for a linker flag.
function(zlv_link_flag pattern flag)
  if(zlv_packager_link MATCHES "${pattern}")
    message(STATUS "hardening: ${flag} left to the packager's flags")
    return()
  endif()
  string(MAKE_C_IDENTIFIER "ZLV_LD_HAS${flag}" var)
  check_linker_flag(CXX "${flag}" ${var})
  if(${var})
    target_link_options(zlv_ship_flags INTERFACE ${flag})
    set_property(GLOBAL APPEND PROPERTY ZLV_HARDENING_APPLIED ${flag})
  endif()
endfunction()

if(ZLV_HARDEN AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
  zlv_compile_flag("-f(no-)?stack-protector" -fstack-protector-strong)
  zlv_compile_flag("-f(no-)?stack-clash-protection" -fstack-clash-protection)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64)$")
    zlv_compile_flag("-fcf-protection" -fcf-protection)
  endif()
  # _FORTIFY_SOURCE needs optimisation (without it glibc warns); it is left
  # out under the sanitizers, which check the same calls themselves. A
  # build that names its type (Release, None, ...) is optimised when its
  # flags are; a generator with several configurations adds it to each
  # configuration whose flags are.
  if(ZLV_SANITIZE OR ZLV_FLAGS_SANITIZE)
    message(STATUS "hardening: -D_FORTIFY_SOURCE=2 left out under the sanitizers")
  elseif(zlv_packager_compile MATCHES "_FORTIFY_SOURCE")
    message(STATUS "hardening: -D_FORTIFY_SOURCE left to the packager's flags")
  else()
    if(CMAKE_CONFIGURATION_TYPES)
      set(optimised "")
      foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
        string(TOUPPER "${config}" upper)
        zlv_optimised("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${upper}}" optimised_build)
        if(optimised_build)
          list(APPEND optimised ${config})
        endif()
      endforeach()
      if(optimised)
        list(JOIN optimised "," configs)
        target_compile_options(zlv_ship_flags INTERFACE
          $<$<CONFIG:${configs}>:-U_FORTIFY_SOURCE> $<$<CONFIG:${configs}>:-D_FORTIFY_SOURCE=2>)
        set_property(GLOBAL APPEND PROPERTY ZLV_HARDENING_APPLIED "-D_FORTIFY_SOURCE=2 (${configs})")
      endif()
    else()
      zlv_optimised("${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${zlv_config}}" optimised_build)
      if(optimised_build)
        target_compile_options(zlv_ship_flags INTERFACE -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)
        set_property(GLOBAL APPEND PROPERTY ZLV_HARDENING_APPLIED -D_FORTIFY_SOURCE=2)
      else()
        message(STATUS "hardening: -D_FORTIFY_SOURCE=2 left out: the build is not optimised")
      endif()
    endif()
  endif()
  zlv_link_flag("-z,? *(no)?relro" -Wl,-z,relro)
  zlv_link_flag("-z,? *(now|lazy)" -Wl,-z,now)
  # With POSITION_INDEPENDENT_CODE on (the project sets it for every
  # target), this makes CMake link executables with -pie.
  if(NOT zlv_packager_link MATCHES "(^| )-(no-)?pie( |$)")
    check_pie_supported(LANGUAGES CXX)
  endif()
  get_property(applied GLOBAL PROPERTY ZLV_HARDENING_APPLIED)
  message(STATUS "hardening: ${applied}")
endif()

# The source and build folders become "." in file names that the compiler
# writes (debug information, __FILE__), so that a library built in another
# folder differs in nothing else. The build folder comes last: it may lie
# inside the source folder, and the last map that matches a name wins. A
# coverage build keeps its paths, which its report needs.
if(NOT zlv_packager_compile MATCHES "--coverage|-fprofile-arcs|-f(file|debug|macro)-prefix-map")
  check_cxx_compiler_flag("-ffile-prefix-map=a=b" ZLV_CXX_HAS_FILE_PREFIX_MAP)
  if(ZLV_CXX_HAS_FILE_PREFIX_MAP)
    target_compile_options(zlv_ship_flags INTERFACE
      -ffile-prefix-map=${PROJECT_SOURCE_DIR}=. -ffile-prefix-map=${PROJECT_BINARY_DIR}=.)
  endif()
endif()
