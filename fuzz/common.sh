# The start shared by the fuzz/run-* scripts, sourced with the script's arguments:
#   source "$(dirname "${BASH_SOURCE[0]}")/common.sh" "$@"
# Sets root (the source tree) and seconds (the first argument, default 60) for each fuzz target.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-60}"

# fuzz_build DIR TARGET...: configures build/DIR once with clang and the fuzzer and sanitizer
# flags, builds the given targets, and sets build (that folder) and seeds (its seeds folder).
# The fuzzers write their temporary files into the build folder.
fuzz_build() {
  build="$root/build/$1"
  shift
  seeds="$build/seeds"
  local flags="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  if [[ ! -f "$build/build.ninja" ]]; then
    CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DCORVANA_FUZZ=ON -DCORVANA_TESTS=OFF -DCORVANA_WERROR=ON -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags"
  fi
  cmake "$build" -DCORVANA_WERROR=ON >/dev/null  # also for a build folder made before the option
  cmake --build "$build" --target "$@"
  export TMPDIR="$build"
}
