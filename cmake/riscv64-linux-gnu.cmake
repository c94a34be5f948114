# 64-bit RISC-V Linux (RV64GC), with g++-riscv64-linux-gnu.
set(LINUX_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(LINUX_NAME riscv64)
set(LINUX_DEBIAN_ARCH riscv64)
set(LINUX_MULTIARCH riscv64-linux-gnu)
set(LINUX_QEMU qemu-riscv64)
# SiFive's U54, a real RV64GC core: qemu's generic rv64 also runs the
# bit-manipulation extensions (Zba, Zbb, Zbc, Zbs), which RV64GC boards lack.
set(LINUX_CPUS sifive-u54)
# Debian 12 has no C library of its own for RISC-V, and Debian no longer
# serves the exact source of the cross toolchain's; Debian 13's libc.a
# cannot be linked by Debian 12's binutils (it holds relocations they do not
# know). So even the program for any RISC-V Linux takes the C library from
# the system it runs on (glibc 2.36 or later: the C++ library of Debian 12's
# GCC asks for that much), and carries GCC's runtimes (libstdc++, libgcc).
# Of the C library it holds the start files and libc_nonshared.a, linked
# from Debian 13's libc6-dev, whose source the release carries; the headers
# stay the toolchain's, so that it asks the system for no newer C library.
set(LINUX_LIBC_SUITE trixie)
set(LINUX_LIBC_AT_RUN_TIME ON)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
