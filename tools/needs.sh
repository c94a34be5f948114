# What building and testing rubrica need, and installing what is missing.
# Sourced by run.sh (what building needs) and test.sh (everything the suite
# uses); the one list of the project's tools. Every message goes to standard
# error: run.sh's standard output carries the program alone.
#
#   needs_setup build   cmake 3.19 or later, a C++17 compiler, make
#   needs_setup quick   the above, and what the native program's tests use
#   needs_setup test    the above, and every tool of the suite
#
# What could not be installed is left in needs_not_installed.
#
# On a Debian-family system (apt-get) what is missing is installed: directly
# as root, else through sudo after saying so. Elsewhere the tools that must be
# there are named with the install command of the common package managers,
# and the set-up fails; tools the suite can do without are only named, and
# test.sh skips the parts that need them.

say() { printf '%s\n' "$*" >&2; }
have() { command -v "$1" >/dev/null 2>&1; }

# cmake, if at hand, is 3.19 or later.
cmake_recent() {
  local version major minor
  version=$(cmake --version 2>/dev/null | sed -n '1s/^cmake version \([0-9]*\)\.\([0-9]*\).*/\1 \2/p')
  [ -n "$version" ] || return 1
  read -r major minor <<<"$version"
  ((major > 3 || (major == 3 && minor >= 19)))
}

# Whether this machine runs 32-bit x86 programs: an x86-64 kernel may be
# built without IA-32 emulation, and then Wine's 32-bit loader fails with
# "Exec format error". A 32-bit program of 93 bytes that only exits is run to
# tell. RUBRICA_X86_32 (yes or no), when set, answers instead: the suite
# tries what set-up and the tests do with each answer.
x86_32_runs() {
  case ${RUBRICA_X86_32:-} in
    yes) return 0 ;;
    no) return 1 ;;
  esac
  [ "$(uname -m)" = x86_64 ] || return 1
  local probe status=0
  probe=$(mktemp "${TMPDIR:-/tmp}/rubrica-x86-32.XXXXXX") || return 1
  # An ELF header (32-bit, little-endian, i386, entry 0x8048054), one
  # loadable segment of the whole file, then: xor ebx,ebx; mov eax,1; int 0x80.
  printf '\177ELF\1\1\1\0\0\0\0\0\0\0\0\0\2\0\3\0\1\0\0\0\124\200\4\010\064\0\0\0\0\0\0\0\0\0\0\0\064\0\040\0\1\0\0\0\0\0\0\0''\1\0\0\0\0\0\0\0\0\200\4\010\0\200\4\010\135\0\0\0\135\0\0\0\5\0\0\0\0\020\0\0''\061\333\270\1\0\0\0\315\200' >"$probe"
  chmod +x "$probe"
  "$probe" 2>/dev/null || status=$?
  rm -f "$probe"
  return "$status"
}

# Whether a 32-bit Wine is installed: Debian's wine32, beside wine64.
wine32_here() { [ -x /usr/lib/wine/wine ]; }

# Each line of the lists below: the Debian package, then a test that is true
# when what it brings is here. A line is added only if its test fails.
needs_build_list() {
  cmake_recent || echo cmake
  have g++ || have clang++ || have c++ || echo g++
  have make || echo make
}

# The unit, end-to-end and terminal tests of the native program.
needs_quick_list() {
  needs_build_list
  [ -f /usr/include/gtest/gtest.h ] || [ -f /usr/local/include/gtest/gtest.h ] || echo libgtest-dev
  have strace || echo strace
  # A model of a terminal, to see what the program's screens leave on one.
  /usr/bin/python3 -c 'import pyte' 2>/dev/null || echo python3-pyte
  # ncurses' own answer, against which the terminfo reader is held, and the
  # compiled entries it ships beyond the few a minimal system has.
  have tput || echo ncurses-bin
  [ -d /usr/share/terminfo/x ] || echo ncurses-term
}

# The quick groups, built with coverage and reported per file (tools/coverage.sh).
needs_coverage_list() {
  needs_quick_list
  have gcovr || echo gcovr
}

needs_test_list() {
  needs_quick_list
  have git || echo git
  have clang++ || echo clang
  ls /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a >/dev/null 2>&1 || echo libclang-rt-dev
  have x86_64-w64-mingw32-g++ || echo g++-mingw-w64-x86-64
  have i686-w64-mingw32-g++ || echo g++-mingw-w64-i686
  # wine64 runs the Windows programs; the wine package gives the wine and
  # wineconsole commands a developer types. Neither with its recommends:
  # wine64's "wine32" would be met by another architecture's loader (armhf,
  # known to dpkg for the libraries below), which then breaks the wine command.
  have wine64 || [ -x /usr/lib/wine/wine64 ] || echo wine64
  have wine || echo wine
  # The 32-bit Windows program runs in a 32-bit Wine, of the i386
  # architecture (nothing else of it comes in but what wine32 needs), where
  # this machine runs 32-bit x86 code at all.
  if x86_32_runs; then
    wine32_here || echo wine32:i386
  fi
  have tmux || echo tmux
  [ -x /usr/bin/time ] || echo time
  # Installing and packaging: the .deb and its judge, the manual pages, the zips.
  have dpkg-shlibdeps || echo dpkg-dev
  have lintian || echo lintian
  have groff || echo groff
  have file || echo file
  have unzip || echo unzip
  # The Windows installers: wixl builds them, msitools reads and stamps
  # them, faketime gives wixl the source's time.
  have wixl || echo wixl
  have msibuild || echo msitools
  have faketime || echo faketime
  # What ships can be trusted: the analysers, the hardening check.
  have clang-tidy || echo clang-tidy
  have cppcheck || echo cppcheck
  have hardening-check || echo devscripts
  # Other Linux architectures: the cross compilers, qemu-user to run their
  # programs (its static build runs them in a root that holds nothing else),
  # and the arm64 and armhf C and C++ libraries, through which dpkg-shlibdeps
  # works out their packages' dependencies (Debian's multiarch).
  have aarch64-linux-gnu-g++ || echo g++-aarch64-linux-gnu
  have arm-linux-gnueabihf-g++ || echo g++-arm-linux-gnueabihf
  have arm-linux-gnueabi-g++ || echo g++-arm-linux-gnueabi
  have i686-linux-gnu-g++ || echo g++-i686-linux-gnu
  have riscv64-linux-gnu-g++ || echo g++-riscv64-linux-gnu
  have qemu-aarch64 || echo qemu-user
  have qemu-arm-static || echo qemu-user-static
  local arch package
  if have dpkg-query; then
    for arch in arm64 armhf; do
      for package in libc6 libstdc++6; do
        dpkg-query -W "$package:$arch" >/dev/null 2>&1 || echo "$package:$arch"
      done
    done
  fi
  # What ships says what is in it: release.sh packs the C library's source
  # from glibc-source; the bill of materials is checked with Debian's own
  # Python and its jsonschema.
  [ -d /usr/src/glibc/debian ] || echo glibc-source
  have reuse || echo reuse
  /usr/bin/python3 -c 'import jsonschema' 2>/dev/null || echo python3-jsonschema
  # What a person sees: real terminals on a virtual X display, keys typed
  # into them and pictures taken of them, read with Pillow; the Linux
  # console under qemu-system-x86_64 (its kernel and busybox are taken from
  # Debian's packages into the build folder, not installed). Kitty and
  # alacritty draw with OpenGL: Mesa's software renderer serves them.
  have Xvfb || echo xvfb
  have xdotool || echo xdotool
  have import || echo imagemagick
  have xdpyinfo || echo x11-utils
  /usr/bin/python3 -c 'import PIL' 2>/dev/null || echo python3-pil
  [ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf ] || echo fonts-dejavu-core
  ls /usr/lib/*/dri/swrast_dri.so >/dev/null 2>&1 || echo libgl1-mesa-dri
  have xterm || echo xterm
  have urxvt || echo rxvt-unicode
  have st || echo stterm
  have mlterm || echo mlterm
  have xfce4-terminal || echo xfce4-terminal
  have alacritty || echo alacritty
  have kitty || echo kitty
  have screen || echo screen
  have qemu-system-x86_64 || echo qemu-system-x86
  # The RPMs: rpmbuild, its judge, and what unpacks them.
  have rpmbuild || echo rpm
  have rpmlint || echo rpmlint
  have cpio || echo cpio
}

# How to install the build's tools elsewhere, for the message that names them.
needs_elsewhere() {
  local gtest=$1
  say "  Debian, Ubuntu:     sudo apt-get install cmake g++ make${gtest:+ libgtest-dev}"
  say "  Fedora:             sudo dnf install cmake gcc-c++ make${gtest:+ gtest-devel}"
  say "  Arch:               sudo pacman -S cmake gcc make${gtest:+ gtest}"
  say "  openSUSE:           sudo zypper install cmake gcc-c++ make${gtest:+ gtest}"
  say "  macOS (Homebrew):   xcode-select --install; brew install cmake${gtest:+ googletest}"
}

# Runs a command as root: directly when we are, else through sudo; says which
# first. False when neither can be done.
as_root() {
  if [ "$(id -u)" = 0 ]; then
    say "rubrica: running: $*"
    "$@"
  elif have sudo; then
    say "rubrica: running: sudo $*"
    sudo "$@"
  else
    return 1
  fi
}

# apt-get as root, without questions, its output on standard error.
apt_get() { as_root env DEBIAN_FRONTEND=noninteractive apt-get -y -qq "$@" >&2; }

needs_apt_install() {
  local packages=("$@") package arch
  # Another architecture's libraries need the architecture known to dpkg first.
  for package in "${packages[@]}"; do
    [[ $package == *:* ]] || continue
    arch=${package#*:}
    dpkg --print-foreign-architectures | grep -qx "$arch" || as_root dpkg --add-architecture "$arch" || return 1
  done
  # Each package without what Debian merely recommends: the suite uses none
  # of it, and with arm64 and armhf known to dpkg apt would meet some of it
  # with another architecture's packages (wine64's wine32 with wine32:armhf,
  # some 230 packages whose loader then breaks the wine command).
  apt_get update || return 1
  apt_get install --no-install-recommends "${packages[@]}"
}

needs_not_installed=
needs_setup() {
  local what=$1 missing=() essential=() package
  if [ "$what" = test ] && ! x86_32_runs; then
    say "rubrica: this machine runs no 32-bit x86 code: no 32-bit Wine is installed," \
      "and the 32-bit Windows program's tests are skipped"
  fi
  mapfile -t missing < <("needs_${what}_list")
  [ ${#missing[@]} -gt 0 ] || return 0
  if have apt-get && needs_apt_install "${missing[@]}"; then
    mapfile -t missing < <("needs_${what}_list")
    [ ${#missing[@]} -gt 0 ] || return 0
  fi
  # What could not be installed: the build's tools are a must, the rest of the
  # suite's are skipped by test.sh.
  for package in "${missing[@]}"; do
    case $package in
      cmake | g++ | make | libgtest-dev) essential+=("$package") ;;
    esac
  done
  if [ ${#essential[@]} -gt 0 ]; then
    say "rubrica: missing: ${essential[*]}; building needs cmake 3.19 or later, a C++17 compiler" \
      "and make$([ "$what" != build ] && echo ', the tests GoogleTest')"
    if have apt-get; then
      say "  install them as root: apt-get install ${essential[*]}"
    else
      say "  install them with your system's package manager, for example:"
      needs_elsewhere "$([ "$what" != build ] && echo yes)"
    fi
    return 1
  fi
  needs_not_installed="${missing[*]}"
  say "rubrica: not installed, the parts of the suite that need them are skipped: ${missing[*]}"
}
