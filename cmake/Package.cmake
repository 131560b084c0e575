# The portable package: `cmake --build build --target package` writes
# build/package/torqlyn-VERSION-SYSTEM-CPU.tar.gz (a .zip on Windows), one
# folder holding the programs, dtc-gb.dat, data/*.dbf, README.md and LICENSE,
# laid out as the program runs: it finds its files and writes its log beside
# itself. Qt and shapelib come from the target system (README.md lists them).

# Every install rule puts its files into the program's folder itself (no
# bin/), so the default prefix is a folder of its own, not /usr/local.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT)
  set(CMAKE_INSTALL_PREFIX /opt/torqlyn CACHE PATH "The program's folder" FORCE)
endif()

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
else()
  set(CPACK_GENERATOR TGZ)
endif()
set(CPACK_PACKAGE_NAME torqlyn)
set(CPACK_PACKAGE_VENDOR "The Torqlyn developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "OBD-II diagnostics through an ELM323 interface")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
string(TOLOWER "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}" torqlyn_platform)
set(CPACK_PACKAGE_FILE_NAME torqlyn-${PROJECT_VERSION}-${torqlyn_platform})
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_STRIP_FILES ON)
# Only the binary package; the sources are the repository.
set(CPACK_SOURCE_GENERATOR "")
include(CPack)
