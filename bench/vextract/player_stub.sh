#!/bin/bash
# The player stub against its peers, measured in the same run:
# - its size (goal at most 1.5 MB);
# - start to the first picture (its window mapped on a virtual X display), median of 10 starts
#   of a one-second message, against `vmsg play` of the same message (goal at most 0.5x);
# - CPU time to play a 60 s 640x480 message against `ffmpeg -f null` decoding the same pictures
#   (goal at most 1.2x);
# - how late each picture is shown behind the sound position, on the built-in sound output that
#   consumes at the real rate (goal: 99th percentile at most 10 ms).
# Usage: player_stub.sh <_VExtract.exe> <vmsg program> [starts]
set -u
stub=$1
vmsg=$2
starts=${3:-10}
for tool in Xvfb xdotool ffmpeg python3; do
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
mkdir -p "$work/run" "$work/config"
chmod 700 "$work/run"

size=$(stat -c %s "$stub")
awk -v s="$size" 'BEGIN { printf "stub size: %d bytes (%.2f MB; goal at most 1.5 MB)\n", s, s / 1048576 }'

# --- start to the first picture -----------------------------------------------------------
message="$work/one-second.exe"
"$vmsg" record --seconds 1 -o "$message" >/dev/null || { echo "FAIL: no one-second message"; exit 1; }
now_ms() { date +%s%3N; }
time_to_window() {  # <title pattern> <command...>
  local title=$1
  shift
  local start pid window=
  start=$(now_ms)
  "$@" >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n1)
    [ -n "$window" ] && break
    sleep 0.005
  done
  local elapsed=$(( $(now_ms) - start ))
  kill -TERM "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  [ -n "$window" ] && echo "$elapsed" || echo "FAIL"
}
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : int((a[NR / 2] + a[NR / 2 + 1]) / 2)}'; }
: > "$work/stub.ms"
: > "$work/player.ms"
for _ in $(seq "$starts"); do
  time_to_window "^Video message" "$message" >> "$work/stub.ms"
  time_to_window "^one-second.exe\$" "$vmsg" play "$message" >> "$work/player.ms"
done
if grep -q FAIL "$work/stub.ms" "$work/player.ms"; then echo "FAIL: a window did not show"; exit 1; fi
stub_ms=$(median < "$work/stub.ms")
player_ms=$(median < "$work/player.ms")
echo "stub start to window:  median ${stub_ms} ms of $starts ($(tr '\n' ' ' < "$work/stub.ms"))"
echo "vmsg play to window:   median ${player_ms} ms of $starts ($(tr '\n' ' ' < "$work/player.ms"))"
awk -v a="$stub_ms" -v b="$player_ms" 'BEGIN { printf "ratio stub / vmsg play: %.2f (goal at most 0.5)\n", a / b }'

# --- 60 s of VGA: CPU time and lateness -------------------------------------------------------
ffmpeg -loglevel error -f lavfi -i "testsrc=size=640x480:rate=15" -f lavfi -i "sine=frequency=440:sample_rate=11025" \
  -t 60 -c:v mjpeg -q:v 3 -c:a pcm_s16le -ac 1 "$work/vga.avi" || { echo "FAIL: no AVI"; exit 1; }
"$vmsg" convert "$work/vga.avi" -o "$work/vga.exe" >/dev/null || { echo "FAIL: no VGA message"; exit 1; }
"$vmsg" extract "$work/vga.exe" --video "$work/vga.dat" >/dev/null || { echo "FAIL: cannot extract"; exit 1; }
# The same pictures as one H.263 stream for ffmpeg.
python3 - "$work/vga.dat" "$work/vga.h263" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
out, at = bytearray(), 0
while at + 8 <= len(data):
    length = struct.unpack_from('<I', data, at)[0]
    if length < 8 or at + length > len(data): break
    out += data[at + 8:at + length]; at += length
open(sys.argv[2], 'wb').write(out)
PY
cpu() {  # CPU seconds (user + system) of a command and its children
  python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
r = resource.getrusage(resource.RUSAGE_CHILDREN)
print("%.3f" % (r.ru_utime + r.ru_stime))' "$@"
}
stub_cpu=$(CORVANA_STUB_TRACE="$work/trace" cpu "$work/vga.exe")
ffmpeg_cpu=$(cpu ffmpeg -nostdin -threads 1 -f h263 -i "$work/vga.h263" -f null -)
frames=$(wc -l < "$work/trace")
echo "stub playing 60 s of 640x480 ($frames pictures shown): ${stub_cpu} s CPU"
echo "ffmpeg -f null on the same pictures:                 ${ffmpeg_cpu} s CPU"
awk -v a="$stub_cpu" -v b="$ffmpeg_cpu" 'BEGIN { printf "ratio stub / ffmpeg: %.2f (goal at most 1.2)\n", a / b }'
# Lateness: the sound position when a picture was shown, minus the picture's time.
awk '{ print $3 - $2 }' "$work/trace" | sort -n | awk '{ a[NR] = $1 } END {
  p = int(NR * 0.99); if (p < 1) p = 1; if (p > NR) p = NR
  printf "picture lateness behind the sound: median %.1f ms, p99 %.1f ms, max %.1f ms (goal p99 at most 10 ms)\n", a[int((NR + 1) / 2)], a[p], a[NR] }'
