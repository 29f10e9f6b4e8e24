#!/bin/bash
# A user's everyday round on the real skinned panel, on a virtual X display, every step a real
# click or key through the X server at a control found by its accessible name:
#   1. Record a few seconds, Stop, Save: the save dialog gets a bare name and Enter; the
#      message it writes (the dialog's first folder, the filter's ".exe" added) passes
#      `vmsg check` and is executable.
#   2. Open an ffmpeg AVI (three seconds red, then three blue), Play: the picture turns red, then
#      blue (two screenshots that differ), Record is locked meanwhile; its end returns to live
#      video with Record and Play enabled and the picture no longer the AVI's.
#   3. Snapshot to a file: "File" in the snapshot dialog, OK, "snap.jpg" typed into the save
#      dialog; `djpeg` reads the JPEG back at the camera's picture size.
#   4. Snapshot again, the JPEG filter chosen in the save dialog's list and a bare name typed:
#      `file` and `djpeg` read "bare.jpg" as a JPEG of the camera's size, and no bitmap is written.
#   5. Sound off, video off (Record locked: nothing to record), then sound on alone: the sound
#      picture stands where the live picture was (ImageMagick compares it with the skin's
#      AdoImg.bmp) and Record is usable.
#   6. Sound off again, then a sox WAV opened: opening it turns sound on, Record is usable, the
#      sound picture shows and the name label says the WAV's name.
#   7. A cut-off ".AVI" opened: a box says the format is not supported, and the name label no
#      longer names the WAV.
# The panel then ends by SIGTERM with status 0. Screenshots go to the given folder.
# Usage: everyday_journey.sh <Skyvane program> <vmsg program> <screenshot folder>
set -u
program=$1
vmsg=$2
shots=$3
panel_dir=$(dirname "$program")
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import convert compare ffmpeg djpeg file sox
journey_require_accessibility
mkdir -p "$shots"
journey_begin
journey_start_display 1024x768
journey_start_accessibility

app="Corvana Video Panel"
camera=176x144  # the built-in camera's picture, which keeps the panel in the Small class
journey_program_folder "$program"
mkdir -p "$prog/Data/Video" "$prog/Data/Audio" "$prog/Data/Snapshot" "$work/media"
ffmpeg -nostdin -loglevel error -f lavfi -i "color=c=red:s=$camera:r=10:d=3" \
  -f lavfi -i "color=c=blue:s=$camera:r=10:d=3" -f lavfi -i sine=frequency=440:sample_rate=11025:duration=6 \
  -filter_complex "[0:v][1:v]concat=n=2:v=1:a=0[v]" -map "[v]" -map 2:a -c:v mpeg4 -q:v 2 -c:a pcm_s16le \
  "$work/media/redblue.avi" || { echo "FAIL: ffmpeg could not make the AVI"; exit 1; }
sox -n -r 11025 -c 1 -b 16 "$work/media/tone.wav" synth 4 sine 440 ||
  { echo "FAIL: sox could not make the WAV"; exit 1; }
# An AVI cut off inside its header list, under a capitalised extension.
head -c 300 "$work/media/redblue.avi" > "$work/media/cut.AVI"

journey_launch "$work/panel.log" "$prog" env CORVANA_DEVICES="builtin:1:$camera" QT_QPA_PLATFORM=xcb \
    QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" \
    "$prog/Skyvane" /n
panel=$(journey_wait_window Corvana)
[ -n "$panel" ] || { echo "FAIL: no panel window"; cat "$work/panel.log"; exit 1; }

click() { journey_click_accessible "$app" "$1"; }
# wait_state <name> <enabled|disabled> <what it shows> [tenths]
wait_state() {
  journey_wait_state "$app" "$1" "$2" "${4:-200}" || fail "$3: \"$1\" is not $2"
}
# colour_word "r,g,b": red, blue, other (or none for no colour).
colour_word() {
  local r g b
  IFS=, read -r r g b <<< "$1"
  if [ -z "$1" ]; then echo none
  elif [ "$r" -gt 180 ] && [ "$g" -lt 90 ] && [ "$b" -lt 90 ]; then echo red
  elif [ "$b" -gt 180 ] && [ "$r" -lt 90 ] && [ "$g" -lt 90 ]; then echo blue
  else echo other; fi
}
# The colour of the picture's middle in a screenshot of the panel.
shot_colour() {
  colour_word "$(convert "$1" -depth 8 -crop 1x1+"$video_dx"+"$video_dy" txt:- 2>/dev/null |
    sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p')"
}
# shoot_colour <colour> <tries> <file>: screenshots of the panel until one shows the colour in
# the picture's middle (bounded); the file kept is the one that was checked.
shoot_colour() {
  local _
  for _ in $(seq "$2"); do
    journey_screenshot "$panel" "$3"
    [ "$(shot_colour "$3")" = "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# A dialog the panel opened over itself: a visible window of the panel other than the panel.
dialog_over_panel() {
  local dialog
  dialog=$(journey_wait_other_window "$panel")
  [ -n "$dialog" ] || fail "$1 showed no dialog"
  echo "$dialog"
}

# The live picture's place: the capture window's middle, in the panel window.
box=$(journey_accessible "$app" "Video capture panel" box)
[ -n "$box" ] || { echo "FAIL: no live picture"; cat "$work/panel.log"; exit 1; }
read -r bx by bw bh <<< "$box"
IFS=, read -r px py <<< "$(journey_position "$panel")"
video_dx=$((bx + bw / 2 - px))
video_dy=$((by + bh / 2 - py))
echo "live picture at $box, panel at $px,$py"
wait_state Record enabled "the panel after start"
journey_screenshot "$panel" "$shots/1-live.png"

# 1. Record, Stop, Save through the real save dialog.
click Record
wait_state Stop enabled "recording"
sleep 3  # the length of the recording, not a wait for a condition
click Stop
wait_state Play enabled "the recording's end" 300
journey_screenshot "$panel" "$shots/2-recorded.png"
click "Save clip to"
dialog=$(dialog_over_panel Save)
if [ -n "$dialog" ]; then
  journey_type_name "$dialog" clip
  saved=$prog/Data/Video/clip.exe
  # The message is written beside and renamed: once there, it is whole.
  for _ in $(seq 300); do [ -s "$saved" ] && break; sleep 0.1; done
  if [ -s "$saved" ]; then
    report=$("$vmsg" check "$saved" 2>&1) || fail "the saved message does not pass the check: $report"
    echo "$report"
    [ -x "$saved" ] || fail "the saved message is not executable"
  else
    fail "Save wrote no $saved; the folder holds: $(ls -A "$prog/Data/Video")"
  fi
fi

# 2. Open the AVI and play it to its end.
click "Open a file"
dialog=$(dialog_over_panel Open)
if [ -n "$dialog" ]; then
  journey_type_name "$dialog" "$work/media/redblue.avi"
  journey_wait_gone "$dialog" || fail "the open dialog stayed up"
fi
wait_state Play enabled "the opened AVI"
click Play
wait_state Record disabled "playing"
# Pictures are taken until they show the colour: a screenshot on a loaded machine may come
# later than a pixel seen on the screen, so the colour checked is the one in the picture kept.
shoot_colour red 60 "$shots/3-playing-red.png" ||
  fail "the playing picture never turned red (last: $(shot_colour "$shots/3-playing-red.png"))"
shoot_colour blue 60 "$shots/4-playing-blue.png" ||
  fail "the playing picture never turned blue (last: $(shot_colour "$shots/4-playing-blue.png"))"
if cmp -s <(convert "$shots/3-playing-red.png" rgb:-) <(convert "$shots/4-playing-blue.png" rgb:-); then
  fail "the two pictures taken while playing are the same"
fi
# The end of the AVI returns to live video.
wait_state Record enabled "the end of the playback" 200
wait_state Play enabled "the end of the playback"
shoot_colour other 30 "$shots/5-live-again.png" ||
  fail "after the playback the picture still shows $(shot_colour "$shots/5-live-again.png"), not live video"

# 3. A snapshot to a JPEG file.
click "Send snapshot to"
snapdlg=$(journey_wait_window Snapshot)
if [ -z "$snapdlg" ]; then
  fail "Snapshot showed no dialog"
else
  journey_screenshot "$snapdlg" "$shots/6-snapshot-dialog.png"
  click File
  click OK
  # The save dialog follows the snapshot dialog.
  journey_wait_gone "$snapdlg" || fail "the snapshot dialog stayed up"
  dialog=$(journey_wait_other_window "$panel" "$snapdlg")
  if [ -z "$dialog" ]; then
    fail "OK in the snapshot dialog showed no save dialog"
  else
    journey_type_name "$dialog" snap.jpg
    journey_wait_gone "$dialog" || fail "the snapshot's save dialog stayed up"
    jpeg=$prog/Data/Snapshot/snap.jpg
    for _ in $(seq 100); do [ -s "$jpeg" ] && break; sleep 0.1; done
    if [ -s "$jpeg" ]; then
      size=$(djpeg -pnm "$jpeg" | head -c 64 | sed -n '2p' | tr ' ' x)
      [ "$size" = "$camera" ] || fail "djpeg reads the snapshot as ${size:-nothing}, expected $camera"
      echo "snapshot: $jpeg, $size"
    else
      fail "no snapshot was written; the folder holds: $(ls -A "$prog/Data/Snapshot")"
    fi
  fi
fi

# 4. A snapshot with the JPEG filter chosen in the save dialog and a bare name typed: a JPEG
#    named after the filter, and no bitmap.
click "Send snapshot to"
snapdlg=$(journey_wait_window Snapshot)
if [ -z "$snapdlg" ]; then
  fail "the second snapshot showed no dialog"
else
  click OK  # "File" stays chosen from the first snapshot
  journey_wait_gone "$snapdlg" || fail "the second snapshot dialog stayed up"
  dialog=$(journey_wait_other_window "$panel" "$snapdlg")
  if [ -z "$dialog" ]; then
    fail "the second snapshot showed no save dialog"
  else
    # The filter list beside its label "Files of type:", as a user picks from it: open it, one
    # down, Enter.
    read -r lx ly lw lh <<< "$(journey_accessible "$app" "Files of type:" box)"
    if [ -z "${lh:-}" ]; then
      fail "the save dialog has no \"Files of type:\" list"
    else
      xdotool mousemove --sync $((lx + lw + 40)) $((ly + lh / 2)) click 1
      xdotool key --delay 300 Down Return
    fi
    journey_screenshot "$dialog" "$shots/8-jpeg-filter-chosen.png"
    # Back in the name field beside "File name:", the bare name typed.
    read -r nx ny nw nh <<< "$(journey_accessible "$app" "File name:" box)"
    [ -n "${nh:-}" ] && xdotool mousemove --sync $((nx + nw + 60)) $((ny + nh / 2)) click 1
    journey_type_name "$dialog" bare
    journey_wait_gone "$dialog" || fail "the second save dialog stayed up"
    jpeg=$prog/Data/Snapshot/bare.jpg
    for _ in $(seq 100); do [ -s "$jpeg" ] && break; sleep 0.1; done
    if [ -s "$jpeg" ]; then
      kind=$(file -b "$jpeg")
      case "$kind" in JPEG*) ;; *) fail "bare.jpg is not a JPEG: $kind" ;; esac
      size=$(djpeg -pnm "$jpeg" | head -c 64 | sed -n '2p' | tr ' ' x)
      [ "$size" = "$camera" ] || fail "djpeg reads bare.jpg as ${size:-nothing}, expected $camera"
      echo "snapshot by the filter: $jpeg, $size, $kind"
    else
      fail "no bare.jpg was written; the folder holds: $(ls -A "$prog/Data/Snapshot")"
    fi
    [ ! -e "$prog/Data/Snapshot/bare.bmp" ] || fail "a bitmap bare.bmp was written as well"
  fi
fi

showing() { [ -n "$(journey_accessible "$app" "$1" box)" ]; }
# How far the picture's place in a panel screenshot is from the skin's sound picture stretched
# over it, as ImageMagick measures it (normalised RMSE, 0 for the same picture).
sound_picture_distance() {
  convert "$1" -crop "${bw}x${bh}+$((bx - px))+$((by - py))" +repage "$work/picture.png" &&
    convert "$panel_dir/Bmp/AdoImg.bmp" -resize "${bw}x${bh}!" "$work/sound.png" &&
    compare -metric RMSE "$work/picture.png" "$work/sound.png" null: 2>&1 |
      sed -n 's/.*(\([0-9.e-]*\)).*/\1/p'
}
# sound_picture_shown <file>: true when that screenshot shows the sound picture.
sound_picture_shown() {
  local distance
  distance=$(sound_picture_distance "$1")
  echo "sound picture distance in $(basename "$1"): ${distance:-none}"
  [ -n "$distance" ] && awk -v d="$distance" 'BEGIN { exit !(d < 0.03) }'
}
# open_file <path>: Open, the path typed into the open dialog.
open_file() {
  click "Open a file"
  local dialog
  dialog=$(dialog_over_panel Open)
  [ -n "$dialog" ] || return 1
  journey_type_name "$dialog" "$1"
  journey_wait_gone "$dialog" || fail "the open dialog stayed up for $1"
}

# 5. Sound off, video off: nothing to record. Then sound alone shows the sound picture.
sound_picture_shown "$shots/1-live.png" && fail "the live picture already looks like the sound picture"
click "Audio channel"
click "Video channel"
wait_state Record disabled "both channels off"
journey_screenshot "$panel" "$shots/9-channels-off.png"
sound_picture_shown "$shots/9-channels-off.png" && fail "with both channels off the sound picture shows"
click "Audio channel"
wait_state Record enabled "sound alone"
shown=
for _ in $(seq 30); do
  journey_screenshot "$panel" "$shots/10-sound-alone.png"
  sound_picture_shown "$shots/10-sound-alone.png" && { shown=1; break; }
  sleep 0.1
done
[ -n "$shown" ] || fail "sound on with video off does not show the sound picture"

# 6. Sound off again; opening a WAV turns it on, and Record can record.
click "Audio channel"
wait_state Record disabled "both channels off again"
open_file "$work/media/tone.wav"
wait_state Play enabled "the opened WAV"
wait_state Record enabled "the opened WAV with both channels off before"
for _ in $(seq 50); do showing tone.wav && break; sleep 0.1; done
showing tone.wav || fail "the name label does not say tone.wav"
journey_screenshot "$panel" "$shots/11-wav-opened.png"
sound_picture_shown "$shots/11-wav-opened.png" || fail "the opened WAV does not show the sound picture"

# 7. A file the panel cannot read: a box says why, and the label no longer names the WAV.
refusal="This file format is not supported. Unable to open the file."
open_file "$work/media/cut.AVI"
box=$(journey_wait_window "Corvana Video Panel")
if [ -z "$box" ]; then
  fail "opening cut.AVI showed no box"
else
  showing "$refusal" || fail "the box for cut.AVI does not say \"$refusal\""
  journey_screenshot "$box" "$shots/12-refused-cut-avi.png"
  journey_press_return "$box" || fail "the box for cut.AVI stayed up"
  # One look: the label's old text is not waited for.
  /usr/bin/python3 "$journey_support_dir/accessible.py" "$app" tone.wav box >/dev/null 2>&1 &&
    fail "after cut.AVI was refused the name label still says tone.wav"
  wait_state Play disabled "the refused cut.AVI"
fi
journey_screenshot "$panel" "$shots/7-end.png"

journey_stop_panel
status=$?
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }

journey_finish "everyday journey"
