#!/bin/bash
# The close prompt on the options page, on the real skinned panel under a virtual X display,
# every step a real click or key at a control found by its accessible name:
#   1. Record two seconds, Stop; turn to the options page (Setup); Exit asks to save, Yes.
#   2. While the save dialog is open, a second start hands over a WAV: the panel takes it but
#      opens nothing inside the dialog (the recording's working files stay).
#   3. Escape cancels the save dialog: the panel stays, on the options page as it was (its
#      format and source buttons shown, the capture page's buttons not), Setup still latched.
#   4. Then the WAV opens: the recording's working files go, and back on the capture page the
#      file name label says the WAV's name.
# Screenshots of the options page before and after go to the given folder, to be looked at.
# Usage: close_prompt_journey.sh <Skyvane program> <screenshot folder>
set -u
program=$1
shots=$2
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import sox
journey_require_accessibility
mkdir -p "$shots"
journey_begin
journey_start_display 1024x768
journey_start_accessibility

app="Corvana Video Panel"
journey_program_folder "$program"
mkdir -p "$prog/Data/Video" "$prog/Data/Audio" "$work/media"
sox -n -r 11025 -c 1 -b 16 "$work/media/tone.wav" synth 1 sine 440 ||
  { echo "FAIL: sox could not make the WAV"; exit 1; }

environment=(env CORVANA_DEVICES=builtin:1:176x144 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
             XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config")
journey_launch "$work/panel.log" "$prog" "${environment[@]}" "$prog/Skyvane" /n
panel=$(journey_wait_window Corvana)
[ -n "$panel" ] || { echo "FAIL: no panel window"; cat "$work/panel.log"; exit 1; }

click() { journey_click_accessible "$app" "$1"; }
wait_state() {  # <name> <enabled|disabled> <what it shows> [tenths]
  journey_wait_state "$app" "$1" "$2" "${4:-200}" || fail "$3: \"$1\" is not $2"
}
showing() { [ -n "$(journey_accessible "$app" "$1" box)" ]; }
# One look, no waiting: a control that should be gone is not looked for again and again.
showing_now() {
  /usr/bin/python3 "$(dirname "$0")/../support/accessible.py" "$app" "$1" box >/dev/null 2>&1
}

# 1. A recording waits to be saved; the options page; Exit asks.
wait_state Record enabled "the panel after start"
click Record
wait_state Stop enabled "recording"
sleep 2  # the length of the recording, not a wait for a condition
click Stop
wait_state Play enabled "the recording's end" 300
click "Show/hide video options panel"
for _ in $(seq 50); do showing "Video format settings" && break; sleep 0.1; done
showing "Video format settings" || fail "Setup did not turn to the options page"
journey_screenshot "$panel" "$shots/1-options.png"
click Exit
prompt=$(journey_wait_other_window "$panel")
[ -n "$prompt" ] || { fail "Exit asked nothing"; journey_finish "close prompt journey"; }
click Yes
dialog=$(journey_wait_other_window "$panel" "$prompt")
[ -n "$dialog" ] || { fail "Yes showed no save dialog"; journey_finish "close prompt journey"; }

# 2. A second start hands a file over while the save dialog is open; it returns at once.
(cd "$prog" && timeout 20 "${environment[@]}" "$prog/Skyvane" /V "$work/media/tone.wav") \
  > "$work/second.log" 2>&1 || fail "the second start did not end by itself: $(cat "$work/second.log")"
sleep 0.5  # time for a wrong open to show, not a wait for a condition
[ -s "$prog/ovAviFile.dat" ] || fail "the hand-over opened the file inside the save dialog (the recording's files are gone)"
xdotool search --onlyvisible --pid "$panel_pid" 2>/dev/null | grep -qx "$dialog" ||
  fail "the save dialog went away with the hand-over"

# 3. Escape cancels the save: the options page stands as it was.
xdotool windowactivate --sync "$dialog" 2>/dev/null
xdotool key --window "$dialog" Escape
journey_wait_gone "$dialog" || fail "the save dialog stayed up"
kill -0 "$panel_pid" 2>/dev/null || fail "the panel closed although the save was cancelled"
showing "Video format settings" || fail "the format button is gone from the options page"
showing "Video source settings" || fail "the source button is gone from the options page"
for capture in "Video channel" "Audio channel" "Send snapshot to" "Record"; do
  showing_now "$capture" && fail "\"$capture\" of the capture page shows over the options page"
done
journey_screenshot "$panel" "$shots/2-options-after-cancel.png"

# 4. The file handed over opens now.
for _ in $(seq 50); do [ -e "$prog/ovAviFile.dat" ] || break; sleep 0.1; done
[ -e "$prog/ovAviFile.dat" ] && fail "the file handed over never opened (the recording is still held)"
click "Show/hide video options panel"
for _ in $(seq 50); do showing tone.wav && break; sleep 0.1; done
showing tone.wav || fail "the file name label does not say tone.wav"
journey_screenshot "$panel" "$shots/3-capture-with-wav.png"

journey_stop_panel
status=$?
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }

journey_finish "close prompt journey"
