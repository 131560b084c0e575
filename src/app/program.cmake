# The window program "torqlyn": main.cpp over the shell library.
if(NOT TARGET torqlyn_shell)
  message(STATUS "torqlyn: waiting for torqlyn_shell")
  return()
endif()

qt_add_executable(torqlyn ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
target_link_libraries(torqlyn PRIVATE torqlyn_shell torqlyn_warnings)
if(TARGET elm323sim)
  target_link_libraries(torqlyn PRIVATE elm323sim)
  target_compile_definitions(torqlyn PRIVATE TORQLYN_HAVE_SIMULATOR)
endif()
install(TARGETS torqlyn RUNTIME DESTINATION bin)

add_test(NAME torqlyn_version COMMAND torqlyn --version)
set_tests_properties(torqlyn_version PROPERTIES
  ENVIRONMENT QT_QPA_PLATFORM=offscreen PASS_REGULAR_EXPRESSION "${PROJECT_VERSION}")
