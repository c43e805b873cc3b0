# Install rules, the CMake package, pkg-config and CPack.
include(CMakePackageConfigHelpers)

# The Windows variant that calls msvcrt.dll's atan and cos has the same file
# names as the default one: it installs its DLL, import library and CMake
# package under bin/msvcrt and lib/msvcrt, so that both variants unpack into
# one tree (the header and the documents are the same for both).
set(VARDIMOX_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
set(VARDIMOX_INSTALL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
if(WIN32 AND VARDIMOX_WINDOWS_CRT STREQUAL "msvcrt")
  string(APPEND VARDIMOX_INSTALL_BINDIR /msvcrt)
  string(APPEND VARDIMOX_INSTALL_LIBDIR /msvcrt)
endif()
set(VARDIMOX_CMAKE_DIR ${VARDIMOX_INSTALL_LIBDIR}/cmake/Vardimox)

install(TARGETS Vardimox VardimoxBatch EXPORT VardimoxTargets
  RUNTIME DESTINATION ${VARDIMOX_INSTALL_BINDIR}
  LIBRARY DESTINATION ${VARDIMOX_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${VARDIMOX_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/Vardimox.h ${PROJECT_SOURCE_DIR}/include/VardimoxBatch.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(VARDIMOX_PACKAGE_TOOLS)
  # A package is read unpacked, before anything is installed: the user pages
  # lie at its root in the layout of the source tree, so that every link
  # between them, to the pictures, the header and the examples works in the
  # unpacked tree (tests/package/links.py).
  install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/CHANGELOG.md
    ${PROJECT_SOURCE_DIR}/RELEASES ${PROJECT_SOURCE_DIR}/LICENSE
    ${PROJECT_SOURCE_DIR}/CONTRIBUTING.md ${PROJECT_SOURCE_DIR}/SECURITY.md DESTINATION .)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION docs
    FILES_MATCHING PATTERN "*.md" PATTERN "*.svg" PATTERN "*.png")
  install(FILES ${PROJECT_SOURCE_DIR}/bench/README.md DESTINATION bench)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/examples/ DESTINATION examples
    FILES_MATCHING PATTERN "*.c" PATTERN "*.cpp" PATTERN "*.h")
else()
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/README.md
    DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()
if(WIN32)
  foreach(target IN ITEMS Vardimox VardimoxBatch)
    install(FILES "$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb"
      DESTINATION ${VARDIMOX_INSTALL_BINDIR} CONFIGURATIONS Debug OPTIONAL)
  endforeach()
endif()

# The include directory comes from the target's INSTALL_INTERFACE alone.
# The package: one targets file per configuration, so a release and a debug
# build installed into one prefix give Vardimox::Vardimox both libraries, each
# mapped to its configuration.
install(EXPORT VardimoxTargets NAMESPACE Vardimox:: DESTINATION ${VARDIMOX_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VardimoxConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VardimoxConfig.cmake INSTALL_DESTINATION ${VARDIMOX_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VardimoxConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VardimoxConfig.cmake
  ${PROJECT_BINARY_DIR}/VardimoxConfigVersion.cmake DESTINATION ${VARDIMOX_CMAKE_DIR})

# pkg-config, relocatable: the prefix is found from the .pc file's own place.
# The debug configuration installs vardimoxD.pc, naming libVardimoxD.
if(NOT WIN32)
  file(RELATIVE_PATH VARDIMOX_PC_TO_PREFIX "/prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig" "/prefix")
  set(VARDIMOX_PC_LIBRARY $<IF:$<CONFIG:Debug>,VardimoxD,Vardimox>)
  set(pc_name $<IF:$<CONFIG:Debug>,vardimoxD,vardimox>)
  # A static library brings its one dependency, libm, and the define that
  # tells the header no DLL is involved.
  if(VARDIMOX_SHARED)
    set(VARDIMOX_PC_EXTRA_LIBS "")
    set(VARDIMOX_PC_EXTRA_CFLAGS "")
  else()
    set(VARDIMOX_PC_EXTRA_LIBS " -lm")
    set(VARDIMOX_PC_EXTRA_CFLAGS " -DVARDIMOX_STATIC")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vardimox.pc.in
    ${PROJECT_BINARY_DIR}/vardimox.pc.genex @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/${pc_name}.pc
    INPUT ${PROJECT_BINARY_DIR}/vardimox.pc.genex)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/${pc_name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

  # vardimox-batch.pc (vardimox-batchD.pc), which requires vardimox.pc.
  set(VARDIMOX_PC_BATCH_LIBRARY $<IF:$<CONFIG:Debug>,VardimoxBatchD,VardimoxBatch>)
  set(VARDIMOX_PC_BATCH_REQUIRES ${pc_name})
  set(batch_pc_name $<IF:$<CONFIG:Debug>,vardimox-batchD,vardimox-batch>)
  if(VARDIMOX_SHARED)
    set(VARDIMOX_PC_BATCH_EXTRA_CFLAGS "")
  else()
    set(VARDIMOX_PC_BATCH_EXTRA_CFLAGS " -DVARDIMOX_BATCH_STATIC")
  endif()
  configure_file(${PROJECT_SOURCE_DIR}/cmake/vardimox-batch.pc.in
    ${PROJECT_BINARY_DIR}/vardimox-batch.pc.genex @ONLY)
  file(GENERATE OUTPUT ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/${batch_pc_name}.pc
    INPUT ${PROJECT_BINARY_DIR}/vardimox-batch.pc.genex)
  install(FILES ${PROJECT_BINARY_DIR}/pkgconfig/$<CONFIG>/${batch_pc_name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endif()

# Packages of the installed tree: .tar.gz on Linux, .zip for Windows.
set(CPACK_PACKAGE_NAME Vardimox)
set(CPACK_PACKAGE_VENDOR "The Vardimox authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
if(WIN32)
  # One archive per architecture; the package's version file accepts only a
  # consumer of the same pointer size.
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(CPACK_SYSTEM_NAME win64)
  else()
    set(CPACK_SYSTEM_NAME win32)
  endif()
  if(VARDIMOX_WINDOWS_CRT STREQUAL "msvcrt")
    string(APPEND CPACK_SYSTEM_NAME "-msvcrt")
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
# Per configuration at packing time (cpack -C Debug gives the -debug
# package), with every entry dated from SOURCE_DATE_EPOCH or the last commit,
# so that two packings of one build give the same bytes.
set(CPACK_VARDIMOX_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VARDIMOX_DEFAULT_CONFIG "${CMAKE_BUILD_TYPE}")
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/VardimoxPackage.cmake)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/VardimoxPackageTimes.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/VardimoxPackageTimes.cmake)
include(CPack)
