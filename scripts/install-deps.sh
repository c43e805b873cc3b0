#!/usr/bin/env bash
# Installs the Debian 12 packages the whole test suite needs, the ones that
# are missing only. As root it installs them; otherwise through sudo when
# sudo works without a password prompt in a script; otherwise it stops at
# once and names the packages to install.
set -euo pipefail

packages=(cmake ninja-build g++ libgtest-dev pkg-config clang-format
  # benchmarks, and the libFuzzer runtime for the fuzz target
  libbenchmark-dev libclang-rt-14-dev
  # the 32-bit Windows DLL: clang (and clang-cl, in clang-tools), lld-link and
  # llvm-readobj build and check it, the MinGW-w64 import libraries link it,
  # Wine runs its test hosts
  clang clang-tools lld llvm mingw-w64-i686-dev wine wine32:i386
  # the 64-bit DLL: the import libraries and 64-bit Wine
  mingw-w64-x86-64-dev wine64
  # MinGW-w64 C hosts of the DLLs, and vardimox-compare for Windows
  g++-mingw-w64-i686 g++-mingw-w64-x86-64
  # the 32-bit Linux builds of the matrix, and the binary-interface check
  g++-multilib abigail-tools
  # the accuracy check against exact arithmetic, and the accuracy report's
  # figures
  python3-mpmath python3-matplotlib
  # the picture tests: rendering the SVG, and reading the PNG's pixels
  librsvg2-bin python3-pil
  # Linux on aarch64, ppc64le and s390x: clang builds for them (Debian's GCC
  # cross compilers cannot be installed beside g++-multilib) against these C
  # and C++ libraries, lld links aarch64 and ppc64le, GNU ld s390x; GoogleTest
  # is built for each from its sources; qemu-user runs the tests
  qemu-user googletest binutils-s390x-linux-gnu
  libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross libgcc-12-dev-arm64-cross
  libc6-dev-ppc64el-cross libstdc++-12-dev-ppc64el-cross libgcc-12-dev-ppc64el-cross
  libc6-dev-s390x-cross libstdc++-12-dev-s390x-cross libgcc-12-dev-s390x-cross)

if ! command -v dpkg-query >/dev/null; then
  echo "install-deps: not a Debian system; install the equivalents of: ${packages[*]}" >&2
  exit 1
fi

need_i386=0
dpkg --print-foreign-architectures | grep -qx i386 || need_i386=1
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]} == 0 && need_i386 == 0)); then
  exit 0
fi

if ((EUID == 0)); then
  as_root=()
elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then
  as_root=(sudo)
else
  echo "install-deps: these packages are missing: ${missing[*]}" >&2
  echo "install them as root, then run this again:" >&2
  if ((need_i386)); then
    echo "  dpkg --add-architecture i386" >&2
  fi
  echo "  apt-get update && apt-get install -y ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
if ((need_i386)); then
  "${as_root[@]}" dpkg --add-architecture i386
fi
echo "install-deps: installing ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" apt-get install -y "${missing[@]}"
