# The packages: `cmake --build build --target package` writes into
# build/package/
# - torqlyn-VERSION-SYSTEM-CPU.tar.gz (a .zip on Windows), the portable
#   folder: the programs, dtc-gb.dat, data/*.dbf, README.md and LICENSE, laid
#   out as the program runs, finding its files and writing its log beside
#   itself (the component "portable" of cmake/Install.cmake); Qt and shapelib
#   come from the target system (README.md lists them);
# - on Debian and its kind, torqlyn_VERSION_ARCH.deb: the system's layout
#   under /usr, with the menu entry, the icons, the manual pages and the
#   completion, and the packages it depends on read from the binaries by
#   dpkg-shlibdeps (from dpkg-dev). scripts/package-check installs and removes it.

include(Install)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
  find_program(TORQLYN_DPKG_SHLIBDEPS dpkg-shlibdeps)
  if(TORQLYN_DPKG_SHLIBDEPS)
    list(APPEND CPACK_GENERATOR DEB)
  elseif(CMAKE_SYSTEM_NAME STREQUAL "Linux")
    message(STATUS "dpkg-shlibdeps not found: no Debian package (scripts/setup installs dpkg-dev)")
  endif()
endif()
set(CPACK_PACKAGE_NAME torqlyn)
set(CPACK_PACKAGE_VENDOR "The Torqlyn developers")
set(CPACK_PACKAGE_CONTACT "The Torqlyn developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OBD-II diagnostics through an ELM323 interface")
set(CPACK_PACKAGE_DESCRIPTION
  "Torqlyn reads a car's diagnostics through an ELM323 or ELM327 OBD-II interface on a serial, USB or\n"
  "Bluetooth port: the malfunction lamp, stored and pending trouble codes with their descriptions,\n"
  "the readiness monitors, VIN and calibration data, live sensor data, the freeze frame and the\n"
  "oxygen sensor tests. It holds the window program torqlyn, the command-line companion torqlyn-cli\n"
  "and the ELM323 simulator elm323-sim.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" torqlyn_platform)
set(CPACK_PACKAGE_FILE_NAME torqlyn-${PROJECT_VERSION}-${torqlyn_platform})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Only the binary packages; the sources are the repository.
set(CPACK_SOURCE_GENERATOR "")

# Which layout each package gets: cmake/CPackLayout.cmake is read by CPack once
# for each generator.
set(CPACK_TORQLYN_BUILD_DIR ${CMAKE_BINARY_DIR})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/CPackLayout.cmake)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
