# 64-bit ARM Linux (Debian's arm64), with g++-aarch64-linux-gnu.
set(LINUX_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LINUX_NAME aarch64)
set(LINUX_DEBIAN_ARCH arm64)
set(LINUX_QEMU qemu-aarch64)
# ARMv8.0, the Raspberry Pi 3's.
set(LINUX_CPUS cortex-a53)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
