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
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import ffmpeg
journey_begin
journey_start_display 1024x768

mkdir -p "$work/prog/Data/Video" "$work/prog/Data/Audio" "$work/run" "$work/config" "$work/media"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp "$(dirname "$program")/_VExtract.exe" "$work/prog/"
ffmpeg -nostdin -loglevel error -f lavfi -i testsrc=size=176x144:rate=10 -f lavfi \
  -i sine=frequency=440:sample_rate=11025 -t 2 -c:v mpeg4 -c:a pcm_s16le -shortest "$work/media/clip.avi" ||
  { echo "FAIL: ffmpeg could not make the AVI"; exit 1; }

# The built-in camera at 176x144 keeps the panel small, the class of the AVI it opens.
journey_launch "$work/panel.log" "$work" env CORVANA_DEVICES=builtin:1:176x144 QT_QPA_PLATFORM=xcb \
    XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" "$work/prog/Skyvane" /n
# Started without its skins, the panel says so first.
journey_answer_skin_box
panel=$(journey_wait_window Corvana)
[ -n "$panel" ] || { fail "no panel window"; cat "$work/panel.log"; exit 1; }
sleep 1  # let the first show paint
IFS=, read -r x y <<< "$(journey_position "$panel")"

xdotool mousemove $((x + 505)) $((y + 87)) click 1  # "Open"
dialog=$(journey_wait_other_window "$panel")
[ -n "$dialog" ] || { fail "Open showed no dialog"; exit 1; }
journey_type_name "$dialog" "$work/media/clip.avi"
sleep 2
journey_screenshot "$panel" "$screenshot"

xdotool mousemove $((x + 559)) $((y + 87)) click 1  # "Save"
dialog=$(journey_wait_other_window "$panel")
[ -n "$dialog" ] || { fail "Save showed no dialog"; exit 1; }
journey_type_name "$dialog" "$work/media/converted.exe"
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
if ! journey_wait_exit "$panel_pid"; then
  fail "the close button left the panel running"
  kill -TERM "$panel_pid"
fi
journey_stop_panel
status=$?
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }

journey_finish "open journey"
