cmake_minimum_required(VERSION 3.25)
# examples/windows_loadlibrary.c against a DLL (-DDLL), run as -DHOST (under
# Wine in the cross builds): every entry point found by its name and called,
# each printing what the library computes for the example's points.
execute_process(COMMAND ${HOST} ${DLL} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(wanted
  "CFloatPoint\\(\\) = \\(0, 0\\)"
  "CFloatPoint\\(3.0, 4.0\\) = \\(3, 4\\), CFloatPoint\\(1, 0, 2\\) = \\(1, 2\\)"
  "operator=: \\(3, 4\\), operator==: 1"
  "operator-: \\(2, 2\\)"
  "Distance: 2.8284271247461903, GetModulo: 5, GetModuloSquare: 25"
  "SetPoint\\(6.0, 0.0\\): \\(6, 0\\)"
  "ValidPoints: 1"
  "TypeIntersectCircles: 1"
  "IntersectCircles: 1 \\(3.75, 3.3071891388307382\\)"
  "IntersectCircleLine: 2 \\(-4, 3\\) \\(4, 3\\)")
foreach(line IN LISTS wanted)
  if(NOT out MATCHES "\n${line}\n")
    message(FATAL_ERROR "windows_loadlibrary (exit ${rc}) did not print `${line}`:\n${out}${err}")
  endif()
endforeach()
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "windows_loadlibrary exited ${rc}:\n${out}${err}")
endif()
# A DLL without the entry points: named, exit 1.
execute_process(COMMAND ${HOST} kernel32.dll RESULT_VARIABLE rc OUTPUT_VARIABLE out
  ERROR_VARIABLE err)
if(NOT rc EQUAL 1 OR NOT err MATCHES "no entry point \\?\\?0CFloatPoint@@")
  message(FATAL_ERROR "windows_loadlibrary on kernel32.dll: exit ${rc}\n${out}${err}")
endif()
message(STATUS "${out}")
