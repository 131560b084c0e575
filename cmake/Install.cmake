# What `cmake --install` puts where, in two layouts:
#
# - the system's (the default, and the Debian package's): the usual places
#   under the prefix (/usr/local unless told, /usr in the .deb)
#     bin/                                 torqlyn, torqlyn-cli, elm323-sim
#     share/torqlyn/                       dtc-gb.dat, data/*.dbf, scenarios/*.ini
#     share/applications/torqlyn.desktop   the menu entry
#     share/icons/hicolor/NxN/apps/        torqlyn.png, 16 to 256 pixels
#     share/man/man1/                      the three manual pages
#     share/bash-completion/completions/   torqlyn-cli
#     share/doc/torqlyn/                   README.md, LICENSE
#   An installed program finds its files through the way from bin/ to
#   share/torqlyn (TORQLYN_DATA_FROM_BIN) and never writes there: its log and
#   tables go to the user's data folder (src/link/FileFolders.h).
# - the portable folder (component "portable", installed only when asked for:
#   `cmake --install build --component portable`, and the .tar.gz): everything
#   in one folder, the programs beside their files, as the program runs from
#   the build tree.

include(GNUInstallDirs)

set(torqlyn_datadir ${CMAKE_INSTALL_DATADIR}/torqlyn)
# Both relative to the prefix, so the way holds wherever the tree is put.
file(RELATIVE_PATH torqlyn_data_from_bin /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${torqlyn_datadir})
target_compile_definitions(torqlyn_link PRIVATE TORQLYN_DATA_FROM_BIN="${torqlyn_data_from_bin}")

set(torqlyn_programs torqlyn torqlyn-cli)
if(TARGET elm323-sim)
  list(APPEND torqlyn_programs elm323-sim)
endif()

# --- the system's layout ----------------------------------------------------

install(TARGETS ${torqlyn_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${TORQLYN_DTC_FILE} DESTINATION ${torqlyn_datadir})
install(FILES ${TORQLYN_DBF_DELIVERED} DESTINATION ${torqlyn_datadir}/data)
if(TARGET elm323-sim)
  # Cars for `elm323-sim --scenario`, the same as in the source tree.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/sim/scenarios/ DESTINATION ${torqlyn_datadir}/scenarios
    FILES_MATCHING PATTERN "*.ini")
endif()
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/torqlyn.desktop
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
find_program(TORQLYN_DESKTOP_FILE_VALIDATE desktop-file-validate)
if(TORQLYN_DESKTOP_FILE_VALIDATE)
  # It prints its complaints and ends with 0 on some of them: any output fails.
  add_test(NAME unit.torqlyn.desktop-entry
    COMMAND ${TORQLYN_DESKTOP_FILE_VALIDATE} ${PROJECT_SOURCE_DIR}/resources/desktop/torqlyn.desktop)
  set_tests_properties(unit.torqlyn.desktop-entry PROPERTIES LABELS unit FAIL_REGULAR_EXPRESSION ".")
endif()
foreach(size IN LISTS TORQLYN_ICON_SIZES)
  install(FILES ${PROJECT_SOURCE_DIR}/resources/icons/torqlyn-${size}.png
    DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME torqlyn.png)
endforeach()
install(FILES ${PROJECT_SOURCE_DIR}/resources/desktop/torqlyn-cli.bash-completion
  DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME torqlyn-cli)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/torqlyn)

# The manual pages: written by help2man from each program's --help and
# --version, with the sections that --help has no room for from docs/man/, so
# the options they list are always the programs' own. Without help2man they
# are left out, with a note.
find_program(TORQLYN_HELP2MAN help2man)
if(TORQLYN_HELP2MAN)
  set(torqlyn_man_pages)
  foreach(program IN LISTS torqlyn_programs)
    set(page ${CMAKE_BINARY_DIR}/man/${program}.1)
    set(include ${PROJECT_SOURCE_DIR}/docs/man/${program}.h2m)
    # No display is needed for the help and the version, and none is tried.
    add_custom_command(
      OUTPUT ${page}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
      COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
        ${TORQLYN_HELP2MAN} --no-info --no-discard-stderr --section=1 --include=${include}
        --output=${page} $<TARGET_FILE:${program}>
      DEPENDS ${program} ${include}
      COMMENT "Writing the manual page ${program}.1"
      VERBATIM)
    list(APPEND torqlyn_man_pages ${page})
  endforeach()
  add_custom_target(torqlyn_man_pages ALL DEPENDS ${torqlyn_man_pages})
  install(FILES ${torqlyn_man_pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
  message(STATUS "help2man not found: no manual pages (scripts/setup installs it)")
endif()

# --- the portable folder ----------------------------------------------------

install(TARGETS ${torqlyn_programs} RUNTIME DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES ${TORQLYN_DTC_FILE} DESTINATION . COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES ${TORQLYN_DBF_DELIVERED} DESTINATION data COMPONENT portable EXCLUDE_FROM_ALL)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION .
  COMPONENT portable EXCLUDE_FROM_ALL)
