# SPDX-License-Identifier: MIT
# What a release carries beside the library, the header and the two
# packages for finding them: the manuals and the licence (with ZLV_INSTALL),
# the targets zlvsbase11_docs (ZLV_BUILD_DOCS) and zlvsbase11_uninstall
# (ZLV_UNINSTALL), and the cpack settings for a .deb and a .tar.gz
# (ZLV_CPACK). The targets carry the project's name, so that they cannot
# clash with an engine's own docs or uninstall.

# ---- Manuals -----------------------------------------------------------------
if(ZLV_INSTALL)
  # sbtool(1) and zlvsbase11(3), and one page for each exported function that
  # sources the library's page, so that "man sb_zdbcConvert" finds it.
  install(FILES ${PROJECT_SOURCE_DIR}/man/sbtool.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_SOURCE_DIR}/man/zlvsbase11.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  foreach(function sb_ascToDouble sb_checkDate sb_checkTime sb_getConvCode sb_wcsToDouble
                   sb_zdbcConvert sb_zdbcNative sb_zsqlConvert sb_zsqlTypeLength)
    file(WRITE ${PROJECT_BINARY_DIR}/man/${function}.3 ".so man3/zlvsbase11.3\n")
    install(FILES ${PROJECT_BINARY_DIR}/man/${function}.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)
  endforeach()

  # The licence, where Debian looks for a package's copyright.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} RENAME copyright)
endif()

# ---- zlvsbase11_docs: the API reference ------------------------------------
# HTML from the header's /** */ blocks in build/docs/html; the warnings, of
# which there must be none, in build/docs/warnings.log.
if(ZLV_BUILD_DOCS)
  find_package(Doxygen QUIET)
  if(DOXYGEN_FOUND)
    set(ZLV_DOCS_DIR ${PROJECT_BINARY_DIR}/docs)
    configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${ZLV_DOCS_DIR}/Doxyfile @ONLY)
    add_custom_target(zlvsbase11_docs
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${ZLV_DOCS_DIR}/html
      COMMAND Doxygen::doxygen ${ZLV_DOCS_DIR}/Doxyfile
      COMMAND ${CMAKE_COMMAND} -DLOG=${ZLV_DOCS_DIR}/warnings.log -P ${PROJECT_SOURCE_DIR}/cmake/ZlvNoWarnings.cmake
      DEPENDS ${PROJECT_SOURCE_DIR}/include/zlvsbase11.h ${ZLV_DOCS_DIR}/Doxyfile
      COMMENT "API reference in ${ZLV_DOCS_DIR}/html" VERBATIM)
  else()
    add_custom_target(zlvsbase11_docs
      COMMAND ${CMAKE_COMMAND} -E echo "zlvsbase11_docs: doxygen is not installed" COMMAND false)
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

# ---- Packages: cpack -G "DEB;TGZ" ----------------------------------------------
# One .deb with everything (library, header, CMake package, pkg-config files,
# sbtool, manuals, copyright), its dependencies read from the binaries by
# dpkg-shlibdeps; and a .tar.gz of the same files, to unpack anywhere. Build
# with -DCMAKE_INSTALL_PREFIX=/usr for the .deb: it installs under the
# prefix the build was configured for, and sbtool carries a run path only
# when the library lies outside the system's folders. An engine's build
# keeps its own package settings: these are left out there (ZLV_CPACK).
if(NOT ZLV_CPACK)
  return()
endif()
set(CPACK_PACKAGE_NAME zlvsbase11)
set(CPACK_PACKAGE_VENDOR "the zlvsbase11 authors")
set(CPACK_PACKAGE_CONTACT "the zlvsbase11 authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "SQL base functions of a database engine: value conversion, date, time and number text, native SQL")
set(CPACK_PACKAGE_DESCRIPTION
  "A shared library without state of its own that converts typed values between the engine's types,\n\
reads and writes dates, times and numbers as text, and rewrites client escape clauses into native SQL;\n\
with its C header, CMake and pkg-config packages, the sbtool command and the manuals.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_STRIP_FILES ON)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/" "/fuzz/work/" "/fuzz/artifacts/")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR})

# Read by cpack for each package it makes (cmake/ZlvCPackOptions.cmake).
set(CPACK_ZLV_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/ZlvCPackOptions.cmake)
include(CPack)
