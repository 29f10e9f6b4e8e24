#!/bin/bash
# The player stub's pictures on a real X server, by both ways of putting them there: shared
# memory (Xvfb offers it) and strips (an Xvfb started without the extension). Each time a
# 176x144 message is paused after a few pictures, the window is captured with ImageMagick and
# compared with ffmpeg's own decoding of that picture, scaled 2x; the stub must say which way
# it drew, and end with exit code 0 on Escape.
# Usage: stub_drawing.sh <_VExtract.exe> <vmsg> <message test data folder>
# Exit 77 (skipped) without Xvfb, xdotool, ImageMagick, ffmpeg or python3.
set -u
stub=$1
vmsg=$2
data=$3
for tool in Xvfb xdotool import ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
xvfb_pid=
player_pid=
cleanup() {
  [ -n "$player_pid" ] && kill "$player_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$vmsg" make --stub "$stub" --video "$data/video.dat" --sound "$data/sound.wav" --size 176x144 \
  -o "$work/hello.exe" >/dev/null || { echo "FAIL: vmsg make"; exit 1; }
# The same pictures as one H.263 stream, decoded by ffmpeg at the window's size.
python3 - "$data/video.dat" "$work/pictures.h263" <<'PY'
import struct, sys
data = open(sys.argv[1], 'rb').read()
out, at = bytearray(), 0
while at + 8 <= len(data):
    length = struct.unpack_from('<I', data, at)[0]
    if length < 8 or at + length > len(data): break
    out += data[at + 8:at + length]; at += length
open(sys.argv[2], 'wb').write(out)
PY
ffmpeg -nostdin -loglevel error -f h263 -i "$work/pictures.h263" \
  -vf scale=352:288:flags=bicubic -pix_fmt rgb24 -f rawvideo "$work/expected.rgb" ||
  { echo "FAIL: ffmpeg cannot decode the pictures"; exit 1; }

# <name> <what the stub says about its drawing> [Xvfb arguments...]
check_drawing() {
  local name=$1 says=$2
  shift 2
  : > "$work/display"
  Xvfb -displayfd 5 -screen 0 640x480x24 -nolisten tcp "$@" 5>"$work/display" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(head -n1 "$work/display")
  rm -f "$work/trace" "$work/shot.rgb"
  CORVANA_DEVICES=builtin CORVANA_STUB_VERBOSE=1 CORVANA_STUB_TRACE="$work/trace" \
    "$work/hello.exe" 2>"$work/err" &
  player_pid=$!
  local window= _
  for _ in $(seq 200); do
    [ -s "$work/trace" ] && [ "$(wc -l < "$work/trace")" -ge 3 ] &&
      window=$(xdotool search --name "^Video message" 2>/dev/null | head -n1) &&
      [ -n "$window" ] && break
    sleep 0.02
  done
  if [ -z "$window" ]; then
    fail "$name: no window with three pictures shown"
  else
    xdotool key --window "$window" space 2>/dev/null
    sleep 0.5
    local frame
    frame=$(tail -n1 "$work/trace" | cut -d' ' -f1)
    import -window "$window" -depth 8 rgb:"$work/shot.rgb"
    sleep 0.2
    [ "$(tail -n1 "$work/trace" | cut -d' ' -f1)" = "$frame" ] || fail "$name: the pause did not hold"
    python3 - "$work/shot.rgb" "$work/expected.rgb" "$frame" "$name" <<'PY' || failures=$((failures + 1))
import sys
shot = open(sys.argv[1], 'rb').read()
size = 352 * 288 * 3
frame = int(sys.argv[3])
expected = open(sys.argv[2], 'rb').read()[frame * size:(frame + 1) * size]
if len(shot) != size or len(expected) != size:
    sys.exit(f'FAIL: {sys.argv[4]}: window {len(shot)} bytes, expected {size}')
differ = sum(abs(a - b) for a, b in zip(shot, expected)) / size
# Colour conversion may round differently; a wrong picture, order or offset is far off.
print(f'{sys.argv[4]}: picture {frame}, mean difference {differ:.2f}')
if differ > 3:
    sys.exit(f'FAIL: {sys.argv[4]}: the window is not picture {frame}')
PY
    xdotool key --window "$window" Escape 2>/dev/null
  fi
  local status=0
  for _ in $(seq 100); do kill -0 "$player_pid" 2>/dev/null || break; sleep 0.1; done
  wait "$player_pid" || status=$?
  player_pid=
  [ "$status" = 0 ] || fail "$name: exit code $status: $(cat "$work/err")"
  grep -q "$says" "$work/err" || fail "$name: it did not say \"$says\": $(cat "$work/err")"
  kill "$xvfb_pid" 2>/dev/null
  wait "$xvfb_pid" 2>/dev/null
  xvfb_pid=
}

check_drawing "shared memory" "pictures through shared memory"
check_drawing "server without shared memory" "pictures in strips (the display offers no shared memory)" \
  -extension MIT-SHM
[ "$failures" = 0 ] && echo "OK" || exit 1
