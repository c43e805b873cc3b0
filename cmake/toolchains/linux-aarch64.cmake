# The Linux library for 64-bit ARM (aarch64), built with clang, run under qemu-aarch64.
set(VARDIMOX_CROSS_TRIPLE aarch64-linux-gnu)
set(VARDIMOX_CROSS_PROCESSOR aarch64)
set(VARDIMOX_CROSS_QEMU aarch64)
set(VARDIMOX_CROSS_LINKER lld)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
