#!/usr/bin/env bash
# Retakes docs/rubrica.png, the real program in a real xterm on a virtual X
# display, photographed with ImageMagick; and docs/rubrica-dark.png, the
# same in an xterm with a dark theme's palette (Catppuccin Mocha, whose own
# blue on its own bright white is 1.1:1) while a surname is typed: the
# program's own colours, and its insertion point in the text's blue. Needs Debian's xvfb, xterm,
# xdotool, imagemagick, x11-utils and fonts-dejavu-core.
# Usage: docs/screenshot.sh [path/to/rubrica]   (default: build/release/rubrica)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/release/rubrica}")
. docs/xterm.sh
open_display

# With no window manager the keyboard goes to the window under the pointer
# (xterm ignores keys sent to it directly).
keys() { xdotool mousemove --window "$window" 100 100 type --delay 100 "$1"; }

# shoot PICTURE KEYS [XTERM OPTIONS]: types KEYS, photographs, then leaves.
shoot() {
  local picture=$1 typed=$2
  shift 2
  open_xterm 13 "$@"
  [ -z "$typed" ] || { keys "$typed"; sleep 1; }
  import -window "$window" "$picture"
  [ -z "$typed" ] || keys $'x\rm\r1\r '
  keys e
  for _ in $(seq 50); do kill -0 "$terminal" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$terminal" 2>/dev/null && echo "the program did not leave on e" >&2
  echo "$picture: $(identify -format '%wx%h' "$picture")"
}

shoot docs/rubrica.png ""
shoot docs/rubrica-dark.png aro -bg '#1e1e2e' -fg '#cdd6f4' -xrm '*color4: #89b4fa' \
  -xrm '*color15: #a6adc8' 
