#!/bin/bash
# The real panel with the default skin set on a virtual X display (white root), once per size
# class: the window takes its mask's size, the root shows outside the outline, the page inside;
# a real click on Setup turns the page; VGA on a 640 x 480 screen sits at (-83, -55) with the
# controller in the screen's corner. Screenshots go to the given folder.
# Usage: layout_journey.sh <Skyvane program> <screenshot folder>
set -u
program=$1
shots=$2
for tool in Xvfb xdotool import convert; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed"
    exit 77
  fi
done
mkdir -p "$shots"
panel_dir=$(dirname "$program")
work=$(mktemp -d)
xvfb_pid=
panel_pid=
cleanup() {
  [ -n "$panel_pid" ] && kill -KILL "$panel_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL ($1): $2"; failures=$((failures + 1)); }

start_display() {  # <WxH>
  [ -n "$xvfb_pid" ] && { kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null; }
  rm -f "$work/display"
  Xvfb -displayfd 5 -screen 0 "$1x24" -wr -nolisten tcp 5>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=:$(head -n1 "$work/display")
}

mkdir -p "$work/prog" "$work/run" "$work/config"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp -r "$panel_dir/Bmp" "$panel_dir/CtrlBmp" "$panel_dir/Cursors" "$work/prog/"

# The colour of screen pixel x,y as "r,g,b".
pixel() {
  import -window root -depth 8 -crop 1x1+"$1"+"$2" txt:- 2>/dev/null | sed -n '2s/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1,\2,\3/p'
}

find_window() {  # <title> -> id
  local w=
  for _ in $(seq 300); do
    w=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)
    [ -n "$w" ] && break
    # A panel that has already ended shows no window.
    [ -n "$panel_pid" ] && ! kill -0 "$panel_pid" 2>/dev/null && break
    sleep 0.1
  done
  echo "$w"
}

# run <label> <VdoSize> <screen WxH> <expected WxH>
# The built-in camera opens at the picture size of the class, since the camera's size decides it.
run() {
  local label=$1 size=$2 screen=$3 expected=$4
  local camera
  case $size in 0) camera=176x144 ;; 1) camera=352x288 ;; *) camera=640x480 ;; esac
  local window attempt
  # A display that another test's server took over at the same moment is met by a second try.
  for attempt in 1 2; do
    start_display "$screen"
    printf '[VideoSetup]\nVdoSize=%s\n' "$size" > "$work/prog/Skyvane.INI"
    (cd "$work/prog" && exec env CORVANA_DEVICES="builtin:1:$camera" QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" \
        XDG_CONFIG_HOME="$work/config" "$work/prog/Skyvane" /n) > "$work/$label.log" 2>&1 &
    panel_pid=$!
    window=$(find_window Corvana)
    [ -n "$window" ] && break
    grep -q "could not connect to display" "$work/$label.log" || break
    wait "$panel_pid" 2>/dev/null
    panel_pid=
    echo "$label: display $DISPLAY refused the panel; again on a new display"
  done
  if [ -z "$window" ]; then
    fail "$label" "no panel window"; cat "$work/$label.log"
    [ -n "$panel_pid" ] && { kill -TERM "$panel_pid"; wait "$panel_pid"; }
    panel_pid=; return
  fi
  sleep 1.5
  local geometry x y
  geometry=$(xdotool getwindowgeometry "$window" | sed -n 's/.*Geometry: //p')
  IFS=, read -r x y <<< "$(xdotool getwindowgeometry "$window" | sed -n 's/.*Position: \(-*[0-9]*,-*[0-9]*\).*/\1/p')"
  echo "$label: window at $x,$y size $geometry"
  [ "$geometry" = "$expected" ] || fail "$label" "window size $geometry, expected $expected"
  import -window root "$shots/$label.png"
  if [ "$size" != 2 ]; then
    # Outside the outline (the window's top-left corner) the white root shows; inside, the page.
    [ "$(pixel $((x + 1)) $((y + 1)))" = "255,255,255" ] || fail "$label" "corner shows $(pixel $((x + 1)) $((y + 1))), not the root"
    local inside
    inside=$(pixel $((x + ${expected%x*} / 2)) $((y + 8)))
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
    controller=$(find_window Controler)
    [ -n "$controller" ] || fail "$label" "no controller window"
    if [ -n "$controller" ]; then
      cgeom=$(xdotool getwindowgeometry "$controller" | sed -n 's/.*Position: \([0-9]*,[0-9]*\).*/\1/p')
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
  kill -TERM "$panel_pid"
  wait "$panel_pid"
  local status=$?
  panel_pid=
  [ "$status" -eq 0 ] || { fail "$label" "exit status $status"; cat "$work/$label.log"; }
}

run small 0 1024x768 494x312
run big 1 1024x768 630x455
run vga 2 1280x1024 760x600
run vga640 2 640x480 760x600

[ "$failures" -eq 0 ] && echo "layout journey passed"
exit $(( failures > 0 ))
