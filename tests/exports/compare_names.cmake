# What the checks of the built libraries share (check_elf.cmake, check_coff.cmake).

# vardimox_compare_names(ACTUAL EXPECTED_FILE ERRORS): appends to the list
# variable ERRORS a line for every name in EXPECTED_FILE (one a line) that the
# list variable ACTUAL lacks, and for every name in ACTUAL not in the file.
function(vardimox_compare_names actual_var expected_file errors_var)
  file(STRINGS "${expected_file}" expected)
  set(out ${${errors_var}})
  foreach(name IN LISTS expected)
    if(NOT name IN_LIST ${actual_var})
      list(APPEND out "missing export ${name}")
    endif()
  endforeach()
  foreach(name IN LISTS ${actual_var})
    if(NOT name IN_LIST expected)
      list(APPEND out "unexpected export ${name}")
    endif()
  endforeach()
  list(LENGTH ${actual_var} count)
  message(STATUS "${count} exports")
  set(${errors_var} "${out}" PARENT_SCOPE)
endfunction()

# vardimox_check_mode(MODE...): stops the check unless MODE is one of those.
function(vardimox_check_mode)
  if(NOT MODE IN_LIST ARGN)
    message(FATAL_ERROR "unknown MODE ${MODE}")
  endif()
endfunction()

# vardimox_check_errors(ERRORS): stops the check with every line of the list
# variable ERRORS under the name of the file checked (LIBRARY), if any.
function(vardimox_check_errors errors_var)
  if(${errors_var})
    list(JOIN ${errors_var} "\n  " text)
    message(FATAL_ERROR "${LIBRARY}:\n  ${text}")
  endif()
endfunction()
