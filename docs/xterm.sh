# Sourced by docs/screenshot.sh and docs/sessione.sh: the real program in a
# real xterm on a virtual X display of its own.
#
#   open_display          starts Xvfb, exports DISPLAY, stops it on exit
#   open_xterm SIZE [...] opens xterm (font size SIZE, then xterm's own
#                         options) running $program, and waits for its first
#                         screen; sets window and terminal (xterm's pid)

open_display() {
  local display=:$((90 + RANDOM % 9))
  # -noreset: the server would start itself again when xdpyinfo, its first
  # client, leaves, and refuse xterm if it came meanwhile.
  Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp -noreset &
  xvfb=$!
  trap 'kill $xvfb 2>/dev/null || true' EXIT
  for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
  export DISPLAY=$display
}

open_xterm() {
  local size=$1
  shift
  xterm "$@" -geometry 84x26+0+0 -fa 'DejaVu Sans Mono' -fs "$size" -title rubrica \
    -e env TERM=xterm-256color "$program" &
  terminal=$!
  window=
  for _ in $(seq 100); do
    window=$(xdotool search --name '^rubrica$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || { echo "xterm did not open" >&2; exit 1; }
  sleep 1.5 # the program draws its first screen
}
