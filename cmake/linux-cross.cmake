# Cross-build for another Linux architecture with Debian's cross compilers
# (g++-TRIPLET); LINUX_TRIPLET, CMAKE_SYSTEM_PROCESSOR and LINUX_QEMU are set
# by the file for each architecture. Its programs run here under qemu-user:
# a dynamic one takes the C library from the cross toolchain's root (-L), a
# static one (RUBRICA_STATIC) needs nothing at all.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
if(RUBRICA_STATIC)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LINUX_QEMU})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LINUX_QEMU} -L /usr/${LINUX_TRIPLET})
endif()
