# Run by cpack on the staged tree before it is packed: every file and folder
# gets one time, SOURCE_DATE_EPOCH if set, else the time of the last commit,
# so that the archive's entries do not carry the time of packing.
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
