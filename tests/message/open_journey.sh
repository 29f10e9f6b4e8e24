#!/bin/bash
# Opening and converting an AVI in the real panel on a virtual X display, by real clicks and
# keys: "Open" is clicked, the path of an ffmpeg AVI typed into the open dialog, then "Save" is
# clicked and a name ending in ".exe" typed, which converts the AVI into a message. The message
# must pass `vmsg check`, the panel must end by its own close button with status 0.
# Usage: open_journey.sh <Skyvane program> <vmsg program> <screenshot.png>
set -u
program=$1
vmsg=$2
screenshot=$3
for tool in Xvfb xdotool import ffmpeg; do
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

mkdir -p "$work/prog/Data/Video" "$work/prog/Data/Audio" "$work/run" "$work/config" "$work/media"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp "$(dirname "$program")/_VExtract.exe" "$work/prog/"
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=176x144:rate=10 -f lavfi \
  -i sine=frequency=440:sample_rate=11025 -t 2 -c:v mpeg4 -c:a pcm_s16le -shortest "$work/media/clip.avi" ||
  { echo "FAIL: ffmpeg could not make the AVI"; exit 1; }

failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

# Waits for a visible window of the program whose title matches; prints its id.
window_of() {
  local title=$1 found=
  for _ in $(seq 300); do
    found=$(xdotool search --onlyvisible --pid "$panel_pid" --name "$title" 2>/dev/null | head -n1)
    [ -n "$found" ] && break
    kill -0 "$panel_pid" 2>/dev/null || break
    sleep 0.1
  done
  echo "$found"
}
# The dialog the panel opened: a visible window of its own other than the panel.
dialog_of() {
  local panel=$1 w
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --pid "$panel_pid" 2>/dev/null); do
      [ "$w" != "$panel" ] && { echo "$w"; return; }
    done
    sleep 0.1
  done
}
position() { xdotool getwindowgeometry "$1" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p'; }
# Types a name into the dialog's file name field (it has the focus) and accepts it.
type_name() {
  xdotool windowactivate --sync "$1" 2>/dev/null
  xdotool key --window "$1" ctrl+a
  xdotool type --delay 20 "$2"
  xdotool key Return
}

# The built-in camera at 176x144 keeps the panel small, the class of the AVI it opens.
start_panel() {
  (cd "$work" && exec env CORVANA_DEVICES=builtin:1:176x144 QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" \
      XDG_CONFIG_HOME="$work/config" "$work/prog/Skyvane" /n) > "$work/panel.log" 2>&1 &
  panel_pid=$!
}
start_panel
panel=$(window_of '^Corvana$')
# A display that refused the first connection (seen while other test displays start and stop on
# the machine) gets one more try.
if [ -z "$panel" ] && grep -q "could not connect to display" "$work/panel.log"; then
  wait "$panel_pid" 2>/dev/null
  sleep 1
  start_panel
  panel=$(window_of '^Corvana$')
fi
[ -n "$panel" ] || { fail "no panel window"; cat "$work/panel.log"; exit 1; }
sleep 1
IFS=, read -r x y <<< "$(position "$panel")"

xdotool mousemove $((x + 505)) $((y + 87)) click 1  # "Open"
dialog=$(dialog_of "$panel")
[ -n "$dialog" ] || { fail "Open showed no dialog"; exit 1; }
type_name "$dialog" "$work/media/clip.avi"
sleep 2
import -window "$panel" "$screenshot"

xdotool mousemove $((x + 559)) $((y + 87)) click 1  # "Save"
dialog=$(dialog_of "$panel")
[ -n "$dialog" ] || { fail "Save showed no dialog"; exit 1; }
type_name "$dialog" "$work/media/converted.exe"
for _ in $(seq 600); do
  [ -f "$work/media/converted.exe" ] && break
  sleep 0.1
done
sleep 1
if [ -f "$work/media/converted.exe" ]; then
  "$vmsg" check "$work/media/converted.exe" || fail "the converted message does not pass the check"
  [ -x "$work/media/converted.exe" ] || fail "the converted message is not executable"
else
  fail "no converted message was written"
fi
# Nothing but the AVI and the message in the folder: no partial or scratch files.
left=$(ls -A "$work/media" | sort | tr '\n' ' ')
[ "$left" = "clip.avi converted.exe " ] || fail "the folder holds: $left"

xdotool mousemove $((x + 616)) $((y + 18)) click 1  # "Exit"
for _ in $(seq 100); do kill -0 "$panel_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$panel_pid" 2>/dev/null; then
  fail "the close button left the panel running"
  kill -TERM "$panel_pid"
fi
wait "$panel_pid"
status=$?
panel_pid=
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }

[ "$failures" -eq 0 ] && echo "open journey passed"
exit $(( failures > 0 ))
