# 32-bit ARM Linux with hardware floating point (Debian's armhf): ARMv7 with
# Thumb-2 and VFPv3-D16, as Debian's C library is built, with
# g++-arm-linux-gnueabihf. Its package refuses an older CPU (the Raspberry Pi
# Zero and Pi 1, whose Raspberry Pi OS is armhf for ARMv6); the static arm
# program serves those.
set(LINUX_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(LINUX_NAME armhf)
set(LINUX_DEBIAN_ARCH armhf)
set(LINUX_MULTIARCH arm-linux-gnueabihf)
set(LINUX_QEMU qemu-arm)
# The first ARMv7-A core, without NEON, which Debian's armhf does not ask for.
set(LINUX_CPUS cortex-a8,neon=off)
# Its programs link Debian 12's own C library for the architecture.
set(LINUX_LIBC_SUITE bookworm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
