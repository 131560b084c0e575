# The project's own CMake functions: one way to declare a library and one way
# to declare a test binary, so that every part is linked by its alias and a
# missing or misspelt part stops the configure step instead of going quiet.

# torqlyn_library(NAME [FOLDER folder] SOURCES ...)
#
# A static library torqlyn_NAME with the alias Torqlyn::NAME. Its headers are
# included by folder ("link/OBD_ComPort.h"): the library exports a staging
# folder that holds just its own source folder under that name, so a target
# sees the headers of exactly the libraries it links, and a page that includes
# a window header without linking the window fails to build.
function(torqlyn_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "FOLDER" "SOURCES")
  if(NOT arg_FOLDER)
    set(arg_FOLDER ${name})
  endif()
  add_library(torqlyn_${name} STATIC ${arg_SOURCES})
  add_library(Torqlyn::${name} ALIAS torqlyn_${name})
  set(stage ${CMAKE_BINARY_DIR}/include/${name})
  file(MAKE_DIRECTORY ${stage})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${stage}/${arg_FOLDER} SYMBOLIC COPY_ON_ERROR)
  target_include_directories(torqlyn_${name} PUBLIC ${stage})
  target_link_libraries(torqlyn_${name} PRIVATE Torqlyn::warnings)
endfunction()

# torqlyn_test(TARGET LABEL unit|gui|e2e|fuzz SOURCES ... [LIBRARIES ...])
#
# A GoogleTest binary whose tests are registered with CTest under the prefix
# "LABEL.TARGET." and the label LABEL ("ctest -L gui"). Test binaries stay in
# their own build folder, out of bin/, which holds only what a user runs.
# Widget tests run on the offscreen platform.
function(torqlyn_test target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "LABEL" "SOURCES;LIBRARIES")
  if(NOT arg_LABEL MATCHES "^(unit|gui|e2e|fuzz)$")
    message(FATAL_ERROR "torqlyn_test(${target}): LABEL must be unit, gui, e2e or fuzz")
  endif()
  add_executable(${target} ${arg_SOURCES})
  target_link_libraries(${target} PRIVATE ${arg_LIBRARIES} Torqlyn::warnings)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  gtest_discover_tests(${target}
    TEST_PREFIX "${arg_LABEL}.${target}."
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS ${arg_LABEL} ENVIRONMENT QT_QPA_PLATFORM=offscreen)
endfunction()
