cmake_minimum_required(VERSION 3.25)
# Makes the Wine prefix the Windows tests run in (WINEPREFIX in the
# environment; -DWINE the wine program), once: the trees of one architecture
# share it (cmake/VardimoxWindows.cmake), and the suite runs them side by
# side. CTest runs this under a lock on the prefix, so only one tree makes
# it; a prefix already made is left alone (no second `wineboot --init`):
# other trees may be running programs in it.
set(prefix "$ENV{WINEPREFIX}")
if(prefix STREQUAL "")
  message(FATAL_ERROR "WINEPREFIX is not set")
endif()
if(EXISTS "${prefix}/system.reg" AND EXISTS "${prefix}/drive_c/windows/system32")
  message(STATUS "Wine prefix ${prefix} already made")
  return()
endif()
execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wineboot --init in ${prefix} failed (${rc})")
endif()
message(STATUS "Wine prefix ${prefix} made")
