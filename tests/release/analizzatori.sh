#!/usr/bin/env bash
# The static analysers over the program's sources: clang-tidy with the checks
# that .clang-tidy names, and cppcheck. Any finding fails.
# Usage: analizzatori.sh SOURCE_DIR BUILD_DIR [MINGW_BUILD_DIR]
# Each build directory holds the compile_commands.json of its build; the
# mingw-w64 one lets clang-tidy read the Windows console layer too, with
# mingw-w64's own headers.
set -euo pipefail
source_dir=$1
build=$2
windows_build=${3:-}
cd "$source_dir"
found=0

# clang-tidy writes "N warnings generated" for the headers it skipped; only
# what it says about our own code is worth showing.
tidy() {
  local output status=0
  output=$(clang-tidy --quiet "$@" 2>&1) || status=$?
  grep -vE '^[0-9]+ warnings( and [0-9]+ errors?)? generated\.$|^Suppressed [0-9]+ warnings' <<<"$output" || true
  return "$status"
}

mapfile -t posix < <(find src -name '*.cpp' ! -name '*_windows.cpp' | sort)
if tidy -p "$build" "${posix[@]}"; then
  echo "ok - clang-tidy: nothing to say on ${#posix[@]} POSIX sources"
else
  found=1
fi

if [ -n "$windows_build" ]; then
  # The mingw-w64 compiler's own C++ and Windows headers, which clang cannot find alone.
  compiler=$(sed -n 's/.*"command": "\([^ ]*g++\) .*/\1/p' "$windows_build/compile_commands.json" | head -1)
  headers=()
  while read -r dir; do
    headers+=("--extra-arg=-isystem$dir")
  done < <("$compiler" -E -x c++ - -v </dev/null 2>&1 |
    sed -n '/search starts here:/,/End of search/p' | grep -E '^ .*(c\+\+|mingw32/include)' | sed 's/^ //')
  # Options that the Windows target of clang does not use (stack clash
  # protection) are no finding.
  mapfile -t windows < <(find src -name '*_windows.cpp' | sort)
  if tidy -p "$windows_build" "${headers[@]}" --extra-arg=-Wno-unused-command-line-argument "${windows[@]}"; then
    echo "ok - clang-tidy: nothing to say on ${#windows[@]} Windows source"
  else
    found=1
  fi
fi

if cppcheck --enable=warning,style,performance,portability --inline-suppr --error-exitcode=1 \
  --std=c++17 --quiet -I src src; then
  echo "ok - cppcheck: nothing to say on src/"
else
  found=1
fi
# Data flows one way: the store knows nothing of the console or the commands,
# and the console layer nothing of the commands; only the entry point,
# src/main.cpp, sees both. The terminal machinery (src/console/terminale/)
# is seen by nothing of the phone book: it stands behind console.h.
layering=$(grep -nE '#include "[^"]*(console|commands)/' src/store/* || true)
layering+=$(grep -rnE '#include "[^"]*commands/' src/console/ || true)
layering+=$(grep -nE '#include "[^"]*terminale/' src/*.cpp src/commands/* src/console/*.* || true)
if [ -z "$layering" ]; then
  echo "ok - layers: the store and the console layer include no command, the phone book no terminal machinery"
else
  printf 'not ok - an include against the flow of data:\n%s\n' "$layering"
  found=1
fi
exit "$found"
