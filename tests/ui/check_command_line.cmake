# Runs quorlith --help, --help-all and --version with no display to reach: each answers and exits
# 0 without one.
# Run as: cmake -DQUORLITH=... -DVERSION=... -P check_command_line.cmake
set(failures "")
foreach(option --help --help-all --version)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                          --unset=QT_QPA_PLATFORM "${QUORLITH}" ${option}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 30)
  if(NOT status STREQUAL "0")
    list(APPEND failures "${option} exited with ${status}: ${err}")
  endif()
  set(output_${option} "${out}")
endforeach()

if(NOT output_--help MATCHES "^Usage: quorlith \\[options\\] \\[FILE\\.quorlith\\]\n")
  list(APPEND failures "--help printed no usage line: '${output_--help}'")
endif()
foreach(listed --help --version "file .*A system file")
  if(NOT output_--help MATCHES "${listed}")
    list(APPEND failures "--help does not list ${listed}")
  endif()
endforeach()
# --help-all adds Qt's own options, the platform's among them.
foreach(listed "--help-all" "file .*A system file" "-platform")
  if(NOT output_--help-all MATCHES "${listed}")
    list(APPEND failures "--help-all does not list ${listed}")
  endif()
endforeach()
if(NOT output_--version STREQUAL "Quorlith ${VERSION}\n")
  list(APPEND failures "--version printed '${output_--version}', not 'Quorlith ${VERSION}'")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "quorlith's command line:\n  ${text}")
endif()
