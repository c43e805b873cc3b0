cmake_minimum_required(VERSION 3.25)
# Two clean builds of the library from the same sources, in two different
# folders and a second apart, must give byte-identical binaries and packages:
# no time stamps, no paths of the build tree. Run as `cmake -P` by CTest:
#   -DSOURCE_DIR  the sources
#   -DWORK        a scratch folder (the build trees go to WORK/tree and
#                 WORK/another-tree, a path of another length)
#   -DARGS        the configure arguments of the build under test, as a list
#   -DARTIFACTS   globs, relative to the build tree, of the files to compare
#   -DCONFIG      the configuration to build (multi-configuration generators)

include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

file(REMOVE_RECURSE ${WORK})
set(rounds first second)
set(trees tree another-tree)
foreach(round tree IN ZIP_LISTS rounds trees)
  set(tree ${WORK}/${tree})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${tree} ${ARGS} -DVARDIMOX_BUILD_TESTS=OFF
    -DVARDIMOX_BUILD_EXAMPLES=OFF -DVARDIMOX_BUILD_TOOLS=OFF)
  run(${CMAKE_COMMAND} --build ${tree} --config ${CONFIG})
  run(${CMAKE_CPACK_COMMAND} --config ${tree}/CPackConfig.cmake -C ${CONFIG}
    -B ${tree}/packages)
  file(MAKE_DIRECTORY ${WORK}/${round})
  set(found "")
  foreach(pattern IN LISTS ARTIFACTS)
    file(GLOB_RECURSE files LIST_DIRECTORIES false ${tree}/${pattern})
    list(APPEND found ${files})
  endforeach()
  if(NOT found)
    message(FATAL_ERROR "no artefact matches ${ARTIFACTS} in ${tree}")
  endif()
  list(FILTER found EXCLUDE REGEX "/_CPack_Packages/")
  foreach(f IN LISTS found)
    file(RELATIVE_PATH rel ${tree} ${f})
    string(REPLACE "/" "_" flat "${rel}")
    file(COPY_FILE ${f} ${WORK}/${round}/${flat})
  endforeach()
  # Builds a second apart in time must not differ by a time stamp.
  if(round STREQUAL "first")
    execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
  endif()
endforeach()

file(GLOB firsts RELATIVE ${WORK}/first ${WORK}/first/*)
set(errors "")
foreach(name IN LISTS firsts)
  file(SHA256 ${WORK}/first/${name} a)
  if(NOT EXISTS ${WORK}/second/${name})
    list(APPEND errors "${name} missing from the second build")
    continue()
  endif()
  file(SHA256 ${WORK}/second/${name} b)
  if(NOT a STREQUAL b)
    list(APPEND errors "${name} differs between two builds")
  else()
    message(STATUS "${name}: identical, sha256 ${a}")
  endif()
endforeach()
if(errors)
  list(JOIN errors "\n  " text)
  message(FATAL_ERROR "not reproducible:\n  ${text}")
endif()
