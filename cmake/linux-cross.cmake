# Cross-build for another Linux architecture with Debian's cross compilers
# (g++-TRIPLET). The file for each architecture sets:
#   LINUX_TRIPLET, CMAKE_SYSTEM_PROCESSOR   the toolchain and the processor
#   LINUX_NAME          the name in the release's file names
#   LINUX_DEBIAN_ARCH   Debian's name, for the .deb
#   LINUX_QEMU, LINUX_CPUS   qemu-user's emulator and the CPUs the suite runs
#                       the program on: the oldest its name covers; the
#                       whole suite runs on the first, one session on the rest
# Its programs run here under qemu-user: a dynamic one takes the C library
# from the cross toolchain's root (-L), a static one (RUBRICA_STATIC) needs
# nothing at all.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
list(GET LINUX_CPUS 0 linux_cpu)
if(RUBRICA_STATIC)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LINUX_QEMU} -cpu ${linux_cpu})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LINUX_QEMU} -cpu ${linux_cpu} -L /usr/${LINUX_TRIPLET})
endif()
