# Man pages made from a command's own --help and --version by Debian's help2man when the project
# is installed, so that the page always says what the installed program says.
#
#   quorlith_install_man_page(NAME quorlith-batch PROGRAM $<TARGET_FILE:quorlith-batch>
#                             DESCRIPTION "run a lattice system without a window")
#
# PROGRAM is the command to run (a path or a generator expression); the page is NAME.1 in
# share/man/man1. help2man is looked for once, at configure time; without it the pages are left
# out, with one configure message.

include(GNUInstallDirs)
find_program(QUORLITH_HELP2MAN help2man)
if(NOT QUORLITH_HELP2MAN)
  message(STATUS "help2man not found: the man pages are not installed")
endif()

function(quorlith_install_man_page)
  cmake_parse_arguments(PAGE "" "NAME;PROGRAM;DESCRIPTION" "" ${ARGN})
  if(NOT PAGE_NAME OR NOT PAGE_PROGRAM OR NOT PAGE_DESCRIPTION)
    message(FATAL_ERROR "quorlith_install_man_page needs NAME, PROGRAM and DESCRIPTION")
  endif()
  if(NOT QUORLITH_HELP2MAN)
    return()
  endif()
  set(page "${CMAKE_CURRENT_BINARY_DIR}/${PAGE_NAME}.1")
  # The window answers --help and --version before it needs a display; offscreen, so that no
  # platform plugin looks for one anyway.
  install(CODE "
    execute_process(
      COMMAND \${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen
              \"${QUORLITH_HELP2MAN}\" --no-info --section=1 \"--name=${PAGE_DESCRIPTION}\"
              \"--output=${page}\" \"${PAGE_PROGRAM}\"
      RESULT_VARIABLE status)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR \"help2man could not make the man page of ${PAGE_NAME}\")
    endif()")
  install(FILES "${page}" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endfunction()
