# Read by cpack for each package: the debug configuration's package carries
# "-debug" in its name. A single-configuration tree packs its one build type
# when cpack is given no -C.
set(vardimox_config "${CPACK_BUILD_CONFIG}")
if(NOT vardimox_config)
  set(vardimox_config "${CPACK_VARDIMOX_DEFAULT_CONFIG}")
endif()
if(vardimox_config STREQUAL "Debug" AND NOT CPACK_PACKAGE_FILE_NAME MATCHES "-debug$")
  string(APPEND CPACK_PACKAGE_FILE_NAME "-debug")
endif()
