cmake_minimum_required(VERSION 3.25)
# Builds the MinGW-w64 C host the way a MinGW user would (gcc, the header,
# -L<folder of Vardimox.lib> -lVardimox) and runs it beside the DLL.
#   -DGCC  the MinGW-w64 gcc     -DINCLUDE  the header's folder
#   -DLIBDIR the import library's folder   -DLIBNAME Vardimox or VardimoxD
#   -DBIN  the DLL's folder      -DSOURCE  mingw_host.c
#   -DEMULATOR wine, or empty on Windows
set(exe ${BIN}/vardimox_mingw_host.exe)
execute_process(COMMAND ${GCC} -std=c99 -Wall -Wextra -Wpedantic -Werror -I${INCLUDE} ${SOURCE}
    -L${LIBDIR} -l${LIBNAME} -o ${exe}
  RESULT_VARIABLE rc ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the MinGW C host does not build:\n${err}")
endif()
execute_process(COMMAND ${EMULATOR} ${exe} WORKING_DIRECTORY ${BIN} RESULT_VARIABLE rc
  OUTPUT_VARIABLE out ERROR_VARIABLE err)
message(STATUS "${out}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the MinGW C host failed (${rc}):\n${out}${err}")
endif()
