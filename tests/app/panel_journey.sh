#!/bin/bash
# The real panel on a virtual X display: started with "/n" from a folder of files that look
# like its working files, its window found by title and photographed, then ended by SIGTERM or
# driven by real mouse clicks (dragged by its background, help opened, closed by its own button).
# It must exit 0, write its settings file (or survive a settings file it cannot write) and
# leave the folder it was started from as it was.
# Usage: panel_journey.sh <Skyvane program> <screenshot.png>
set -u
program=$1
screenshot=$2
for tool in Xvfb xdotool import; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/packages.txt lists it)"
    exit 77
  fi
done

work=$(mktemp -d)
xvfb_pid=
panel_pid=
cleanup() {
  [ -n "$panel_pid" ] && kill -KILL "$panel_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

mkdir -p "$work/prog" "$work/home" "$work/run" "$work/config"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp "$(dirname "$program")/Skyvane.hlp" "$work/prog/"  # the help the help button shows
bait=(a.tmp ovAviFile.dat ovAudio.dat ovAudio.wav ovAudio _x.wav ovAVIFile.avi Skyvane.INI notes.txt)

failures=0
fail() { echo "FAIL ($1): $2"; failures=$((failures + 1)); }

# Position of a window as "X,Y".
position() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'; }

# run <label> <title> [clicks] : starts the panel, waits for a window of that title (the panel,
# or the box it shows first), photographs the panel, ends it with SIGTERM; with "clicks" it drags
# the panel by its background, opens help and closes the panel with its close button instead.
run() {
  local label=$1 title=$2 how=${3:-signal}
  for f in "${bait[@]}"; do echo "bait $f" > "$work/home/$f"; done
  (cd "$work/home" && exec env CORVANA_DEVICES=builtin QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" \
      XDG_CONFIG_HOME="$work/config" "$work/prog/Skyvane" /n) > "$work/$label.log" 2>&1 &
  panel_pid=$!
  local window=
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    kill -0 "$panel_pid" 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$window" ]; then
    fail "$label" "no window titled $title"; cat "$work/$label.log"; return
  fi
  sleep 1  # let the first show paint
  local geometry
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  echo "$label: window $window, $geometry"
  if [ "$title" = Corvana ]; then
    [ "$geometry" = "632x303" ] || fail "$label" "window size $geometry, expected 632x303"
    import -window "$window" "$screenshot"
  fi
  if [ "$how" = clicks ]; then
    local x y
    IFS=, read -r x y <<< "$(position "$window")"
    # The background right of the Play button is the skin picture, the drag handle.
    xdotool mousemove $((x + 597)) $((y + 60)) mousedown 1 mousemove $((x + 620)) $((y + 80)) \
      mousemove $((x + 697)) $((y + 160)) mouseup 1
    sleep 0.5
    [ "$(position "$window")" = "$((x + 100)),$((y + 100))" ] ||
      fail "$label" "dragging moved the window to $(position "$window"), expected $((x + 100)),$((y + 100))"
    IFS=, read -r x y <<< "$(position "$window")"
    echo "$label: dragged to $x,$y"
    xdotool mousemove $((x + 568)) $((y + 18)) click 1  # "Help"
    local help=
    for _ in $(seq 50); do
      help=$(xdotool search --onlyvisible --name '^Help$' 2>/dev/null | head -n1)
      [ -n "$help" ] && break
      sleep 0.1
    done
    [ -n "$help" ] || fail "$label" "the help button opened no help window"
    xdotool mousemove $((x + 616)) $((y + 18)) click 1  # "Exit": nothing recorded, no question
    for _ in $(seq 100); do kill -0 "$panel_pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$panel_pid" 2>/dev/null && { fail "$label" "the close button left the panel running"; kill -TERM "$panel_pid"; }
  else
    kill -TERM "$panel_pid"
  fi
  wait "$panel_pid"
  local status=$?
  panel_pid=
  [ "$status" -eq 0 ] || { fail "$label" "exit status $status"; cat "$work/$label.log"; }
  for f in "${bait[@]}"; do
    [ "$(cat "$work/home/$f" 2>/dev/null)" = "bait $f" ] || fail "$label" "$f in the working directory was touched"
  done
}

run first Corvana
if [ -f "$work/prog/Skyvane.INI" ] && grep -qx "Path=$work/prog" "$work/prog/Skyvane.INI" &&
   grep -qx "RecordExe=1" "$work/prog/Skyvane.INI"; then :; else fail first "settings file not written"; fi

rm -f "$work/prog/Skyvane.INI"
run clicks Corvana clicks
grep -qx "Path=$work/prog" "$work/prog/Skyvane.INI" 2>/dev/null || fail clicks "settings file not written"

rm -f "$work/prog/Skyvane.INI"
mkdir "$work/prog/Skyvane.INI"
# The panel reports the settings file it cannot write; the signal comes while the box is up.
run settings-folder "Corvana Video Panel"

[ "$failures" -eq 0 ] && echo "panel journey passed"
exit $(( failures > 0 ))
