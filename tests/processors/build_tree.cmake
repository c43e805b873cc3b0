# Another build tree of these sources, made once for the tests that need it,
# run as `cmake -P` by a setup test: -DSOURCE_DIR the sources, -DWORK the
# tree, -DCONFIGURE its configure options, -DTARGETS what to build. Its output
# is shown only when a step fails.
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

file(REMOVE_RECURSE ${WORK})
# The environment of the cross build must not choose for this tree.
unset(ENV{CMAKE_TOOLCHAIN_FILE})
unset(ENV{CMAKE_BUILD_TYPE})
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK} -G Ninja ${CONFIGURE})
run(${CMAKE_COMMAND} --build ${WORK} --target ${TARGETS})
