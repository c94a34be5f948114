# 32-bit ARM Linux with hardware floating point (Debian's armhf, the 32-bit
# Raspberry Pi OS), with g++-arm-linux-gnueabihf.
set(LINUX_TRIPLET arm-linux-gnueabihf)
set(CMAKE_SYSTEM_PROCESSOR arm)
set(LINUX_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
