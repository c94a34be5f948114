# 64-bit RISC-V Linux (RV64GC), with g++-riscv64-linux-gnu.
set(LINUX_TRIPLET riscv64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(LINUX_NAME riscv64)
set(LINUX_DEBIAN_ARCH riscv64)
set(LINUX_QEMU qemu-riscv64)
set(LINUX_CPUS rv64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
