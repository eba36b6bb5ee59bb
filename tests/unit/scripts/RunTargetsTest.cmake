# cmake -DREADME=README.md -DRUN=scripts/run -P RunTargetsTest.cmake
cmake_minimum_required(VERSION 3.25)
file(READ ${README} readme)
file(READ ${RUN} run)

string(REGEX MATCHALL "build/[A-Za-z0-9_/.-]+" commands "${readme}")
if(NOT commands)
  message(FATAL_ERROR "the README runs nothing from build/: the check has lost its subject")
endif()

string(REGEX MATCH "--target[^\n]*" targetLine "${run}")
if(NOT targetLine)
  message(FATAL_ERROR "scripts/run builds no named targets")
endif()
string(REPLACE "--target" "" targetLine "${targetLine}")
separate_arguments(targets UNIX_COMMAND "${targetLine}")

foreach(command ${commands})
  get_filename_component(program ${command} NAME)
  if(NOT program IN_LIST targets)
    message(FATAL_ERROR "the README runs ${command}, but scripts/run builds only: ${targets}")
  endif()
endforeach()
message(STATUS "scripts/run builds ${targets}")
