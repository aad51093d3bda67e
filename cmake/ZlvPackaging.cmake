# SPDX-License-Identifier: MIT
# What a release carries beside the library, the header and the two
# packages for finding them: the manuals and the licence (with ZLV_INSTALL),
# the API reference and its target zlvsbase11_docs, the target
# zlvsbase11_uninstall (ZLV_UNINSTALL), and the cpack settings for a
# .tar.gz (ZLV_CPACK). The targets carry the project's name, so that they
# cannot clash with an engine's own docs or uninstall.

# ---- Manuals -----------------------------------------------------------------
if(ZLV_INSTALL)
  # sbtool(1); zlvsbase11(3), what the functions share; and a page of each
  # function's own, so that "man sb_zdbcConvert" opens at that function. The
  # two pairs documented together are one page each, which the second name
  # reaches through a symbolic link beside it (man -l follows it from any
  # folder).
  install(FILES ${PROJECT_SOURCE_DIR}/man/sbtool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  set(ZLV_MAN3_PAGES zlvsbase11 sb_ascToDouble sb_checkDate sb_getConvCode sb_zdbcConvert sb_zdbcNative sb_zsqlConvert
                     sb_zsqlTypeLength)
  list(TRANSFORM ZLV_MAN3_PAGES PREPEND ${PROJECT_SOURCE_DIR}/man/)
  list(TRANSFORM ZLV_MAN3_PAGES APPEND .3)
  install(FILES ${ZLV_MAN3_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/man)
  foreach(link sb_wcsToDouble:sb_ascToDouble sb_checkTime:sb_checkDate)
    string(REPLACE ":" ";" link "${link}")
    list(GET link 0 name)
    list(GET link 1 page)
    file(CREATE_LINK ${page}.3 ${PROJECT_BINARY_DIR}/man/${name}.3 SYMBOLIC)
    install(FILES ${PROJECT_BINARY_DIR}/man/${name}.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  endforeach()

  # The licence, where Debian looks for a package's copyright.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

# ---- zlvsbase11_docs: the API reference --------------------------------------
# HTML from the header's /** */ blocks and the main page (docs/mainpage.dox)
# in build/docs/html; the warnings, of which there must be none, in
# build/docs/warnings.log. The target is there in a build of this project
# alone; with ZLV_BUILD_DOCS (in an engine's build too) the reference is
# part of the build and installed as html/ in the documentation folder.
option(ZLV_BUILD_DOCS "Build the HTML API reference with everything else and install it (needs Doxygen)" OFF)
if(ZLV_TOP_LEVEL OR ZLV_BUILD_DOCS)
  find_package(Doxygen QUIET)
  set(ZLV_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
  if(DOXYGEN_FOUND)
    configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${ZLV_DOCS_DIR}/Doxyfile @ONLY)
    if(ZLV_BUILD_DOCS)
      set(ZLV_DOCS_ALL ALL)
    endif()
    add_custom_target(zlvsbase11_docs ${ZLV_DOCS_ALL}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZLV_DOCS_DIR}/html
      COMMAND Doxygen::doxygen ${ZLV_DOCS_DIR}/Doxyfile
      COMMAND ${CMAKE_COMMAND} -DLOG=${ZLV_DOCS_DIR}/warnings.log -P ${PROJECT_SOURCE_DIR}/cmake/ZlvNoWarnings.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/include/zlvsbase11.h ${PROJECT_SOURCE_DIR}/docs/mainpage.dox ${ZLV_DOCS_DIR}/Doxyfile
      COMMENT "API reference in ${ZLV_DOCS_DIR}/html" VERBATIM)
  elseif(ZLV_BUILD_DOCS)
    message(FATAL_ERROR "ZLV_BUILD_DOCS needs Doxygen, which is not installed")
  else()
    add_custom_target(zlvsbase11_docs
      COMMAND ${CMAKE_COMMAND} -E echo "zlvsbase11_docs: doxygen is not installed" COMMAND false)
  endif()
  if(ZLV_BUILD_DOCS AND ZLV_INSTALL)
    install(DIRECTORY ${ZLV_DOCS_DIR}/html DESTINATION ${CMAKE_INSTALL_DOCDIR})
  endif()
endif()

# ---- zlvsbase11_uninstall ----------------------------------------------------
# Removes every file that the last install from this build folder wrote, as
# install_manifest.txt lists them; with DESTDIR set as it was for the
# install, from under DESTDIR. (In an engine's build that is the engine's
# whole install.)
if(ZLV_UNINSTALL)
  add_custom_target(zlvsbase11_uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/ZlvUninstall.cmake
    VERBATIM)
endif()

# ---- Packages: cpack -G TGZ ----------------------------------------------------
# A .tar.gz of everything installed (library, header, CMake package,
# pkg-config files, sbtool, manuals, copyright), laid out from its top so
# that it can be unpacked anywhere: its pkg-config files find their prefix
# from where they lie. Distributions build from debian/ instead, which
# splits the same files into the runtime, development and tool packages;
# the metadata here is the same as there. An engine's build keeps its own
# package settings: these are left out there (ZLV_CPACK).
if(NOT ZLV_CPACK)
  return()
endif()
set(CPACK_PACKAGE_NAME zlvsbase11)
set(CPACK_PACKAGE_VENDOR "the zlvsbase11 authors")
set(CPACK_PACKAGE_CONTACT "zlvsbase11 maintainers <maintainers@zlvsbase11.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "SQL base functions of a database engine")
set(CPACK_PACKAGE_DESCRIPTION
  "zlvsbase11 converts typed values between the types of a relational database engine (piece by piece for
long text and binary values), reads and writes dates, times and numbers as text whatever the locale, and
rewrites the escape clauses of a client's SQL statement into the engine's native SQL.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR TGZ)
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/fuzz/work/" "/fuzz/artifacts/" "/obj-[^/]*/")

# Read by cpack for each package it makes (cmake/ZlvCPackOptions.cmake).
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/ZlvCPackOptions.cmake)
include(CPack)
