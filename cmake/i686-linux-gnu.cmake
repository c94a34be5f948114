# 32-bit x86 Linux (Debian's i386), with g++-i686-linux-gnu. Run under
# qemu-i386 here: the kernels this is built on may run no 32-bit program.
set(LINUX_TRIPLET i686-linux-gnu)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LINUX_NAME i686)
set(LINUX_DEBIAN_ARCH i386)
set(LINUX_MULTIARCH i386-linux-gnu)
set(LINUX_QEMU qemu-i386)
# The Pentium II without MMX is the Pentium Pro: the first i686, CMOV and
# all that i686 promises, and nothing after it. (qemu 7.2 refuses SSE and,
# on older models, CMOV, but runs MMX instructions whatever the model says;
# the compiler emits them only when asked to, and nothing here asks.)
set(LINUX_CPUS pentium2,-mmx)
# Its programs link Debian 12's own C library for the architecture.
set(LINUX_LIBC_SUITE bookworm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
