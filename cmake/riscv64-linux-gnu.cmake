# 64-bit RISC-V Linux, cross-built with Debian's g++-riscv64-linux-gnu:
#   cmake -S . -B build-riscv64 --toolchain cmake/riscv64-linux-gnu.cmake
# The tests are built when qemu-riscv64 (Debian's qemu-user) is installed, and
# run under it by ctest; without it, or with -DLATLADDER_QEMU=OFF, the
# programs are built and the tests skipped. With -DLATLADDER_STATIC=ON the
# programs need nothing from the board but its kernel, and cpack -G DEB makes
# a riscv64 package of them.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR riscv64)

set(CMAKE_C_COMPILER riscv64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER riscv64-linux-gnu-g++)

set(LATLADDER_SYSROOT /usr/riscv64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH ${LATLADDER_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(LATLADDER_QEMU NAMES qemu-riscv64 qemu-riscv64-static NO_CMAKE_FIND_ROOT_PATH)
if(LATLADDER_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LATLADDER_QEMU} -L ${LATLADDER_SYSROOT})
endif()
