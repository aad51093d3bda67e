# SPDX-License-Identifier: MIT
# Read by cpack once for each package it makes. The archive is laid out from
# its top and its pkg-config files find their prefix from where each .pc
# file lies, so that it can be unpacked anywhere
# (cmake/ZlvWritePkgConfig.cmake reads ZLV_PKGCONFIG_RELOCATABLE while
# cpack installs into its staging folder).
set(ENV{ZLV_PKGCONFIG_RELOCATABLE} 1)
