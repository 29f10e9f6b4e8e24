#!/bin/bash
# The real panel with the default skin set on a virtual X display (white root), once per size
# class: the window takes its mask's size, the root shows outside the outline, the page inside;
# a real click on Setup turns the page; VGA on a 640 x 480 screen sits at (-83, -55) with the
# controller in the screen's corner. Screenshots go to the given folder.
# Usage: layout_journey.sh <Skyvane program> <screenshot folder>
set -u
program=$1
shots=$2
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import convert
mkdir -p "$shots"
panel_dir=$(dirname "$program")
journey_begin

mkdir -p "$work/prog" "$work/run" "$work/config"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp -r "$panel_dir/Bmp" "$panel_dir/CtrlBmp" "$panel_dir/Cursors" "$work/prog/"

# run <label> <VdoSize> <screen WxH> <expected WxH>
# The built-in camera opens at the picture size of the class, since the camera's size decides it.
run() {
  local label=$1 size=$2 screen=$3 expected=$4
  local camera
  case $size in 0) camera=176x144 ;; 1) camera=352x288 ;; *) camera=640x480 ;; esac
  local window
  journey_start_display "$screen" -wr
  printf '[VideoSetup]\nVdoSize=%s\n' "$size" > "$work/prog/Skyvane.INI"
  journey_launch "$work/$label.log" "$work/prog" env CORVANA_DEVICES="builtin:1:$camera" QT_QPA_PLATFORM=xcb \
      XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" "$work/prog/Skyvane" /n
  window=$(journey_wait_window Corvana)
  if [ -z "$window" ]; then
    fail "$label" "no panel window"; cat "$work/$label.log"
    [ -n "$panel_pid" ] && journey_stop_panel
    return
  fi
  sleep 1.5
  local geometry x y
  geometry=$(journey_geometry "$window")
  IFS=, read -r x y <<< "$(journey_position "$window")"
  echo "$label: window at $x,$y size $geometry"
  [ "$geometry" = "$expected" ] || fail "$label" "window size $geometry, expected $expected"
  import -window root "$shots/$label.png"
  if [ "$size" != 2 ]; then
    # Outside the outline (the window's top-left corner) the white root shows; inside, the page.
    [ "$(journey_pixel $((x + 1)) $((y + 1)))" = "255,255,255" ] || fail "$label" "corner shows $(journey_pixel $((x + 1)) $((y + 1))), not the root"
    local inside
    inside=$(journey_pixel $((x + ${expected%x*} / 2)) $((y + 8)))
    [ "$inside" != "255,255,255" ] || fail "$label" "the page does not show inside the outline"
    # A real click on Setup (its place from the layout table at the reference size).
    local sx sy
    if [ "$size" = 0 ]; then sx=$((x + 372 + 17)); sy=$((y + 43 + 6)); else sx=$((x + 484 + 17)); sy=$((y + 35 + 6)); fi
    xdotool mousemove "$sx" "$sy" click 1
    sleep 0.8
    import -window root "$shots/$label-options.png"
    if cmp -s <(convert "$shots/$label.png" rgb:-) <(convert "$shots/$label-options.png" rgb:-); then
      fail "$label" "Setup did not turn the page"
    fi
  else
    local controller cgeom
    controller=$(journey_wait_window Controler)
    [ -n "$controller" ] || fail "$label" "no controller window"
    if [ -n "$controller" ]; then
      cgeom=$(journey_position "$controller")
      echo "$label: controller at $cgeom"
      if [ "$screen" = 640x480 ]; then
        [ "$cgeom" = "325,385" ] || fail "$label" "controller at $cgeom, expected 325,385"
        [ "$x,$y" = "-83,-55" ] || fail "$label" "panel at $x,$y, expected -83,-55"
      fi
      # The controller's setup button turns its page.
      IFS=, read -r cx cy <<< "$cgeom"
      import -window root "$shots/$label-main.png"
      xdotool mousemove $((cx + 245 + 20)) $((cy + 10 + 7)) click 1
      sleep 0.8
      import -window root "$shots/$label-options.png"
      if cmp -s <(convert "$shots/$label-main.png" rgb:-) <(convert "$shots/$label-options.png" rgb:-); then
        fail "$label" "the controller's Setup did not turn its page"
      fi
    fi
  fi
  journey_stop_panel
  local status=$?
  [ "$status" -eq 0 ] || { fail "$label" "exit status $status"; cat "$work/$label.log"; }
}

run small 0 1024x768 494x312
run big 1 1024x768 630x455
run vga 2 1280x1024 760x600
run vga640 2 640x480 760x600

journey_finish "layout journey"
