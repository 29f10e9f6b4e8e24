#!/usr/bin/env bash
# Makes the small H.263 streams used by the decoder tests with the ffmpeg command line: smooth
# moving gradients keep them a few KB. Larger streams of other sizes are made by the tests
# themselves in the build folder.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")"
ff() { ffmpeg -hide_banner -loglevel error -y "$@"; }
# Baseline H.263, QCIF, an intra picture every 4 pictures.
ff -f lavfi -i "gradients=size=176x144:rate=15:speed=0.05:seed=7" -frames:v 10 \
   -c:v h263 -g 4 -q:v 16 qcif-baseline.h263
# H.263+ (custom picture format), 160x120, with unrestricted vectors, alternative inter VLC and
# advanced intra coding.
ff -f lavfi -i "gradients=size=160x120:rate=15:speed=0.05:seed=11" -frames:v 10 \
   -c:v h263p -g 4 -q:v 16 -umv 1 -aiv 1 -flags +aic qqvga-plus.h263
