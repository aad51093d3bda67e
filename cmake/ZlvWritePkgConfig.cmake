# SPDX-License-Identifier: MIT
# Run by the install step: writes ZLV_PC_TEMPLATE (a .pc.in) without its .in,
# its prefix line filled in with the prefix being installed to, or, for a
# relocatable install (ZLV_PKGCONFIG_RELOCATABLE in the environment), with
# the way up from the file's folder (ZLV_PC_UP) to the prefix.
if("$ENV{ZLV_PKGCONFIG_RELOCATABLE}")
  set(ZLV_PC_PREFIX "\${pcfiledir}/${ZLV_PC_UP}")
else()
  set(ZLV_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
endif()
string(REGEX REPLACE "\\.in$" "" output "${ZLV_PC_TEMPLATE}")
configure_file("${ZLV_PC_TEMPLATE}" "${output}" @ONLY)
