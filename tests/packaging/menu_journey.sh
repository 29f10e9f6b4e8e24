#!/bin/bash
# The installed panel started the way a desktop starts it: GIO's launcher (`gio launch`, what
# GNOME's menus and file managers use) runs the menu entry's Exec line. First from the menu,
# with no file; then "Open with" on a message while the panel runs: the second start hands the
# file to the running panel and ends, and the panel shows the message, ready to play. Played by
# a real click; screenshots of each step are kept.
# Usage: menu_journey.sh <build folder> <screenshot folder>
set -u
build=$1
shots=$2
. "$(dirname "$0")/../support/journey.sh"
journey_require Xvfb xdotool import gio cmake ffmpeg
journey_require_accessibility
mkdir -p "$shots"
journey_begin

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 ||
  { cat "$work/install.log"; fail "cmake --install"; journey_finish "menu journey"; }
entry=$prefix/share/applications/example.corvana.Skyvane.desktop
# An 8 s message (long enough to be seen playing) of the Big class the panel starts in on the
# built-in camera, made by the installed vmsg from an AVI of ffmpeg's.
ffmpeg -nostdin -v error -f lavfi -i testsrc=size=352x288:rate=15 -f lavfi \
  -i sine=frequency=440:sample_rate=11025 -t 8 -c:v mpeg4 -c:a pcm_s16le "$work/greeting.avi" &&
  "$prefix/bin/vmsg" convert "$work/greeting.avi" -o "$work/greeting.exe" >"$work/convert.log" 2>&1 ||
  { fail "the message: $(cat "$work/convert.log")"; journey_finish "menu journey"; }

journey_start_display 1024x768
journey_start_accessibility
home=$work/home
mkdir -p "$home" "$work/run"
chmod 700 "$work/run"
app="Corvana Video Panel"

# A desktop's launcher, with a desktop session's environment and the installed commands on PATH.
launch() {
  env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$home" DISPLAY="$DISPLAY" \
    DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" XDG_RUNTIME_DIR="$work/run" \
    QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 CORVANA_DEVICES=builtin \
    LSAN_OPTIONS="${LSAN_OPTIONS:-}" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
    gio launch "$entry" "$@" >>"$work/launch.log" 2>&1
}
panels() { pgrep -f "^$prefix/bin/../lib/corvana/Skyvane" | sort; }

# 1. From the menu.
launch || fail "gio launch refused the menu entry: $(cat "$work/launch.log")"
panel=""
for _ in $(seq 300); do
  panel=$(xdotool search --onlyvisible --name '^Corvana' 2>/dev/null | head -n1)
  [ -n "$panel" ] && break
  sleep 0.1
done
[ -n "$panel" ] || { fail "no panel window after the menu start"; journey_finish "menu journey"; }
first=$(panels)
[ "$(wc -l <<<"$first")" -eq 1 ] || fail "the menu start left $(wc -l <<<"$first") panels"
journey_on_exit "$first"
journey_wait_state "$app" Record enabled 300 || fail "the panel started from the menu is not ready"
journey_screenshot "$panel" "$shots/1-from-menu.png"

# 2. "Open with" on a message while the panel runs.
launch "$work/greeting.exe" || fail "gio launch refused the message: $(cat "$work/launch.log")"
[ -n "$(journey_accessible "$app" "greeting.exe" box)" ] ||
  fail "the running panel does not show the message handed over"
for _ in $(seq 100); do [ "$(panels)" = "$first" ] && break; sleep 0.1; done
[ "$(panels)" = "$first" ] || fail "the second start did not end, or replaced the panel: $(panels)"
journey_wait_state "$app" Play enabled 100 || fail "the message handed over cannot be played"
journey_click_accessible "$app" Play
journey_wait_state "$app" Record disabled 100 || fail "Play did not start the message"
journey_screenshot "$panel" "$shots/2-message-opened.png"


kill -TERM "$first" 2>/dev/null
for _ in $(seq 100); do kill -0 "$first" 2>/dev/null || break; sleep 0.1; done
kill -0 "$first" 2>/dev/null && fail "the panel did not end on SIGTERM"
grep -q "ERROR: AddressSanitizer\|runtime error" "$work/launch.log" &&
  fail "a sanitizer report: $(cat "$work/launch.log")"
journey_finish "menu journey"
