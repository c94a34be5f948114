# The hardening a distribution gives its own binaries: position-independent
# code, a stack protector, fortified C library calls, stack clash protection,
# control-flow protection, format checks, read-only relocations bound at start.
# Each option is asked for only where this compiler and linker take it, so one
# list serves GCC, Clang, mingw-w64, Apple's linker and MSVC. The sanitizer
# and fuzzer builds keep their own flags.
include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)
include(CheckPIESupported)

if(RUBRICA_SANITIZE OR RUBRICA_FUZZ)
  return()
endif()

# The probes below run quietly: a newcomer reads "Performing Test ... -
# Failed" as an error, when it only means that this toolchain goes without
# that option. One line at the end says what was taken.
set(CMAKE_REQUIRED_QUIET ON)
set_property(GLOBAL PROPERTY rubrica_prese "")

check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

# Says in one line which hardening options this toolchain took.
function(rubrica_di_le_prese)
  get_property(prese GLOBAL PROPERTY rubrica_prese)
  if(CMAKE_CXX_LINK_PIE_SUPPORTED)
    list(PREPEND prese PIE)
  endif()
  list(JOIN prese " " prese)
  string(REPLACE "LINKER:" "-Wl," prese "${prese}")
  message(STATUS "Hardening: ${prese}")
endfunction()

# Adds each compiler option that the compiler takes, each tried beside those
# taken before it (-Werror=format-security means nothing without -Wformat).
function(rubrica_opzioni_compilatore)
  foreach(opzione IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "RUBRICA_CC${opzione}" esito)
    check_cxx_compiler_flag(${opzione} ${esito})
    if(${esito})
      add_compile_options(${opzione})
      string(APPEND CMAKE_REQUIRED_FLAGS " ${opzione}")
      set_property(GLOBAL APPEND PROPERTY rubrica_prese ${opzione})
    endif()
  endforeach()
endfunction()

# Adds each linker option (LINKER:... form) that the linker takes.
function(rubrica_opzioni_linker)
  foreach(opzione IN LISTS ARGN)
    string(MAKE_C_IDENTIFIER "RUBRICA_LD${opzione}" esito)
    check_linker_flag(CXX "${opzione}" ${esito})
    if(${esito})
      add_link_options("${opzione}")
      set_property(GLOBAL APPEND PROPERTY rubrica_prese "${opzione}")
    endif()
  endforeach()
endfunction()

if(MSVC)
  # /GS (the stack protector), ASLR and DEP are MSVC's defaults; control flow
  # guard is not.
  rubrica_opzioni_compilatore(/GS /guard:cf)
  rubrica_opzioni_linker(/guard:cf /DYNAMICBASE /NXCOMPAT /HIGHENTROPYVA)
  rubrica_di_le_prese()
  return()
endif()

# x86 has control-flow protection (CET), ARM its branch protection (PAC and
# BTI); each compiler refuses the other's. Clang only warns of an option it
# does not use, so the checks treat warnings as errors.
set(CMAKE_REQUIRED_FLAGS -Werror)
rubrica_opzioni_compilatore(-fstack-protector-strong -fstack-clash-protection
                            -fcf-protection -mbranch-protection=standard
                            -Wformat -Werror=format-security)

unset(CMAKE_REQUIRED_FLAGS)

# The driver links the protector's runtime only when told at link time as
# well: on mingw-w64 that is libssp, linked statically like the rest.
if(RUBRICA_CC_fstack_protector_strong)
  add_link_options(-fstack-protector-strong)
endif()

# Fortified calls need optimisation (so not in Debug) and the C library's
# checking versions: level 3 where the compiler can size objects at run time,
# else 2. Windows builds go without: msvcrt has no checking versions, and
# mingw-w64 would supply its own through libssp, which they link only for the
# stack protector.
if(NOT WIN32)
  set(CMAKE_REQUIRED_FLAGS "-O2 -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=3")
  check_cxx_source_compiles("
    #include <cstring>
    #if !defined(__has_builtin) || !__has_builtin(__builtin_dynamic_object_size)
    #error no run-time object sizes
    #endif
    int main(int argc, char**) { char b[8]; std::memset(b, 0, static_cast<unsigned>(argc)); return b[0]; }"
    RUBRICA_FORTIFY_3)
  unset(CMAKE_REQUIRED_FLAGS)
  if(RUBRICA_FORTIFY_3)
    set(rubrica_fortify 3)
  else()
    set(rubrica_fortify 2)
  endif()
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE>"
                      "$<$<NOT:$<CONFIG:Debug>>:-D_FORTIFY_SOURCE=${rubrica_fortify}>")
  set_property(GLOBAL APPEND PROPERTY rubrica_prese -D_FORTIFY_SOURCE=${rubrica_fortify})
endif()

# ELF: relocations read-only, and every symbol bound at start so they stay so.
# PE: ASLR (high-entropy on 64 bit) and DEP, which mingw-w64's linker gives by
# default but says here.
rubrica_opzioni_linker(LINKER:-z,relro LINKER:-z,now
                       LINKER:--dynamicbase LINKER:--nxcompat LINKER:--high-entropy-va)
rubrica_di_le_prese()

# No link time in a PE header, so builds repeat.
rubrica_opzioni_linker(LINKER:--no-insert-timestamp)

# The build's own paths stay out of whatever the compiler records (debug
# information, file names), so two checkouts build the same bytes.
rubrica_opzioni_compilatore(-ffile-prefix-map=${PROJECT_SOURCE_DIR}/=
                            -ffile-prefix-map=${PROJECT_BINARY_DIR}/=)
