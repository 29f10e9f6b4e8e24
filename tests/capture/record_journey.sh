#!/bin/bash
# A recording as a user makes it: the real panel on a virtual X display with the built-in
# camera and sound card, "Record" and "Stop" found by their accessible names and clicked
# through the X server, five seconds apart. The panel then holds the message: its working files
# make a message that vmsg accepts, the assembled file is gone, the window is photographed, and
# the panel ends by SIGTERM with status 0.
# Usage: record_journey.sh <Skyvane program> <screenshot.png>
set -u
program=$1
screenshot=$2
here=$(cd "$(dirname "$0")" && pwd)
panel_dir=$(dirname "$program")
for tool in Xvfb xdotool import dbus-daemon; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (scripts/packages.txt lists it)"
    exit 77
  fi
done
launcher=/usr/libexec/at-spi-bus-launcher
if [ ! -x "$launcher" ] || ! /usr/bin/python3 -c "import gi; gi.require_version('Atspi', '2.0')" 2>/dev/null; then
  echo "SKIP: the accessibility bus or its Python binding is not installed"
  exit 77
fi

work=$(mktemp -d)
xvfb_pid=
panel_pid=
bus_pid=
launcher_pid=
cleanup() {
  [ -n "$panel_pid" ] && kill -KILL "$panel_pid" 2>/dev/null
  [ -n "$launcher_pid" ] && kill "$launcher_pid" 2>/dev/null
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $1"; failures=$((failures + 1)); }

Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n1 "$work/display")

# A session bus of our own with the accessibility bus on it.
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | {
  read -r address; read -r pid; echo "export DBUS_SESSION_BUS_ADDRESS='$address'; bus_pid=$pid"; })"
"$launcher" --launch-immediately >/dev/null 2>&1 &
launcher_pid=$!

mkdir -p "$work/prog" "$work/run" "$work/config"
chmod 700 "$work/run"
cp "$program" "$work/prog/Skyvane"
cp "$panel_dir/_VExtract.exe" "$work/prog/"

(cd "$work/prog" && exec env CORVANA_DEVICES=builtin:1:176x144 QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
    XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config" "$work/prog/Skyvane" /n) > "$work/panel.log" 2>&1 &
panel_pid=$!

window=
for _ in $(seq 300); do
  window=$(xdotool search --onlyvisible --name '^Corvana$' 2>/dev/null | head -n1)
  [ -n "$window" ] && break
  kill -0 "$panel_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$window" ] || { echo "FAIL: no panel window"; cat "$work/panel.log"; exit 1; }
sleep 1

# click <accessible name>: a real click at the centre of the control of that name.
click() {
  local where=
  for _ in $(seq 50); do
    where=$(/usr/bin/python3 "$here/accessible_center.py" "Corvana Video Panel" "$1" 2>/dev/null) && break
    sleep 0.2
  done
  if [ -z "$where" ]; then
    fail "no control named $1"
    return 1
  fi
  echo "clicking $1 at $where"
  # shellcheck disable=SC2086
  xdotool mousemove $where click 1
}

click Record
sleep 5
click Stop
# The panel assembles the message and reads it in; the working files stay until it closes.
for _ in $(seq 100); do
  [ -s "$work/prog/ovAviFile.dat" ] && [ ! -e "$work/prog/Data/Video/AfterVideoStop.exe" ] && break
  sleep 0.1
done
sleep 1
import -window "$window" "$screenshot"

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

kill -TERM "$panel_pid"
wait "$panel_pid"
status=$?
panel_pid=
[ "$status" -eq 0 ] || { fail "exit status $status"; cat "$work/panel.log"; }

[ "$failures" -eq 0 ] && echo "record journey passed"
exit $(( failures > 0 ))
