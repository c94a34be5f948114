#!/usr/bin/env bash
# Builds the program (Release) and starts it.
set -euo pipefail
cd "$(dirname "$0")"
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DRUBRICA_TESTS=OFF >/dev/null
cmake --build build/release -j"$(nproc)" --target rubrica >/dev/null
exec build/release/rubrica
