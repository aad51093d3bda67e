# SPDX-License-Identifier: MIT
# Read by cpack once for each package it makes (CPACK_GENERATOR is then the
# one being made). A .deb installs under the prefix the build was
# configured for, and its pkg-config files name that prefix; an archive is
# laid out from its top and finds its prefix from where each .pc file lies,
# so that it can be unpacked anywhere (cmake/ZlvWritePkgConfig.cmake reads
# ZLV_PKGCONFIG_RELOCATABLE while cpack installs into its staging folder).
if(CPACK_GENERATOR MATCHES "^(DEB|RPM)$")
  set(CPACK_PACKAGING_INSTALL_PREFIX "${CPACK_ZLV_INSTALL_PREFIX}")
  set(ENV{ZLV_PKGCONFIG_RELOCATABLE} "")
else()
  set(ENV{ZLV_PKGCONFIG_RELOCATABLE} 1)
endif()
