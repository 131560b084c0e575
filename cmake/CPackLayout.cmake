# Read by CPack for each generator (CPACK_PROJECT_CONFIG_FILE in
# cmake/Package.cmake): the archive gets the portable folder, the Debian
# package the system's layout under /usr (cmake/Install.cmake).
if(CPACK_GENERATOR MATCHES "^(TGZ|ZIP)$")
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_TORQLYN_BUILD_DIR};Torqlyn;portable;/")
else()
  set(CPACK_INSTALL_CMAKE_PROJECTS "${CPACK_TORQLYN_BUILD_DIR};Torqlyn;ALL;/")
endif()
