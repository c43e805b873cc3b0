# The release-packages preset's tree: every package of a release, made into
# one folder (release/ of this tree) by release_packages.cmake, with
# SHA256SUMS, and the tests that check each package as unpacked. The
# packages themselves come from the package presets' own configurations, in
# trees under packages/ of this tree.
set(VARDIMOX_RELEASE_DIR ${PROJECT_BINARY_DIR}/release)
set(VARDIMOX_RELEASE_TREES ${PROJECT_BINARY_DIR}/trees)
# The Wine prefixes the Windows packages' checks run in.
set(VARDIMOX_WINE_PREFIX_X86 ${PROJECT_BINARY_DIR}/wine-x86 CACHE PATH
  "The Wine prefix for the 32-bit Windows package's checks")
set(VARDIMOX_WINE_PREFIX_X64 ${PROJECT_BINARY_DIR}/wine-x64 CACHE PATH
  "The Wine prefix for the 64-bit Windows package's checks")

find_program(VARDIMOX_GIT NAMES git REQUIRED)
add_custom_target(release_packages ALL
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DTREES=${VARDIMOX_RELEASE_TREES}
    -DOUT=${VARDIMOX_RELEASE_DIR} -DVERSION=${PROJECT_VERSION} -DGIT=${VARDIMOX_GIT}
    -P ${PROJECT_SOURCE_DIR}/packaging/release_packages.cmake
  USES_TERMINAL VERBATIM)

enable_testing()
find_program(VARDIMOX_FLOCK flock)
find_program(VARDIMOX_WINE NAMES wine)
foreach(kind IN ITEMS win32 win64 linux)
  set(args -DKIND=${kind} -DPACKAGES=${VARDIMOX_RELEASE_DIR}
    -DWORK=${PROJECT_BINARY_DIR}/check-${kind})
  if(kind MATCHES "^win")
    if(kind STREQUAL "win32")
      set(prefix ${VARDIMOX_WINE_PREFIX_X86})
    else()
      set(prefix ${VARDIMOX_WINE_PREFIX_X64})
    endif()
    list(APPEND args -DWINEPREFIX=${prefix})
    # The prefix made once, under a lock (other trees may share it).
    set(lock "")
    if(VARDIMOX_FLOCK)
      set(lock ${VARDIMOX_FLOCK} ${prefix}.lock)
    endif()
    add_test(NAME release.wine-${kind}
      COMMAND ${CMAKE_COMMAND} -E env WINEPREFIX=${prefix} WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= ${lock} ${CMAKE_COMMAND} -DWINE=${VARDIMOX_WINE}
        -P ${PROJECT_SOURCE_DIR}/tests/windows/wine_prefix.cmake)
    set_tests_properties(release.wine-${kind} PROPERTIES FIXTURES_SETUP wine-${kind})
  endif()
  add_test(NAME release.package-${kind}
    COMMAND ${CMAKE_COMMAND} ${args} -P ${PROJECT_SOURCE_DIR}/tests/package/check_package.cmake)
  if(kind MATCHES "^win")
    set_tests_properties(release.package-${kind} PROPERTIES FIXTURES_REQUIRED wine-${kind})
  endif()
endforeach()
# Every file of the release against SHA256SUMS, as a user checks a download.
find_program(VARDIMOX_SHA256SUM sha256sum)
if(VARDIMOX_SHA256SUM)
  add_test(NAME release.sums COMMAND ${VARDIMOX_SHA256SUM} --strict -c SHA256SUMS
    WORKING_DIRECTORY ${VARDIMOX_RELEASE_DIR})
endif()
