cmake_minimum_required(VERSION 3.25)
# Uses the library as a user who installs it would, run as `cmake -P`:
#   -DMODE=install   cmake --install the build tree into a fresh prefix, then
#                    build and run the consumer project with find_package and
#                    a C program with pkg-config against that prefix;
#   -DMODE=package   cpack the build tree, unpack the .tar.gz, and build the
#                    consumer against the unpacked tree;
#   -DMODE=subdir    build the consumer with the source tree as a subproject;
#   -DMODE=both      build the library's release and debug configurations from
#                    the sources, install both into one prefix, and check that
#                    a Release consumer links libVardimox and a Debug one
#                    libVardimoxD through the one package;
#   -DMODE=zip       cpack the Windows build tree and check the .zip holds the
#                    DLL, its import library, the header and the package files
#                    (the msvcrt variant's under bin/msvcrt and lib/msvcrt).
# -DBUILD_DIR the library's build tree, -DSOURCE_DIR its sources,
# -DCONFIG its build type, -DWORK a scratch folder, -DREADELF for MODE=both,
# -DARCH x86 or x64 and -DCRT ucrt or msvcrt for MODE=zip.

include(${CMAKE_CURRENT_LIST_DIR}/../common.cmake)

function(build_consumer name)
  set(dir ${WORK}/${name})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer/host -B ${dir} -G Ninja
    -DCMAKE_BUILD_TYPE=${CONFIG} ${ARGN})
  run(${CMAKE_COMMAND} --build ${dir})
  run(${CMAKE_CTEST_COMMAND} --test-dir ${dir} --output-on-failure)
  message(STATUS "${name}: consumer built and passed")
endfunction()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

if(MODE STREQUAL "install")
  set(prefix ${WORK}/prefix)
  run(${CMAKE_COMMAND} --install ${BUILD_DIR} --config ${CONFIG} --prefix ${prefix})
  build_consumer(find_package -DVARDIMOX_CONSUME=package -DCMAKE_PREFIX_PATH=${prefix})
  # The imported target names its include directory once.
  file(GLOB targets_file ${prefix}/lib/cmake/Vardimox/VardimoxTargets.cmake)
  file(STRINGS ${targets_file} includes REGEX "INTERFACE_INCLUDE_DIRECTORIES")
  string(REGEX MATCHALL "/include" found "${includes}")
  list(LENGTH found n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "the include directory is listed ${n} times: ${includes}")
  endif()

  # pkg-config, as in the README.
  file(GLOB_RECURSE pcs ${prefix}/*.pc)
  list(GET pcs 0 pc)
  get_filename_component(pcdir ${pc} DIRECTORY)
  get_filename_component(pcname ${pc} NAME_WE)
  set(ENV{PKG_CONFIG_PATH} ${pcdir})
  find_program(PKG_CONFIG pkg-config REQUIRED)
  run(${PKG_CONFIG} --cflags --libs ${pcname})
  string(STRIP "${last_output}" flags)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  # As the README shows it: the run path from pkg-config's libdir, so the
  # program starts without LD_LIBRARY_PATH.
  run(${PKG_CONFIG} --variable=libdir ${pcname})
  string(STRIP "${last_output}" libdir)
  run(cc -std=c11 -Wall -Wextra -Wpedantic -Werror ${SOURCE_DIR}/tests/consumer/host/consumer.c
    ${flags} -Wl,-rpath,${libdir} -o ${WORK}/pkgconfig_consumer)
  run(${WORK}/pkgconfig_consumer)
  message(STATUS "pkg-config consumer built and ran: ${flags}")

  # The installed tools start as they are, without LD_LIBRARY_PATH: the CLI
  # finds the library beside it in the prefix.
  if(EXISTS ${prefix}/bin/vardimox-cli)
    run(${prefix}/bin/vardimox-cli pair 0 0 5 6 0 4)
  endif()
elseif(MODE STREQUAL "package")
  run(${CMAKE_CPACK_COMMAND} -G TGZ --config ${BUILD_DIR}/CPackConfig.cmake -C ${CONFIG} -B ${WORK}/cpack)
  file(GLOB tarballs ${WORK}/cpack/*.tar.gz)
  list(LENGTH tarballs n)
  if(NOT n EQUAL 1)
    message(FATAL_ERROR "expected one .tar.gz, found: ${tarballs}")
  endif()
  file(ARCHIVE_EXTRACT INPUT ${tarballs} DESTINATION ${WORK}/unpacked)
  file(GLOB root ${WORK}/unpacked/*)
  foreach(f IN ITEMS include/Vardimox.h share/doc/Vardimox/LICENSE)
    if(NOT EXISTS ${root}/${f})
      message(FATAL_ERROR "${f} missing from ${tarballs}")
    endif()
  endforeach()
  build_consumer(from_package -DVARDIMOX_CONSUME=package -DCMAKE_PREFIX_PATH=${root})
elseif(MODE STREQUAL "subdir")
  build_consumer(subdir -DVARDIMOX_CONSUME=subdir -DVARDIMOX_SOURCE_DIR=${SOURCE_DIR})
elseif(MODE STREQUAL "both")
  set(prefix ${WORK}/prefix)
  foreach(config IN ITEMS Release Debug)
    run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${WORK}/lib-${config} -G Ninja
      -DCMAKE_BUILD_TYPE=${config} -DVARDIMOX_BUILD_TESTS=OFF -DVARDIMOX_BUILD_EXAMPLES=OFF)
    run(${CMAKE_COMMAND} --build ${WORK}/lib-${config})
    run(${CMAKE_COMMAND} --install ${WORK}/lib-${config} --prefix ${prefix})
  endforeach()
  # The tools in the prefix are the release ones: the debug install added
  # none over them. vardimox-compare is the release build's file as it is;
  # vardimox-cli, whose run path the install rewrites, links the release
  # library.
  file(GLOB_RECURSE built ${WORK}/lib-Release/tools/vardimox-compare)
  file(SHA256 ${prefix}/bin/vardimox-compare installed_sum)
  file(SHA256 ${built} release_sum)
  if(NOT installed_sum STREQUAL release_sum)
    message(FATAL_ERROR "${prefix}/bin/vardimox-compare is not the release build's ${built}")
  endif()
  run(${READELF} --dynamic ${prefix}/bin/vardimox-cli)
  if(NOT last_output MATCHES "\\[libVardimox\\.so\\.1\\]")
    message(FATAL_ERROR "the installed vardimox-cli does not link libVardimox.so.1:\n${last_output}")
  endif()
  message(STATUS "the prefix holds the release tools")
  # Only a Debug consumer gets the debug library; "none" is a consumer
  # configured without a build type.
  set(configs Release Debug RelWithDebInfo MinSizeRel none)
  set(sonames libVardimox.so.1 libVardimoxD.so.1 libVardimox.so.1 libVardimox.so.1
    libVardimox.so.1)
  foreach(config soname IN ZIP_LISTS configs sonames)
    if(config STREQUAL "none")
      set(CONFIG "")
    else()
      set(CONFIG ${config})
    endif()
    build_consumer(consumer-${config} -DVARDIMOX_CONSUME=package -DCMAKE_PREFIX_PATH=${prefix})
    run(${READELF} --dynamic ${WORK}/consumer-${config}/consumer)
    if(NOT last_output MATCHES "\\[${soname}\\]")
      message(FATAL_ERROR "the ${config} consumer does not link ${soname}:\n${last_output}")
    endif()
    message(STATUS "${config} consumer links ${soname}")
  endforeach()
  # Each pkg-config file names its own library.
  foreach(pc IN ITEMS vardimox vardimoxD)
    file(STRINGS ${prefix}/lib/pkgconfig/${pc}.pc name REGEX "^Name:")
    string(REPLACE "vardimox" "Vardimox" expected "Name: ${pc}")
    if(NOT name STREQUAL expected)
      message(FATAL_ERROR "${pc}.pc says '${name}', expected '${expected}'")
    endif()
  endforeach()
elseif(MODE STREQUAL "zip")
  run(${CMAKE_CPACK_COMMAND} -G ZIP --config ${BUILD_DIR}/CPackConfig.cmake -C ${CONFIG} -B ${WORK}/cpack)
  file(GLOB zips ${WORK}/cpack/*.zip)
  file(ARCHIVE_EXTRACT INPUT ${zips} DESTINATION ${WORK}/unpacked)
  file(GLOB root ${WORK}/unpacked/*)
  if(CONFIG STREQUAL "Debug")
    set(name VardimoxD)
    set(extra bin/VardimoxD.pdb)
  else()
    set(name Vardimox)
    set(extra "")
  endif()
  set(bin bin)
  set(lib lib)
  set(find_args -DCMAKE_PREFIX_PATH=${root})
  if(CRT STREQUAL "msvcrt")
    set(bin bin/msvcrt)
    set(lib lib/msvcrt)
    set(find_args -DVardimox_DIR=${root}/lib/msvcrt/cmake/Vardimox)
    if(extra)
      set(extra bin/msvcrt/VardimoxD.pdb)
    endif()
    foreach(f IN ITEMS bin/${name}.dll lib/${name}.lib lib/cmake)
      if(EXISTS ${root}/${f})
        message(FATAL_ERROR "${f} in the msvcrt package ${zips}: it belongs to the default variant")
      endif()
    endforeach()
  endif()
  # The batch library beside it, of the same configuration.
  string(REPLACE "Vardimox" "VardimoxBatch" batch_name "${name}")
  foreach(f IN ITEMS ${bin}/${name}.dll ${lib}/${name}.lib include/Vardimox.h ${extra}
      ${bin}/${batch_name}.dll ${lib}/${batch_name}.lib include/VardimoxBatch.h
      ${lib}/cmake/Vardimox/VardimoxConfig.cmake ${lib}/cmake/Vardimox/VardimoxConfigVersion.cmake)
    if(NOT EXISTS ${root}/${f})
      message(FATAL_ERROR "${f} missing from ${zips}")
    endif()
  endforeach()
  message(STATUS "${zips} holds the DLLs, import libraries and package files")
  # find_package takes the package for a consumer of this architecture and
  # refuses one of the other.
  foreach(arch IN ITEMS x86 x64)
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer/host/find
        -B ${WORK}/find-${arch} -G Ninja
        -DCMAKE_TOOLCHAIN_FILE=${SOURCE_DIR}/cmake/toolchains/windows-${arch}.cmake
        ${find_args}
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
    if(arch STREQUAL ARCH)
      if(NOT rc EQUAL 0 OR NOT out MATCHES "found Vardimox [^\n]*/${bin}/${name}.dll")
        message(FATAL_ERROR
          "a ${arch} consumer does not find the ${ARCH} package's ${bin}/${name}.dll:\n${out}${err}")
      endif()
    elseif(rc EQUAL 0 OR NOT err MATCHES "bit")
      message(FATAL_ERROR "a ${arch} consumer took the ${ARCH} package:\n${out}${err}")
    endif()
    message(STATUS "${arch} consumer of the ${ARCH} package: ${rc}")
  endforeach()
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
