#!/bin/bash
# A camera stored in the settings that is gone, on the real skinned panel on a virtual X display,
# every step a real key or click through the X server:
#   1. Two test-pattern cameras: a box names the gone camera, then the device dialog offers the
#      two; Enter takes the first. Live video runs, the "Video channel" button is enabled and
#      turns video off and on again; at the end the chosen camera is in the settings file, by
#      name and by identity.
#   2. Only the built-in camera: a box says the gone camera is replaced by it; live video runs
#      and the Video button works; the gone camera is not written back, nor the built-in one.
# Screenshots of both panels go to the given folder.
# Usage: camera_journey.sh <Skyvane program> <screenshot folder>
set -u
program=$1
shots=$2
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import
journey_require_accessibility
mkdir -p "$shots"
journey_begin
journey_start_display 1024x768
journey_start_accessibility

app="Corvana Video Panel"
journey_program_folder "$program"

settings() { cat "$prog/Skyvane.INI" 2>/dev/null; }

# run <label> <CORVANA_DEVICES> <box text> <dialog: yes|no> <DeviceName line> <DeviceId line>
run() {
  local label=$1 devices=$2 text=$3 dialog=$4 name_line=$5 id_line=$6
  printf '[VideoSetup]\nDeviceName=Gone Camera\nDeviceId=v4l2:by-id/usb-Gone-video-index0\n' \
    > "$prog/Skyvane.INI"
  journey_launch "$work/$label.log" "$prog" env CORVANA_DEVICES="$devices:176x144" \
      QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work/run" \
      XDG_CONFIG_HOME="$work/config" "$prog/Skyvane" /n
  # The one box, naming the gone camera.
  local box
  box=$(journey_wait_window "$app")
  if [ -z "$box" ]; then
    fail "$label" "no box about the gone camera"; cat "$work/$label.log"; journey_stop_panel; return
  fi
  local shown
  shown=$(journey_accessible "$app" "$text" center)
  [ -n "$shown" ] || fail "$label" "the box does not say: $text"
  journey_press_return "$box" || fail "$label" "Enter left the box open"
  if [ "$dialog" = yes ]; then
    local select
    select=$(journey_wait_window "Select a video device to use for recording")
    if [ -n "$select" ]; then
      journey_press_return "$select" || fail "$label" "Enter left the device dialog open"
    else
      fail "$label" "no device dialog"
    fi
  fi
  local panel
  panel=$(journey_wait_window Corvana)
  [ -n "$panel" ] || { fail "$label" "no panel window"; cat "$work/$label.log"; journey_stop_panel; return; }
  journey_wait_state "$app" "Video channel" enabled 200 ||
    fail "$label" "the Video button is not enabled after the start"
  journey_click_accessible "$app" "Video channel"  # off
  journey_wait_state "$app" "Video channel" enabled 200 || fail "$label" "Video off left it disabled"
  journey_click_accessible "$app" "Video channel"  # on again
  journey_wait_state "$app" "Video channel" enabled 200 || fail "$label" "Video on left it disabled"
  sleep 1  # let the live picture paint before the screenshot
  journey_screenshot "$panel" "$shots/$label.png"
  # Only the one box came: no other window of the panel is up.
  [ -z "$(xdotool search --onlyvisible --name "^$app\$" --pid "$panel_pid" 2>/dev/null)" ] ||
    fail "$label" "another box is up"
  journey_stop_panel
  local status=$?
  [ "$status" -eq 0 ] || { fail "$label" "exit status $status"; cat "$work/$label.log"; }
  settings | grep -qx "$name_line" || fail "$label" "settings lack \"$name_line\": $(settings | tr '\n' '|')"
  settings | grep -qx "$id_line" || fail "$label" "settings lack \"$id_line\": $(settings | tr '\n' '|')"
}

run two builtin:2 'The video device "Gone Camera" was not found.' yes \
  "DeviceName=Corvana Test Pattern Camera 1" "DeviceId=builtin:test-pattern:1"
run one builtin:1 \
  'The video device "Gone Camera" could not be opened; "Corvana Test Pattern Camera" is used instead.' \
  no "DeviceName=" "DeviceId="

journey_finish "camera journey"
