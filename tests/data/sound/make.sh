#!/usr/bin/env bash
# Makes the sound test files with sox (not with our code), so that our GSM decoder and WAV reader
# are checked against someone else's writer and decoder.
#   sweep11025_gsm.wav   GSM 6.10 WAV at 11025 Hz: a 1.2 s sweep with a little noise, by sox
#   sweep11025_gsm.raw   sox's own decoding of it: raw 16-bit signed little-endian mono
#   tone8000_gsm.wav / .raw   the same at 8000 Hz with a 700 Hz tone
#   tone22050_stereo16.wav  0.5 s of a 1 kHz tone, PCM 16-bit stereo 22050 Hz (WAV reader, virtual input) (undithered: both channels alike)
#   tone8000_pcm8.wav    0.25 s of a 500 Hz tone, PCM 8-bit mono 8000 Hz
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
sox -n -r 11025 -c 1 -b 16 /tmp/sweep.wav synth 1.2 sine 200-3000 synth 1.2 whitenoise mix vol 0.6
sox /tmp/sweep.wav -e gsm-full-rate sweep11025_gsm.wav
sox sweep11025_gsm.wav -t raw -e signed-integer -b 16 -L sweep11025_gsm.raw
sox -n -r 8000 -c 1 -b 16 /tmp/tone.wav synth 0.8 sine 700 vol 0.5
sox /tmp/tone.wav -e gsm-full-rate tone8000_gsm.wav
sox tone8000_gsm.wav -t raw -e signed-integer -b 16 -L tone8000_gsm.raw
sox -D -n -r 22050 -c 2 -b 16 tone22050_stereo16.wav synth 0.5 sine 1000 vol 0.5
sox -n -r 8000 -c 1 -b 8 -e unsigned-integer tone8000_pcm8.wav synth 0.25 sine 500 vol 0.5
rm -f /tmp/sweep.wav /tmp/tone.wav
