#!/bin/bash
# A recording as a user makes it: the real panel on a virtual X display with the built-in
# camera and sound card, "Record" and "Stop" found by their accessible names and clicked
# through the X server, five seconds apart: the time label (found by its description, its hint)
# says the recording's time over the accessibility bus until it says "00:00:05". No control
# there is named or described by its object name. The panel then holds the message: its working
# files make a message that vmsg accepts, the assembled file is gone, the window is photographed,
# and the panel ends by SIGTERM with status 0.
# Usage: record_journey.sh <Skyvane program> <screenshot.png>
set -u
program=$1
screenshot=$2
panel_dir=$(dirname "$program")
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import
journey_require_accessibility
journey_begin
journey_start_display 1024x768
journey_start_accessibility

mkdir -p "$work/prog" "$work/run" "$work/config"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp "$panel_dir/_VExtract.exe" "$work/prog/"

journey_launch "$work/panel.log" "$work/prog" env CORVANA_DEVICES=builtin:1:176x144 QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
    "$work/prog/Skyvane" /n
# Started without its skins, the panel says so first.
journey_answer_skin_box
window=$(journey_wait_window Corvana)
[ -n "$window" ] || { echo "FAIL: no panel window"; cat "$work/panel.log"; exit 1; }

click() { journey_click_accessible "Corvana Video Panel" "$1"; }

finder="$(dirname "$0")/../support/accessible.py"
# The object names the program gives its controls (names a user could read as words, "OK",
# aside): none of them may be what a screen reader says.
object_names=$(grep -rhoE '(Named\([^,]*, *|button\(|label\(|slider\(|image\(|setObjectName\(QStringLiteral\()"[A-Za-z_][A-Za-z0-9_]*"' \
    "$(dirname "$0")/../../src" | grep -oE '"[^"]*"' | tr -d '"' | grep -E '_|[0-9]|[a-z][A-Z]' | sort -u)
[ -n "$object_names" ] || fail "no object names found in the sources"
spoken_object_names() {
  /usr/bin/python3 "$finder" --list "Corvana Video Panel" | tr '\t' '\n' | grep -vE '^$' |
    grep -xF "$object_names" | sort -u | tr '\n' ' '
}

click Record
# The recording runs until the time label says five seconds (bounded: 20 s).
times=()
last=
deadline=$((SECONDS + 20))
while [ "$SECONDS" -lt "$deadline" ]; do
  now=$(/usr/bin/python3 "$finder" --described "Corvana Video Panel" "Timecode indicator" name 2>/dev/null)
  if [ -n "$now" ] && [ "$now" != "$last" ]; then
    times+=("$now")
    last=$now
  fi
  [ "$now" = "00:00:05" ] && break
  sleep 0.1
done
echo "the time label said: ${times[*]:-nothing}"
[ "$last" = "00:00:05" ] || fail "the time label never said 00:00:05 while recording"
[ "${#times[@]}" -ge 3 ] || fail "the time label said too few times: ${times[*]:-nothing}"
click Stop
# Looked at after Stop, so the walk over every control does not lengthen the recording.
spoken=$(spoken_object_names)
[ -z "$spoken" ] || fail "controls spoken by their object names: $spoken"
# The panel assembles the message and reads it in; the working files stay until it closes.
for _ in $(seq 100); do
  [ -s "$work/prog/ovAviFile.dat" ] && [ ! -e "$work/prog/Data/Video/AfterVideoStop.exe" ] && break
  sleep 0.1
done
sleep 1
journey_screenshot "$window" "$screenshot"

[ -s "$work/prog/ovAviFile.dat" ] || fail "no video data was recorded"
[ -s "$work/prog/ovAudio.dat" ] || fail "no sound was recorded"
[ -e "$work/prog/Data/Video/AfterVideoStop.exe" ] && fail "the assembled message was left on disk"
vmsg="$panel_dir/vmsg"
if [ -x "$vmsg" ]; then
  "$vmsg" make --stub "$work/prog/_VExtract.exe" --video "$work/prog/ovAviFile.dat" \
      --sound "$work/prog/ovAudio.dat" --size 176x144 -o "$work/check.exe" > "$work/make.log" 2>&1 ||
    { fail "the working files make no message"; cat "$work/make.log"; }
  report=$("$vmsg" check "$work/check.exe" 2>&1)
  echo "$report"
  frames=$(sed -n 's/.*ok (\([0-9]*\) frames.*/\1/p' <<< "$report")
  # Five seconds between the clicks at 15 pictures a second; a loaded machine may drop some.
  if [ -z "$frames" ] || [ "$frames" -lt 30 ] || [ "$frames" -gt 110 ]; then
    fail "the message holds ${frames:-no} frames for five seconds"
  fi
fi

journey_stop_panel
status=$?
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }

journey_finish "record journey"
