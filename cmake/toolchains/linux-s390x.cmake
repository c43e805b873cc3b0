# The Linux library for 64-bit IBM Z, big-endian (s390x), built with clang, run under qemu-s390x.
set(VARDIMOX_CROSS_TRIPLE s390x-linux-gnu)
set(VARDIMOX_CROSS_PROCESSOR s390x)
set(VARDIMOX_CROSS_QEMU s390x)
# lld 14 cannot link for s390x: GNU ld of binutils-s390x-linux-gnu does.
set(VARDIMOX_CROSS_LINKER bfd)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
