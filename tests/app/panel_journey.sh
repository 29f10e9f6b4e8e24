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
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import
journey_begin
journey_start_display 1024x768

mkdir -p "$work/prog" "$work/home" "$work/run" "$work/config"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp "$(dirname "$program")/Skyvane.hlp" "$work/prog/"  # the help the help button shows
bait=(a.tmp ovAviFile.dat ovAudio.dat ovAudio.wav ovAudio _x.wav ovAVIFile.avi Skyvane.INI notes.txt)

# drag_step <window> <pointer X> <pointer Y> <expected window X,Y>: one pointer step of a drag,
# then a bounded wait until the window has really followed it, so that the next step cannot
# overtake the move.
drag_step() {
  xdotool mousemove "$2" "$3"
  journey_wait_position "$1" "$4"
}

# run <label> <title> [clicks] : starts the panel, waits for a window of that title (the panel,
# or the box it shows first), photographs the panel, ends it with SIGTERM; with "clicks" it drags
# the panel by its background, opens help and closes the panel with its close button instead.
run() {
  local label=$1 title=$2 how=${3:-signal}
  for f in "${bait[@]}"; do echo "bait $f" > "$work/home/$f"; done
  journey_launch "$work/$label.log" "$work/home" env CORVANA_DEVICES=builtin QT_QPA_PLATFORM=xcb \
      XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" "$work/prog/Skyvane" /n
  local window
  # Started without its skins, the panel says so first (the settings box, if any, comes earlier).
  [ "$title" = Corvana ] && journey_answer_skin_box
  window=$(journey_wait_window "$title")
  if [ -z "$window" ]; then
    fail "$label" "no window titled $title"; cat "$work/$label.log"
    [ -n "$panel_pid" ] && journey_stop_panel
    return
  fi
  sleep 1  # let the first show paint before the picture
  local geometry
  geometry=$(journey_geometry "$window")
  echo "$label: window $window, $geometry"
  if [ "$title" = Corvana ]; then
    [ "$geometry" = "632x303" ] || fail "$label" "window size $geometry, expected 632x303"
    journey_screenshot "$window" "$screenshot"
  fi
  if [ "$how" = clicks ]; then
    local x y
    IFS=, read -r x y <<< "$(journey_position "$window")"
    # The background right of the Play button is the skin picture, the drag handle.
    xdotool mousemove $((x + 597)) $((y + 60)) mousedown 1
    if drag_step "$window" $((x + 620)) $((y + 80)) "$((x + 23)),$((y + 20))" &&
       drag_step "$window" $((x + 697)) $((y + 160)) "$((x + 100)),$((y + 100))"; then :; else
      fail "$label" "dragging moved the window to $(journey_position "$window"), expected $((x + 23)),$((y + 20)) then $((x + 100)),$((y + 100))"
    fi
    xdotool mouseup 1
    IFS=, read -r x y <<< "$(journey_position "$window")"
    echo "$label: dragged to $x,$y"
    xdotool mousemove $((x + 568)) $((y + 18)) click 1  # "Help"
    [ -n "$(journey_wait_window Help "")" ] || fail "$label" "the help button opened no help window"
    xdotool mousemove $((x + 616)) $((y + 18)) click 1  # "Exit": nothing recorded, no question
    journey_wait_exit "$panel_pid" || { fail "$label" "the close button left the panel running"; kill -TERM "$panel_pid"; }
  fi
  journey_stop_panel
  local status=$?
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

journey_finish "panel journey"
