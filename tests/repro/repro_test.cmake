cmake_minimum_required(VERSION 3.25)
# Two clean builds of the library from the same sources, in two different
# folders and a second apart, must give byte-identical binaries and packages:
# no time stamps, no paths of the checkout or of the build tree. The first
# build takes the sources where they are, the second a copy of them in
# another folder, each with a build tree of its own. Run as `cmake -P` by
# CTest:
#   -DSOURCE_DIR  the sources
#   -DBINARY_DIR  the build tree the test belongs to (left out of the copy)
#   -DWORK        a scratch folder (the copy goes to WORK/another-source, the
#                 build trees to WORK/tree and WORK/another-tree: paths of
#                 other lengths)
#   -DARGS        the configure arguments of the build under test, as a list
#   -DARTIFACTS   globs, relative to the build tree, of the files to compare
#   -DCONFIG      the configuration to build (multi-configuration generators)
#   -DSOURCE_BOUND  globs of files this toolchain cannot make independent of
#                 the folder of the sources, and -DSOURCE_BOUND_WHY the reason.
#                 They are compared between two build trees of the same
#                 sources (WORK/a-third-build-tree) instead.
#   -DMODE=source-bound  compares only those files between the two source
#                 folders, in the rounds the default mode left in WORK: the
#                 test that says, as skipped, what the other one leaves out.

include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

# Builds a tree from a source folder and copies the files matching the globs
# into WORK/<round>, flattened.
function(build_round round source tree globs)
  set(tree ${WORK}/${tree})
  run(${CMAKE_COMMAND} -S ${source} -B ${tree} ${ARGS} -DVARDIMOX_BUILD_TESTS=OFF
    -DVARDIMOX_BUILD_EXAMPLES=OFF -DVARDIMOX_BUILD_TOOLS=OFF)
  run(${CMAKE_COMMAND} --build ${tree} --config ${CONFIG})
  set(saved "$ENV{SOURCE_DATE_EPOCH}")
  if(NOT source STREQUAL SOURCE_DIR AND NOT epoch STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} ${epoch})
  endif()
  run(${CMAKE_CPACK_COMMAND} --config ${tree}/CPackConfig.cmake -C ${CONFIG}
    -B ${tree}/packages)
  set(ENV{SOURCE_DATE_EPOCH} "${saved}")
  file(MAKE_DIRECTORY ${WORK}/${round})
  set(found "")
  foreach(pattern IN LISTS globs)
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${tree}/${pattern})
    list(APPEND found ${files})
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "no artefact matches ${globs} in ${tree}")
  endif()
  list(FILTER found EXCLUDE REGEX "/_CPack_Packages/")
  foreach(f IN LISTS found)
    file(RELATIVE_PATH rel ${tree} ${f})
    string(REPLACE "/" "_" flat "${rel}")
    file(COPY_FILE ${f} ${WORK}/${round}/${flat})
  endforeach()
endfunction()

# Whether a flattened file name matches one of a list of regular expressions.
function(matches name patterns out)
  set(${out} FALSE PARENT_SCOPE)
  foreach(pattern IN LISTS patterns)
    if(name MATCHES "${pattern}")
      set(${out} TRUE PARENT_SCOPE)
    endif()
  endforeach()
endfunction()

# Compares the files of two rounds. A name matching `skip` (regular
# expressions) is left out and listed in `skipped_names`; with `only`, every
# name that does not match it is left out. Appends to `errors` in the
# caller's scope.
function(compare first second skip only)
  file(GLOB names RELATIVE ${WORK}/${first} ${WORK}/${first}/*)
  foreach(name IN LISTS names)
    matches(${name} "${skip}" skipped)
    if(skipped)
      list(APPEND skipped_names ${name})
      continue()
    endif()
    matches(${name} "${only}" wanted)
    if(only AND NOT wanted)
      continue()
    endif()
    file(SHA256 ${WORK}/${first}/${name} a)
    if(NOT EXISTS ${WORK}/${second}/${name})
      list(APPEND errors "${name} missing from the ${second} build")
      continue()
    endif()
    file(SHA256 ${WORK}/${second}/${name} b)
    if(NOT a STREQUAL b)
      list(APPEND errors "${name} differs between the ${first} and the ${second} build")
    else()
      message(STATUS "${name}: identical (${first}, ${second}), sha256 ${a}")
    endif()
  endforeach()
  set(errors "${errors}" PARENT_SCOPE)
  set(skipped_names "${skipped_names}" PARENT_SCOPE)
endfunction()

# The globs of the files bound to the folder of the sources, as expressions
# on the flattened names.
set(bound_patterns "")
foreach(glob IN LISTS SOURCE_BOUND)
  string(REPLACE "/" "_" flat "${glob}")
  string(REPLACE "." "\\." flat "${flat}")
  string(REPLACE "*" ".*" flat "${flat}")
  list(APPEND bound_patterns "^${flat}$")
endforeach()

if(MODE STREQUAL "source-bound")
  if(NOT bound_patterns)
    message(STATUS "Every file of the ${CONFIG} configuration is compared across two source "
      "folders by repro.two-folders.")
    return()
  endif()
  set(errors "")
  set(skipped_names "")
  compare(first second "" "${bound_patterns}")
  if(errors)
    list(JOIN errors "; " text)
    message(STATUS "SKIPPED: not independent of the folder of the sources with this "
      "toolchain: ${text}. ${SOURCE_BOUND_WHY} repro.two-folders compares them between two "
      "build trees of the same sources.")
  else()
    message(STATUS "These files no longer depend on the folder of the sources: "
      "tests/repro and docs/building.md can compare them as every other file.")
  endif()
  return()
endif()

file(REMOVE_RECURSE ${WORK})

# The copy: every top-level entry but the history and the build trees (a
# checkout's build/ holds every preset's tree, this one's included).
set(copy ${WORK}/another-source)
file(MAKE_DIRECTORY ${copy})
file(GLOB entries RELATIVE ${SOURCE_DIR} LIST_DIRECTORIES true ${SOURCE_DIR}/*)
foreach(entry IN LISTS entries)
  set(entry_path ${SOURCE_DIR}/${entry})
  cmake_path(IS_PREFIX entry_path ${BINARY_DIR} NORMALIZE holds_tree)
  if(entry STREQUAL ".git" OR entry MATCHES "^build" OR holds_tree)
    continue()
  endif()
  file(COPY ${SOURCE_DIR}/${entry} DESTINATION ${copy})
endforeach()

# The packages date their entries from SOURCE_DATE_EPOCH, or else from the
# last commit of the checkout. The copy has no history: it gets the commit's
# time through SOURCE_DATE_EPOCH, so that both ways of dating are compared.
set(epoch "$ENV{SOURCE_DATE_EPOCH}")
if(epoch STREQUAL "")
  find_package(Git QUIET)
  if(GIT_EXECUTABLE)
    execute_process(COMMAND ${GIT_EXECUTABLE} log -1 --format=%ct
      WORKING_DIRECTORY ${SOURCE_DIR}
      OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
  endif()
endif()

build_round(first ${SOURCE_DIR} tree "${ARTIFACTS}")
# Builds a second apart in time must not differ by a time stamp.
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
build_round(second ${copy} another-tree "${ARTIFACTS}")

set(errors "")
set(skipped_names "")
compare(first second "${bound_patterns}" "")
if(bound_patterns)
  list(JOIN skipped_names ", " text)
  message(STATUS "Not compared across the two source folders: ${text} "
    "(repro.source-folder says why). Compared between two build trees of the same "
    "sources instead:")
  build_round(third ${SOURCE_DIR} a-third-build-tree "${SOURCE_BOUND}")
  compare(third first "" "")
endif()
if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "not reproducible:\n  ${text}")
endif()
