# The Linux library for 64-bit POWER, little-endian (ppc64le), built with clang, run under qemu-ppc64le.
set(VARDIMOX_CROSS_TRIPLE powerpc64le-linux-gnu)
set(VARDIMOX_CROSS_PROCESSOR ppc64le)
set(VARDIMOX_CROSS_QEMU ppc64le)
set(VARDIMOX_CROSS_LINKER lld)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
