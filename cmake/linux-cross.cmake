# Cross-build for another Linux architecture with Debian's cross compilers
# (g++-TRIPLET). The file for each architecture sets:
#   LINUX_TRIPLET, CMAKE_SYSTEM_PROCESSOR   the toolchain and the processor
#   LINUX_NAME          the name in the release's file names
#   LINUX_DEBIAN_ARCH   Debian's name, for the .deb
#   LINUX_MULTIARCH     where Debian's own packages keep its libraries
#   LINUX_QEMU, LINUX_CPUS   qemu-user's emulator and the CPUs the suite runs
#                       the program on: the oldest its name covers; the
#                       whole suite runs on the first, one session on the rest
#   LINUX_LIBC_SUITE    the Debian release whose own C library for the
#                       architecture the program is linked with
#   LINUX_LIBC_AT_RUN_TIME   set for an architecture whose static program too
#                       takes the C library from the system it runs on, and
#                       carries only GCC's runtimes (libstdc++, libgcc)
# Whatever of the C library a program holds (all of it in a static program;
# the start files and libc_nonshared.a in any other) the release must carry
# the exact source of. So the program is linked with Debian's own libc6-dev
# for the architecture, at the version of glibc-source here, which
# tools/sysroot.sh downloads with that source into a root of the build's own
# (in RUBRICA_SYSROOTS, if the environment names a folder for them). Nothing
# is installed. Its programs run here under qemu-user: a dynamic one takes
# the C library from the cross toolchain's root (-L), a static one needs
# nothing at all.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LINUX_TRIPLET}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
list(GET LINUX_CPUS 0 linux_cpu)
if(RUBRICA_STATIC AND NOT LINUX_LIBC_AT_RUN_TIME)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LINUX_QEMU} -cpu ${linux_cpu})
else()
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LINUX_QEMU} -cpu ${linux_cpu} -L /usr/${LINUX_TRIPLET})
endif()

if(LINUX_LIBC_SUITE)
  # Made by the build itself, not by the checks it compiles, which are given
  # the root it made.
  if(NOT PROJECT_NAME STREQUAL "CMAKE_TRY_COMPILE")
    if(DEFINED ENV{RUBRICA_SYSROOTS})
      set(RUBRICA_SYSROOT $ENV{RUBRICA_SYSROOTS}/${LINUX_DEBIAN_ARCH}-${LINUX_LIBC_SUITE})
    else()
      set(RUBRICA_SYSROOT ${CMAKE_BINARY_DIR}/sysroots/${LINUX_DEBIAN_ARCH}-${LINUX_LIBC_SUITE})
    endif()
    # From this machine's own Debian release, the version whose source the
    # release ships: glibc-source's, or else that of the C library this
    # machine's own programs link. From another, the newest.
    set(linux_libc_version "")
    file(STRINGS /etc/os-release linux_here REGEX "^VERSION_CODENAME=")
    if(linux_here STREQUAL "VERSION_CODENAME=${LINUX_LIBC_SUITE}")
      execute_process(COMMAND dpkg-query -W -f "\${Version}" glibc-source
                      OUTPUT_VARIABLE linux_libc_version ERROR_QUIET)
      if(NOT linux_libc_version)
        execute_process(COMMAND dpkg-query -W -f "\${source:Version}" libc6-dev
                        OUTPUT_VARIABLE linux_libc_version ERROR_QUIET)
      endif()
    endif()
    execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/sysroot.sh ${LINUX_DEBIAN_ARCH}
                            ${LINUX_LIBC_SUITE} ${RUBRICA_SYSROOT} ${linux_libc_version}
                    RESULT_VARIABLE made)
    if(NOT made EQUAL 0)
      message(FATAL_ERROR "The C library for ${LINUX_DEBIAN_ARCH} could not be made ready (see above)")
    endif()
  endif()
  list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES RUBRICA_SYSROOT)
  set(CMAKE_SYSROOT ${RUBRICA_SYSROOT})
  # The headers in the compiler's own order, but the cross toolchain's C
  # library headers (/usr/TRIPLET/include) left out: the root's come in their
  # place, after GCC's, so that libstdc++'s #include_next finds them. Where
  # the C library is the system's, another release's headers would ask it
  # for a newer one: the toolchain's stay first.
  if(NOT LINUX_LIBC_AT_RUN_TIME)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} --sysroot=${RUBRICA_SYSROOT} -xc++ -E -v /dev/null
                    OUTPUT_QUIET ERROR_VARIABLE linux_search)
    string(REGEX REPLACE ".*#include <...> search starts here:\n(.*)\nEnd of search list.*" "\\1"
           linux_search "${linux_search}")
    string(REPLACE "\n" ";" linux_search "${linux_search}")
    set(LINUX_LIBC_COMPILE_OPTIONS -nostdinc)
    foreach(dir IN LISTS linux_search)
      string(STRIP "${dir}" dir)
      get_filename_component(real "${dir}" REALPATH)
      if(NOT real STREQUAL "/usr/${LINUX_TRIPLET}/include")
        list(APPEND LINUX_LIBC_COMPILE_OPTIONS "SHELL:-isystem ${dir}")
      endif()
    endforeach()
  endif()
  # Start files and libraries from the root before the cross toolchain's.
  set(LINUX_LIBC_LINK_OPTIONS -B${RUBRICA_SYSROOT}/usr/lib/${LINUX_MULTIARCH}/)
  # Both are given to the build's targets (CMakeLists.txt), not kept in the
  # cache: the root's place may change from one configuring to the next, and
  # flags given on the command line add to them.
endif()
