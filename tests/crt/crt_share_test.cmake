cmake_minimum_required(VERSION 3.25)
# Runs crt_share.exe (-DEXE, under -DEMULATOR where cross-built) in -DWORK:
#   - the DLL (-DDLL) against itself: both control words measured, exit 0 and
#     the same crossings;
#   - a file that is not a DLL: exit 2, the file named.
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

set(exe ${EXE})

# Under Wine a program sees the Linux tree as drive Z:.
function(windows_path var)
  set(p "${${var}}")
  if(EMULATOR AND p MATCHES "^/")
    string(REPLACE "/" "\\" p "Z:${p}")
  endif()
  set(${var} "${p}" PARENT_SCOPE)
endfunction()
windows_path(DLL)
set(not_dll ${SOURCE_DIR}/README.md)
windows_path(not_dll)

execute_process(COMMAND ${EMULATOR} ${exe} --cases 20000 ${DLL} ${DLL} WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}${err}")
foreach(word IN ITEMS 27F 37F)
  if(NOT out MATCHES "0x27F against 0x37F: [0-9]+ of 20000 differ" OR
     NOT out MATCHES "A against B at 0x${word}: 0 of 20000 differ")
    message(FATAL_ERROR "crt_share did not measure the DLL at 0x${word}:\n${out}${err}")
  endif()
endforeach()
if(NOT rc EQUAL 0 OR NOT out MATCHES "result: A and B give the same crossings")
  message(FATAL_ERROR "crt_share: the DLL against itself, exit ${rc}:\n${out}${err}")
endif()

execute_process(COMMAND ${EMULATOR} ${exe} ${DLL} ${not_dll} WORKING_DIRECTORY ${WORK}
  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 2 OR NOT err MATCHES "README.md is not a Vardimox DLL")
  message(FATAL_ERROR "crt_share took a file that is not a DLL, exit ${rc}:\n${out}${err}")
endif()
