# The library's sources and the settings they are compiled with, written
# once. The library itself, the test fixtures built from its sources and the
# Windows benchmark's copy of the entry points all come from
# vardimox_add_library, so none of them can drift from the shipped one.

# Relative to src/, in the order of the objects in the library (the order is
# its layout), in four parts that a fixture can take apart.
set(VARDIMOX_SOURCES_POINT point/CFloatPoint.cpp)
set(VARDIMOX_SOURCES_PAIR circles/pair_tests.cpp)
set(VARDIMOX_SOURCES_CIRCLES circles/intersect_circles.cpp)
set(VARDIMOX_SOURCES_LINE circles/intersect_circle_line.cpp)
set(VARDIMOX_PARTS POINT PAIR CIRCLES LINE)
# The Windows DLL's entry routine.
set(VARDIMOX_SOURCES_DLL frame/dllmain.cpp)
set(VARDIMOX_EXPORTS_MAP ${PROJECT_SOURCE_DIR}/src/frame/exports.map)

# The settings every target of the project gets: its language standard, exact
# arithmetic, warnings.
function(vardimox_target target)
  set_target_properties(${target} PROPERTIES
    CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON CXX_EXTENSIONS OFF)
  get_target_property(c_standard ${target} C_STANDARD)
  if(NOT c_standard)
    set_target_properties(${target} PROPERTIES C_STANDARD 11 C_STANDARD_REQUIRED ON
      C_EXTENSIONS OFF)
  endif()
  vardimox_exact_arithmetic(${target})
  vardimox_warnings(${target})
  vardimox_prefix_map(${target})
endfunction()

# vardimox_add_library(<name> SHARED|STATIC|OBJECT [PARTS <part>...]
#                      [EXTRA <source>...] [EXPORTS <map>]
#                      [DEFINITIONS <define>...] [OWN_DLLMAIN])
#   PARTS        which of POINT (CFloatPoint's members), PAIR (ValidPoints,
#                TypeIntersectCircles), CIRCLES (IntersectCircles) and LINE
#                (IntersectCircleLine); all four by default
#   EXTRA        further sources, such as a fixture's own routines
#   EXPORTS      the Linux version script (default: the library's)
#   DEFINITIONS  further private compile definitions
#   OWN_DLLMAIN  a Windows DLL whose EXTRA sources bring their own DllMain
function(vardimox_add_library name type)
  cmake_parse_arguments(PARSE_ARGV 2 arg "OWN_DLLMAIN" "EXPORTS" "PARTS;EXTRA;DEFINITIONS")
  if(NOT arg_PARTS)
    set(arg_PARTS ${VARDIMOX_PARTS})
  endif()
  set(sources "")
  foreach(part IN LISTS VARDIMOX_PARTS)
    if(part IN_LIST arg_PARTS)
      list(APPEND sources ${VARDIMOX_SOURCES_${part}})
    endif()
  endforeach()
  if(WIN32 AND type STREQUAL "SHARED" AND NOT arg_OWN_DLLMAIN)
    list(APPEND sources ${VARDIMOX_SOURCES_DLL})
  endif()
  list(TRANSFORM sources PREPEND ${PROJECT_SOURCE_DIR}/src/)
  add_library(${name} ${type} ${sources} ${arg_EXTRA})

  target_include_directories(${name} PUBLIC
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}/include>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
  # Only what the header marks VARDIMOX_API is exported.
  set_target_properties(${name} PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_compile_definitions(${name} PRIVATE VARDIMOX_BUILDING ${arg_DEFINITIONS})
  vardimox_target(${name})
  vardimox_no_cxx_runtime(${name})

  if(NOT WIN32)
    if(NOT type STREQUAL "SHARED")
      return()
    endif()
    if(NOT arg_EXPORTS)
      set(arg_EXPORTS ${VARDIMOX_EXPORTS_MAP})
    endif()
    # The library's own calls bind to its own definitions: no call from one
    # routine to another goes through the PLT. The compiler option does it for
    # GCC; clang still calls CFloatPoint's constructor, an alias, through the
    # PLT, which -Bsymbolic-functions binds at link time.
    target_compile_options(${name} PRIVATE -fno-semantic-interposition)
    target_link_options(${name} PRIVATE "LINKER:-Bsymbolic-functions"
      "LINKER:--version-script=${arg_EXPORTS}"
      # Drops libstdc++ and libgcc_s, which the C++ driver adds but nothing uses.
      "LINKER:--as-needed")
    # Every symbol resolved at link time; but clang leaves a sanitizer's
    # runtime to the executable, so a sanitized library has it undefined.
    if(NOT VARDIMOX_SANITIZE)
      target_link_options(${name} PRIVATE "LINKER:--no-undefined")
    endif()
    set_property(TARGET ${name} APPEND PROPERTY LINK_DEPENDS ${arg_EXPORTS})
    target_link_libraries(${name} PRIVATE m)
  elseif(type STREQUAL "SHARED")
    vardimox_windows_dll(${name})
  else()
    vardimox_windows_freestanding(${name})
    if(type STREQUAL "OBJECT")
      vardimox_windows_codegen(${name})
    endif()
  endif()
endfunction()
