# `cpack -G DEB` in the build tree: one package, "nivora", of everything that
# is installed, for /usr, with its dependencies computed by dpkg-shlibdeps.
set(NIVORA_PACKAGE_CONTACT "Veltrana <support@veltrana.com>" CACHE STRING "The package's maintainer")

set(CPACK_PACKAGE_NAME nivora)
set(CPACK_PACKAGE_VENDOR Veltrana)
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${NIVORA_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sensor driver library with a C interface, and the Sorvex program")
set(CPACK_PACKAGE_DESCRIPTION "Nivora talks to measurement sensors on serial ports, TCP/IP and UDP networks,
USB devices and the maker's interface cards and adapters, and turns their
frames into raw and scaled values behind a flat C interface (libNivora.so.1,
the header Nivora.h, nivora.pc and the CMake package Nivora).
.
Sorvex is its Qt desktop program: it finds sensors, connects, shows their
settings and plots, records and replays their values. The package also holds
the widget libraries with their Qt Designer plug-ins and device simulators
(nivora-*-sim) for trying both without hardware.")
set(CPACK_GENERATOR DEB)
# Installed with DESTDIR, so what is written at install time (nivora.pc)
# names the package's prefix, not CPack's staging folder.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.veltrana.com/")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time when there: the FTDI adapters' and raw-Ethernet search's.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libftdi1-2, libpcap0.8")
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The shared libraries' cache is refreshed by dpkg's ldconfig trigger.
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA "${PROJECT_SOURCE_DIR}/packaging/debian/triggers")
include(CPack)
