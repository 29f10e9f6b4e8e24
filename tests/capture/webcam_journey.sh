#!/bin/bash
# The panel on a webcam as a user has one: the emulated UVC camera (profile hd, which starts at
# 1280x720 MJPEG) preloaded into the real panel under a virtual X display, the camera kept in
# the settings and the Big class stored. Live video shows the camera's bars in the Big class
# with no box; Record and Stop by real clicks on controls found by their accessible names; Save
# through the real save dialog (the message passes vmsg's check); Play shows the recorded bars.
# Then a second camera is plugged in (the emulation's "late" camera, there while a file
# exists): the device list on the options page, opened by a click, offers it, and choosing it
# by a click moves live video to it. Screenshots of each step are kept.
# Usage: webcam_journey.sh <Skyvane program> <vmsg program> <LD_PRELOAD value> <screenshot folder>
set -u
program=$1
vmsg=$2
preload=$3
shots=$4
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import convert
journey_require_accessibility
mkdir -p "$shots"
journey_begin
journey_start_display 1024x768
journey_start_accessibility

app="Corvana Video Panel"
journey_program_folder "$program"
mkdir -p "$prog/Data/Video" "$prog/Data/Audio" "$prog/Data/Snapshot"
printf '[VideoSetup]\nVdoSize=1\nDeviceName=Emulated HD Webcam\n' > "$prog/Skyvane.INI"

plug=$work/late-camera-plugged
journey_launch "$work/panel.log" "$prog" env CORVANA_DEVICES=webcams LD_PRELOAD="$preload" \
    CORVANA_FAKE_UVC=hd,late CORVANA_FAKE_UVC_PLUG_FILE="$plug" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" "$prog/Skyvane" /n
panel=$(journey_wait_window Corvana)
[ -n "$panel" ] || { echo "FAIL: no panel window"; cat "$work/panel.log"; exit 1; }

click() { journey_click_accessible "$app" "$1"; }
wait_state() {
  journey_wait_state "$app" "$1" "$2" "${4:-200}" || fail "$3: \"$1\" is not $2"
}
# The colour at a point of a screenshot: red, blue or other.
colour_at() {  # <file> <x> <y>
  local r g b
  IFS=, read -r r g b <<< "$(convert "$1" -depth 8 -crop 1x1+"$2"+"$3" txt:- 2>/dev/null |
    sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p')"
  if [ -z "$r" ]; then echo none
  elif [ "$r" -gt 180 ] && [ "$g" -lt 90 ] && [ "$b" -lt 90 ]; then echo red
  elif [ "$b" -gt 180 ] && [ "$r" -lt 90 ] && [ "$g" -lt 90 ]; then echo blue
  else echo "other($r,$g,$b)"; fi
}
# Screenshots until one shows the camera's red and blue bars where they belong (bounded).
shoot_bars() {  # <file> <tries>
  local _
  for _ in $(seq "$2"); do
    journey_screenshot "$panel" "$1"
    [ "$(colour_at "$1" "$red_x" "$bar_y")" = red ] &&
      [ "$(colour_at "$1" "$blue_x" "$bar_y")" = blue ] && return 0
    sleep 0.2
  done
  echo "bars seen: $(colour_at "$1" "$red_x" "$bar_y") $(colour_at "$1" "$blue_x" "$bar_y")"
  return 1
}

# No box at the start: the HD camera was given a Big size, not refused for its 1280x720.
if journey_wait_other_window "$panel" 2>/dev/null | grep -q .; then
  fail "a box or dialog came up at the start"
fi
box=$(journey_accessible "$app" "Video capture panel" box)
[ -n "$box" ] || { echo "FAIL: no live picture"; cat "$work/panel.log"; exit 1; }
read -r bx by bw bh <<< "$box"
IFS=, read -r px py <<< "$(journey_position "$panel")"
echo "live picture at $box, panel at $px,$py"
[ "$bw" -eq 352 ] && [ "$bh" -eq 288 ] || fail "the live picture is ${bw}x${bh}, not the Big class"
# The camera's eight bars: red is the sixth, blue the seventh.
red_x=$((bx - px + bw * 11 / 16))
blue_x=$((bx - px + bw * 13 / 16))
bar_y=$((by - py + bh * 3 / 4))

wait_state Record enabled "the panel after start"
shoot_bars "$shots/1-live.png" 50 || fail "the live picture does not show the camera's bars"

click Record
wait_state Stop enabled "recording"
sleep 3  # the length of the recording, not a wait for a condition
click Stop
wait_state Play enabled "the recording's end" 300
journey_screenshot "$panel" "$shots/2-recorded.png"

click "Save clip to"
dialog=$(journey_wait_other_window "$panel")
if [ -n "$dialog" ]; then
  journey_type_name "$dialog" webcam
  saved=$prog/Data/Video/webcam.exe
  for _ in $(seq 300); do [ -s "$saved" ] && break; sleep 0.1; done
  if [ -s "$saved" ]; then
    report=$("$vmsg" check "$saved" 2>&1) || fail "the saved message does not pass the check: $report"
    echo "$report"
    frames=$(sed -n 's/.*ok (\([0-9]*\) frames.*/\1/p' <<< "$report")
    # Three seconds between the clicks at 15 pictures a second, which a loaded machine
    # stretches (a click goes through the accessibility bus and the X server).
    { [ -n "$frames" ] && [ "$frames" -ge 30 ] && [ "$frames" -le 110 ]; } ||
      fail "the message holds ${frames:-no} frames for three seconds"
  else
    fail "Save wrote no $saved"
  fi
else
  fail "Save showed no dialog"
fi

click Play
wait_state Record disabled "playing"
shoot_bars "$shots/3-playing.png" 50 || fail "the played message does not show the camera's bars"

# A camera plugged in while the panel runs.
wait_state Record enabled "the end of playing" 300
showing() { [ -n "$(journey_accessible "$app" "$1" box)" ]; }
click "Show/hide video options panel"
for _ in $(seq 50); do showing "Emulated HD Webcam" && break; sleep 0.1; done
showing "Emulated HD Webcam" || {
  fail "the options page shows no device list naming the camera in use"
  /usr/bin/python3 "$(dirname "$0")/../support/accessible.py" --list "$app"
}
touch "$plug"
click "Emulated HD Webcam"
for _ in $(seq 50); do showing "Emulated Late Webcam" && break; sleep 0.1; done
journey_screenshot root "$shots/4-list-opened.png"  # the list is a window of its own
late_chosen=no
if showing "Emulated Late Webcam"; then
  click "Emulated Late Webcam"
  late_chosen=yes
  click "Show/hide video options panel"
  shoot_bars "$shots/5-late-camera.png" 50 || fail "no live picture after choosing the new camera"
else
  fail "the opened list does not offer the camera plugged in"
  /usr/bin/python3 "$(dirname "$0")/../support/accessible.py" --list "$app"
fi

journey_stop_panel
status=$?
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }
# The panel keeps only a camera that opened: the new one, if live video moved to it.
if [ "$late_chosen" = yes ]; then
  grep -q '^DeviceName=Emulated Late Webcam' "$prog/Skyvane.INI" ||
    fail "live video did not move to the camera plugged in: $(grep Device "$prog/Skyvane.INI")"
fi
journey_finish "webcam journey"
