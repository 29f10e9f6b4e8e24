#!/usr/bin/env bash
# check-plain-link.sh PROGRAM ARCHIVE: PROGRAM (built from the message core and GoogleTest only)
# needs no shared library beyond the C and C++ runtimes (and the sanitizers' runtimes in a
# sanitizer build), and ARCHIVE (the core) leaves no Qt symbol undefined.
set -euo pipefail
program="$1"
archive="$2"
status=0
while read -r library; do
  case "$library" in
    libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.* | ld-linux*.so.* | libasan.so.* | libubsan.so.* | libpthread.so.* | libdl.so.* | librt.so.*) ;;
    *) echo "$program needs $library, which is neither the C nor the C++ runtime"; status=1 ;;
  esac
done < <(readelf -d "$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
qt="$(nm -C -u "$archive" | grep -E '\bQ[A-Z][A-Za-z]+(::|[ (<])|\bq[A-Z][A-Za-z]+\(|\bqt_' || true)"
if [[ -n "$qt" ]]; then
  echo "$archive asks for Qt symbols:"
  echo "$qt"
  status=1
fi
exit "$status"
