# 64-bit RISC-V Linux (RV64GC), with g++-riscv64-linux-gnu.
set(LINUX_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(LINUX_NAME riscv64)
set(LINUX_DEBIAN_ARCH riscv64)
set(LINUX_QEMU qemu-riscv64)
# SiFive's U54, a real RV64GC core: qemu's generic rv64 also runs the
# bit-manipulation extensions (Zba, Zbb, Zbc, Zbs), which RV64GC boards lack.
set(LINUX_CPUS sifive-u54)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
