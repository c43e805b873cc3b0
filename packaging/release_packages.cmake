cmake_minimum_required(VERSION 3.25)
# Makes every package of a release into one folder, run as `cmake -P` by the
# release-packages tree:
#   -DSOURCE_DIR=<checkout> -DTREES=<folder of build trees> -DOUT=<folder>
#   -DVERSION=<version> -DGIT=<git>
# Each binary package from its package preset's configuration (package-win32,
# package-win64, package-linux: both configurations, the tools, record/, the
# pages), in a tree of its own under TREES; the source archive of the
# checkout's commit (git archive: the committed files, dated by the commit);
# SHA256SUMS over all of them, in the form `sha256sum -c` reads. Every entry
# of every archive is dated from SOURCE_DATE_EPOCH or the commit
# (cmake/VardimoxPackageTimes.cmake), so that the same commit gives the same
# bytes.
include(${CMAKE_CURRENT_LIST_DIR}/../tests/common.cmake)

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
set(files "")
foreach(kind IN ITEMS win32 win64 linux)
  set(tree ${TREES}/${kind})
  message(STATUS "package-${kind} in ${tree}")
  file(REMOVE_RECURSE ${tree})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} --preset package-${kind} -B ${tree})
  foreach(config IN ITEMS Release Debug)
    run(${CMAKE_COMMAND} --build ${tree} --config ${config})
  endforeach()
  # Both configurations into one package, as the package presets pack them
  # (one argument: run() would split the list).
  execute_process(COMMAND cpack --config ${tree}/CPackConfig.cmake -C "Release;Debug"
    WORKING_DIRECTORY ${tree} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "cpack in ${tree} failed (${rc}):\n${out}${err}")
  endif()
  file(GLOB made ${tree}/packages/Vardimox-*.zip ${tree}/packages/Vardimox-*.tar.gz)
  list(LENGTH made n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "package-${kind} made ${n} packages: ${made}")
  endif()
  get_filename_component(name ${made} NAME)
  file(COPY_FILE ${made} ${OUT}/${name})
  list(APPEND files ${name})
endforeach()

# The sources of the commit, as git holds them.
execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
  OUTPUT_VARIABLE changed)
if(changed)
  message(WARNING "The checkout has changes that are not committed: the source archive holds "
    "the commit alone.")
endif()
set(source Vardimox-${VERSION}-source)
run(${GIT} -C ${SOURCE_DIR} archive --format=tar --prefix=${source}/ -o ${OUT}/${source}.tar HEAD)
find_program(GZIP gzip REQUIRED)
run(${GZIP} -n -9 ${OUT}/${source}.tar)
list(APPEND files ${source}.tar.gz)

list(SORT files)
set(sums "")
foreach(name IN LISTS files)
  file(SHA256 ${OUT}/${name} hash)
  string(APPEND sums "${hash}  ${name}\n")
endforeach()
file(WRITE ${OUT}/SHA256SUMS "${sums}")
message(STATUS "${OUT}:\n${sums}")
