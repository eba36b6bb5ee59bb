# cmake -DAPP=path/to/pluvenar -DCASE=help|short|unknown -P UsageTest.cmake
# Runs the app without DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM, where Qt could not start.
if(CASE STREQUAL "help")
  set(_args --settings /no/such/settings.json --help)
  set(_rc 0)
  set(_to stdout)
elseif(CASE STREQUAL "short")
  set(_args -platform xcb -h)
  set(_rc 0)
  set(_to stdout)
elseif(CASE STREQUAL "unknown")
  set(_args --no-such-option)
  set(_rc 2)
  set(_to stderr)
else()
  message(FATAL_ERROR "unknown case ${CASE}")
endif()

execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY --unset=QT_QPA_PLATFORM
          ${APP} ${_args}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 20)

if(_to STREQUAL "stdout")
  set(_usage "${out}")
  set(_other "${err}")
else()
  set(_usage "${err}")
  set(_other "${out}")
endif()
if(NOT rc STREQUAL "${_rc}")
  message(FATAL_ERROR "exit ${rc}, wanted ${_rc}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT _usage MATCHES "^usage: pluvenar .*--settings FILE.*--help")
  message(FATAL_ERROR "no usage on ${_to}\nstdout: ${out}\nstderr: ${err}")
endif()
if(NOT _other STREQUAL "")
  message(FATAL_ERROR "more than the usage was written\nstdout: ${out}\nstderr: ${err}")
endif()
