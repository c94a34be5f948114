# 64-bit ARM Linux (Debian's arm64), with g++-aarch64-linux-gnu.
set(LINUX_TRIPLET aarch64-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LINUX_NAME aarch64)
set(LINUX_DEBIAN_ARCH arm64)
set(LINUX_MULTIARCH aarch64-linux-gnu)
set(LINUX_QEMU qemu-aarch64)
# ARMv8.0, the Raspberry Pi 3's.
# The Raspberry Pi 3's core, ARMv8.0-A. qemu's model also has the optional
# cryptography instructions, which the Pi 3 lacks and qemu 7.2 cannot switch
# off; GCC emits them only when asked to (+crypto), and nothing here asks.
set(LINUX_CPUS cortex-a53)
# Its programs link Debian 12's own C library for the architecture.
set(LINUX_LIBC_SUITE bookworm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
