# Settings for the 32-bit Windows build (cmake/toolchains/windows-x86.cmake).

# The platform module links every program against kernel32, user32 and the
# rest by name; none of them exists here, and the library needs none.
set(CMAKE_C_STANDARD_LIBRARIES "")
set(CMAKE_CXX_STANDARD_LIBRARIES "")

# The DLL and the programs that load it share one folder, where the loader
# finds the DLL.
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)

set(VARDIMOX_UCRTBASE ${VARDIMOX_WINDOWS_LIBDIR}/libucrtbase.a)
set(VARDIMOX_KERNEL32 ${VARDIMOX_WINDOWS_LIBDIR}/libkernel32.a)
foreach(lib IN ITEMS VARDIMOX_UCRTBASE VARDIMOX_KERNEL32)
  if(NOT EXISTS ${${lib}})
    message(FATAL_ERROR "${${lib}} not found (Debian package mingw-w64-i686-dev)")
  endif()
endforeach()

# What every Windows target needs: no C runtime headers or start-up code, and
# no stack probes (their helper lives in the static C runtime).
function(vardimox_windows_freestanding target)
  target_compile_definitions(${target} PRIVATE VARDIMOX_FREESTANDING_CRT)
  # atan and cos stay calls to the declared imports: as builtins (with
  # -fno-math-errno) they would become calls to plain _atan and _cos, which the
  # import library does not define.
  target_compile_options(${target} PRIVATE -fno-exceptions -fno-rtti -mno-stack-arg-probe
    -fno-builtin-atan -fno-builtin-cos)
  target_link_options(${target} PRIVATE -fuse-ld=lld -nostdlib
    # The MinGW import libraries carry no SEH tables; objects also ask for
    # msvcrt.lib by a directive, which does not exist here.
    LINKER:/safeseh:no LINKER:/nodefaultlib)
endfunction()

# The DLL: its entry routine is DllMain, its only imports the math functions
# of ucrtbase.dll. The debug build gets a PDB.
function(vardimox_windows_dll target)
  vardimox_windows_freestanding(${target})
  target_link_options(${target} PRIVATE LINKER:/entry:DllMain@12
    $<$<CONFIG:Debug>:LINKER:/debug>
    $<$<CONFIG:Debug>:LINKER:/pdb:$<TARGET_FILE_DIR:${target}>/$<TARGET_FILE_BASE_NAME:${target}>.pdb>)
  target_link_libraries(${target} PRIVATE ${VARDIMOX_UCRTBASE})
endfunction()

# A console program without the C runtime's start-up: its entry is
# mainCRTStartup, it talks to the console through kernel32.
function(vardimox_windows_console target)
  vardimox_windows_freestanding(${target})
  target_link_options(${target} PRIVATE LINKER:/entry:mainCRTStartup LINKER:/subsystem:console)
  target_link_libraries(${target} PRIVATE ${VARDIMOX_KERNEL32} ${VARDIMOX_UCRTBASE})
endfunction()
