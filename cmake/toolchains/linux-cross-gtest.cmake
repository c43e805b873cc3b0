# GoogleTest for the target of a cross build, from Debian's sources
# (googletest, in /usr/src/googletest): the machine's libgtest is built for
# the machine's own processor. Included right after project(Vardimox) by the
# cross toolchain files; find_package(GTest) then finds these targets.
if(DEFINED VARDIMOX_BUILD_TESTS AND NOT VARDIMOX_BUILD_TESTS)
  return()
endif()
set(VARDIMOX_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH
  "GoogleTest's sources, built for the target of the cross build")
if(NOT EXISTS ${VARDIMOX_GTEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "no GoogleTest sources in ${VARDIMOX_GTEST_SOURCE_DIR}: install googletest")
endif()
include(FetchContent)
FetchContent_Declare(GTest SOURCE_DIR ${VARDIMOX_GTEST_SOURCE_DIR} OVERRIDE_FIND_PACKAGE)
set(BUILD_GMOCK OFF CACHE BOOL "")
set(INSTALL_GTEST OFF CACHE BOOL "")
FetchContent_MakeAvailable(GTest)
# Its sources are not this project's: its warnings stay warnings.
foreach(t IN ITEMS gtest gtest_main)
  set_target_properties(${t} PROPERTIES COMPILE_WARNING_AS_ERROR OFF EXCLUDE_FROM_ALL ON)
endforeach()
if(NOT TARGET GTest::gtest_main)
  add_library(GTest::gtest ALIAS gtest)
  add_library(GTest::gtest_main ALIAS gtest_main)
endif()
