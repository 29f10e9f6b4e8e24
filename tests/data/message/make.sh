#!/usr/bin/env bash
# Makes the message test data with tools that are not ours:
#   video.dat    an H.263 stream from ffmpeg (176x144, 15 pictures/s, 1 s), split at picture
#                start codes into frame records with 32-bit lengths and rising times
#   video16.dat  the same pictures in frame records with 16-bit lengths (older messages)
#   sound.wav    a 1 s 440 Hz tone from sox as GSM 6.10 WAV (11025 Hz), rewritten to the 48-byte
#                layout: RIFF, a 20-byte format chunk, then the data chunk (sox adds a fact chunk
#                and a pad byte after the last 65-byte block; both are dropped)
# Run from anywhere; writes next to this script.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

ffmpeg -nostdin -v error -f lavfi -i testsrc=size=176x144:rate=15 -t 1 -c:v h263 -f h263 "$work/pictures.h263"
sox -n -r 11025 -c 1 -e gsm-full-rate "$work/tone.wav" synth 1 sine 440

python3 - "$work/pictures.h263" "$work/tone.wav" "$here" <<'PY'
import struct, sys
pictures_path, wav_path, out = sys.argv[1], sys.argv[2], sys.argv[3]

stream = open(pictures_path, 'rb').read()
# A picture starts with the 22-bit start code 0000 0000 0000 0000 1000 00, byte aligned here.
starts = [i for i in range(len(stream) - 2)
          if stream[i] == 0 and stream[i + 1] == 0 and (stream[i + 2] & 0xFC) == 0x80]
assert starts and starts[0] == 0, 'stream does not begin with a picture'
pictures = [stream[a:b] for a, b in zip(starts, starts[1:] + [len(stream)])]
times = [k * 1000 // 15 for k in range(len(pictures))]

with open(f'{out}/video.dat', 'wb') as f:
    for picture, t in zip(pictures, times):
        f.write(struct.pack('<II', 8 + len(picture), t) + picture)
with open(f'{out}/video16.dat', 'wb') as f:
    for picture, t in zip(pictures, times):
        assert 8 + len(picture) < 0x10000
        f.write(struct.pack('<HHI', 8 + len(picture), 8, t) + picture)

wav = open(wav_path, 'rb').read()
assert wav[0:4] == b'RIFF' and wav[8:12] == b'WAVE'
chunks, pos = {}, 12
while pos + 8 <= len(wav):
    name, size = wav[pos:pos + 4], struct.unpack('<I', wav[pos + 4:pos + 8])[0]
    chunks[name] = wav[pos + 8:pos + 8 + size]
    pos += 8 + size + (size & 1)
fmt, data = chunks[b'fmt '], chunks[b'data']
assert len(fmt) == 20 and struct.unpack('<H', fmt[0:2])[0] == 0x31, 'not a GSM 6.10 WAV'
block_align = struct.unpack('<H', fmt[12:14])[0]
data = data[:len(data) // block_align * block_align]
with open(f'{out}/sound.wav', 'wb') as f:
    f.write(b'RIFF' + struct.pack('<I', 40 + len(data)) + b'WAVEfmt ' + struct.pack('<I', 20) + fmt +
            b'data' + struct.pack('<I', len(data)) + data)
print(f'{len(pictures)} pictures, {len(stream)} bytes of H.263; {len(data)} bytes of GSM')
PY
