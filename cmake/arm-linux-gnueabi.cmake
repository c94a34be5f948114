# 32-bit ARM Linux for every ARM processor since ARMv5TE (Debian's armel):
# the Raspberry Pi Zero and Pi 1 (ARMv6), older boards, and every later one
# running a 32-bit system. With g++-arm-linux-gnueabi; meant for the static
# program, which carries its C library, so the float ABI of the system it
# runs on does not matter.
set(LINUX_TRIPLET arm-linux-gnueabi)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(LINUX_NAME arm)
set(LINUX_DEBIAN_ARCH armel)
set(LINUX_MULTIARCH arm-linux-gnueabi)
set(LINUX_QEMU qemu-arm)
# The Pi Zero's CPU first, then the oldest it names.
set(LINUX_CPUS arm1176 arm926)
# Its programs link Debian 12's own C library for the architecture.
set(LINUX_LIBC_SUITE bookworm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
