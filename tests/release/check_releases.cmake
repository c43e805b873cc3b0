cmake_minimum_required(VERSION 3.25)
# The releases a clone of main can find (RELEASES), run as `cmake -P`:
#   -DSOURCE_DIR=<checkout> -DGIT=<git> -DWORK=<folder> [-DGENERATOR=Ninja]
# Every line names a commit of the checkout that sets that version in
# CMakeLists.txt, 1.0.0 is 9431169, and CHANGELOG.md has the release's heading
# with its commit. Every pinning example in README.md and docs/ names a
# listed commit with its version in a comment; the README's FetchContent
# example is then built from the local clone (no network) with the first
# host, which must run.
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

file(STRINGS ${SOURCE_DIR}/RELEASES lines REGEX "^[^#]")
file(READ ${SOURCE_DIR}/CHANGELOG.md changelog)
set(versions "")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^([0-9]+\\.[0-9]+\\.[0-9]+) ([0-9a-f]+) ([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9])$")
    message(FATAL_ERROR "RELEASES: not `VERSION COMMIT DATE`: ${line}")
  endif()
  set(version ${CMAKE_MATCH_1})
  set(commit ${CMAKE_MATCH_2})
  set(date ${CMAKE_MATCH_3})
  string(LENGTH "${commit}" length)
  if(NOT length EQUAL 40)
    message(FATAL_ERROR "RELEASES: ${version}: name the commit by its full id, not ${commit}")
  endif()
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} show ${commit}:CMakeLists.txt
    RESULT_VARIABLE rc OUTPUT_VARIABLE lists ERROR_QUIET)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "RELEASES: ${version}'s commit ${commit} is not in ${SOURCE_DIR} "
      "(a shallow clone? git fetch --unshallow)")
  endif()
  if(NOT lists MATCHES "project\\([^)]*VERSION ([0-9.]+)")
    message(FATAL_ERROR "RELEASES: ${commit}'s CMakeLists.txt has no project version")
  endif()
  if(NOT CMAKE_MATCH_1 STREQUAL version)
    message(FATAL_ERROR "RELEASES: ${commit} is version ${CMAKE_MATCH_1}, not ${version}")
  endif()
  string(SUBSTRING ${commit} 0 7 short)
  string(REPLACE "." "\\." v "${version}")
  if(NOT changelog MATCHES "\n## ${v} - ${date}\n\n[^\n]*[^#]*`${short}`")
    message(FATAL_ERROR "CHANGELOG.md: no `## ${version} - ${date}` whose first paragraph "
      "names the commit `${short}`")
  endif()
  set(commit_${version} ${commit})
  list(APPEND versions ${version})
endforeach()
if(NOT commit_1.0.0 MATCHES "^9431169")
  message(FATAL_ERROR "RELEASES: 1.0.0 is ${commit_1.0.0}, not 9431169")
endif()
list(GET versions 0 newest)

# Pinning examples: GIT_TAG <commit> # <version>.
file(GLOB pages ${SOURCE_DIR}/README.md ${SOURCE_DIR}/docs/*.md)
set(pins 0)
foreach(page IN LISTS pages)
  file(STRINGS ${page} tags REGEX "GIT_TAG")
  foreach(tag IN LISTS tags)
    set(pinned "")
    if(tag MATCHES "GIT_TAG ([0-9a-f]+)\\)? # ([0-9]+\\.[0-9]+\\.[0-9]+)")
      set(pinned ${CMAKE_MATCH_1})
      set(listed "${commit_${CMAKE_MATCH_2}}")
    endif()
    if(NOT pinned OR NOT pinned STREQUAL listed)
      message(FATAL_ERROR "${page}: `${tag}` does not pin a listed release by its commit "
        "with the version in a comment (GIT_TAG <commit> # <version>)")
    endif()
    math(EXPR pins "${pins} + 1")
  endforeach()
endforeach()

# The README's example, as a host project would hold it.
file(READ ${SOURCE_DIR}/README.md readme)
if(NOT readme MATCHES "```cmake\n(include\\(FetchContent\\)[^`]*)```")
  message(FATAL_ERROR "README.md: no ```cmake block with the FetchContent example")
endif()
set(example "${CMAKE_MATCH_1}")
if(NOT example MATCHES "GIT_TAG ${commit_${newest}}")
  message(FATAL_ERROR "README.md: the FetchContent example does not pin the newest release, "
    "${newest} (${commit_${newest}})")
endif()
string(REGEX REPLACE "GIT_REPOSITORY <[^>]*>" "GIT_REPOSITORY ${SOURCE_DIR}" example "${example}")
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/host)
file(COPY ${SOURCE_DIR}/examples/first_host.cpp DESTINATION ${WORK}/host)
file(WRITE ${WORK}/host/CMakeLists.txt "cmake_minimum_required(VERSION 3.25)
project(pinned_host CXX)
add_executable(app first_host.cpp)
${example}")
if(NOT GENERATOR)
  set(GENERATOR Ninja)
endif()
run(${CMAKE_COMMAND} -S ${WORK}/host -B ${WORK}/build -G ${GENERATOR} -DCMAKE_BUILD_TYPE=Release
  -DFETCHCONTENT_QUIET=ON)
run(${CMAKE_COMMAND} --build ${WORK}/build)
execute_process(COMMAND ${GIT} -C ${WORK}/build/_deps/vardimox-src rev-parse HEAD
  OUTPUT_VARIABLE fetched OUTPUT_STRIP_TRAILING_WHITESPACE)
if(NOT fetched STREQUAL commit_${newest})
  message(FATAL_ERROR "FetchContent checked out ${fetched}, not ${commit_${newest}}")
endif()
run(${WORK}/build/app)
if(NOT last_output MATCHES "^circles cross at ")
  message(FATAL_ERROR "the host built with the README's FetchContent example printed:\n"
    "${last_output}")
endif()
list(LENGTH versions n)
message(STATUS "${n} releases found in the history; ${pins} pinning example(s); "
  "the README's builds ${newest} from the local clone and runs")
