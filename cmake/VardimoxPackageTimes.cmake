# Run by cpack twice, so that a package does not carry the time of packing.
# Every entry is dated SOURCE_DATE_EPOCH if set, else the time of the last
# commit:
#  - on the staged tree before it is packed, every file and folder gets that
#    time;
#  - on the packages made (CPACK_PACKAGE_FILES), a .tar.gz is compressed once
#    more without the time gzip writes into its header, and a .zip is written
#    once more without the access and change times the archiver adds to each
#    entry (reading a file for packing sets its access time).
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${CPACK_VARDIMOX_SOURCE_DIR}
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()
if(NOT epoch MATCHES "^[0-9]+$")
  message(WARNING "No SOURCE_DATE_EPOCH and no commit time: the package entries carry "
    "the time of packing.")
  return()
endif()

if(CPACK_PACKAGE_FILES)
  find_program(VARDIMOX_GZIP gzip)
  find_program(VARDIMOX_PYTHON3 NAMES python3 python)
  foreach(package IN LISTS CPACK_PACKAGE_FILES)
    if(package MATCHES "\\.tar\\.gz$")
      if(NOT VARDIMOX_GZIP)
        message(WARNING "No gzip program: ${package} carries the time of packing.")
        continue()
      endif()
      execute_process(COMMAND ${VARDIMOX_GZIP} -dc ${package} OUTPUT_FILE ${package}.tar
        RESULT_VARIABLE rc_unpack)
      execute_process(COMMAND ${VARDIMOX_GZIP} -n -9 -c ${package}.tar OUTPUT_FILE ${package}
        RESULT_VARIABLE rc_pack)
      file(REMOVE ${package}.tar)
      if(NOT rc_unpack EQUAL 0 OR NOT rc_pack EQUAL 0)
        message(FATAL_ERROR "gzip could not compress ${package} again")
      endif()
    elseif(package MATCHES "\\.zip$")
      if(NOT VARDIMOX_PYTHON3)
        message(WARNING "No python3: ${package} carries the times of packing.")
        continue()
      endif()
      execute_process(COMMAND ${VARDIMOX_PYTHON3}
        ${CMAKE_CURRENT_LIST_DIR}/vardimox_rezip.py ${package} ${epoch}
        RESULT_VARIABLE rc)
      if(NOT rc EQUAL 0)
        message(FATAL_ERROR "could not write ${package} again")
      endif()
    endif()
  endforeach()
  return()
endif()

find_program(VARDIMOX_TOUCH touch)
if(NOT VARDIMOX_TOUCH)
  message(WARNING "No touch program: the package entries carry the time of packing.")
  return()
endif()
message(STATUS "Package entries dated ${epoch} (seconds since 1970)")
file(GLOB_RECURSE entries LIST_DIRECTORIES true ${CPACK_TEMPORARY_DIRECTORY}/*)
list(APPEND entries ${CPACK_TEMPORARY_DIRECTORY})
execute_process(COMMAND ${VARDIMOX_TOUCH} -h -d @${epoch} ${entries}
  RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "touch could not date the package entries")
endif()
