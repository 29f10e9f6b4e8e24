#!/bin/bash
# Start-up time of the panel: from the start of the program to its window mapped on a virtual
# X display, median of 10 starts with the built-in devices, against the message player of
# `vmsg play` showing a one-second message in the same run. Prints both medians and the ratio
# (the panel should need at most twice the player's time).
# Usage: panel_start.sh <Skyvane program> <vmsg program> [starts]
set -u
panel=$1
vmsg=$2
starts=${3:-10}
for tool in Xvfb xdotool; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 0; }
done

work=$(mktemp -d)
xvfb_pid=
trap '[ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$work/display")
export CORVANA_DEVICES=builtin QT_QPA_PLATFORM=xcb XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
mkdir -p "$work/run" "$work/config" "$work/prog"
chmod 700 "$work/run"
cp "$panel" "$work/prog/Skyvane"
message="$work/one-second.exe"
"$vmsg" record --seconds 1 -o "$message" >/dev/null || { echo "FAIL: no one-second message"; exit 1; }

now_ms() { date +%s%3N; }

# time_to_window <title> <command...>: milliseconds from the start to a visible window of that
# title; the program is then ended.
time_to_window() {
  local title=$1
  shift
  local start pid window=
  start=$(now_ms)
  "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    window=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.005
  done
  local elapsed=$(( $(now_ms) - start ))
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -n "$window" ] && echo "$elapsed" || echo "FAIL"
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }

: > "$work/panel.ms"
: > "$work/player.ms"
for _ in $(seq "$starts"); do
  time_to_window Corvana "$work/prog/Skyvane" /n >> "$work/panel.ms"
  time_to_window one-second.exe "$vmsg" play "$message" >> "$work/player.ms"
done
if grep -q FAIL "$work/panel.ms" "$work/player.ms"; then echo "FAIL: a window did not show"; exit 1; fi
panel_ms=$(median < "$work/panel.ms")
player_ms=$(median < "$work/player.ms")
echo "panel start to window: median ${panel_ms} ms of $starts ($(tr '\n' ' ' < "$work/panel.ms"))"
echo "vmsg play to window:   median ${player_ms} ms of $starts ($(tr '\n' ' ' < "$work/player.ms"))"
awk -v a="$panel_ms" -v b="$player_ms" 'BEGIN { printf "ratio panel / player: %.2f (target at most 2)\n", a / b }'
