#!/usr/bin/env bash
# Makes docs/sessione.gif, the session README shows moving: the real program
# in a real xterm on a virtual X display, typed into at a person's pace from
# docs/sessione.tasti, one picture (ImageMagick's import) after each key, each
# shown for as long as the person waits before the next key. It also writes
# docs/sessione.schermi, the screens those keys give, which the suite
# replays (tests/pipes/sessione_test.py). Needs what docs/screenshot.sh needs.
# Usage: docs/sessione.sh [path/to/rubrica]   (default: build/release/rubrica)
set -euo pipefail
cd "$(dirname "$0")/.."
program=$(realpath "${1:-build/release/rubrica}")
. docs/xterm.sh
open_display
frames=$(mktemp -d)
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$frames"' EXIT
open_xterm 12
# With no window manager the keyboard goes to the window under the pointer.
xdotool mousemove --window "$window" 100 100

# A picture of the window, shown for the pause in milliseconds (GIF counts
# hundredths of a second).
n=0
delays=()
shot() {
  n=$((n + 1))
  import -window "$window" "$(printf '%s/%03d.png' "$frames" "$n")"
}
shot
while read -r pause key; do
  case $pause in '#'* | '') continue ;; esac
  delays+=($((pause / 10)))
  case $key in
    Enter) xdotool key Return ;;
    Space) xdotool key space ;;
    *) xdotool type --delay 0 "$key" ;;
  esac
  sleep 0.3 # the key reaches the program and its screen is drawn
  shot
done < docs/sessione.tasti
# The farewell stays 1.5 seconds; the last picture holds 3, then it begins again.
delays+=(300)
for _ in $(seq 50); do kill -0 "$terminal" 2>/dev/null || break; sleep 0.1; done

args=()
for ((i = 1; i <= n; i++)); do
  args+=(-delay "${delays[i - 1]}" "$(printf '%s/%03d.png' "$frames" "$i")")
done
convert "${args[@]}" -loop 0 -layers Optimize docs/sessione.gif
python3 tests/pipes/sessione_test.py "$program" --scrivi
echo "docs/sessione.gif: $n pictures, $(identify -format '%wx%h\n' docs/sessione.gif | head -1)," \
  "$(stat -c %s docs/sessione.gif) bytes"
