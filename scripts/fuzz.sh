#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each one briefly
# (FUZZ_SECONDS each, 20 by default). A crash or a broken invariant fails
# the script and leaves the input that caused it in build-fuzz/findings/.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ ! -f tests/fuzz/CMakeLists.txt ]; then
  echo "no fuzz targets"
  exit 0
fi

jobs=$(nproc 2>/dev/null || echo 2)
[ "$jobs" -gt 2 ] && jobs=2
build=build-fuzz
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ -DBRENNOCK_FUZZ=ON \
  -DBRENNOCK_BUILD_TESTS=OFF -DBRENNOCK_BUILD_BENCH=OFF
cmake --build "$build" -j "$jobs"

seconds=${FUZZ_SECONDS:-20}
findings="$PWD/$build/findings"
mkdir -p "$findings"
for f in "$build"/bin/fuzz_*; do
  [ -x "$f" ] || continue
  name=$(basename "$f")
  corpus=$(mktemp -d)
  seeds=()
  # Hand-written seeds are read, never written to.
  [ -d "tests/fuzz/corpus/${name#fuzz_}" ] && seeds=("tests/fuzz/corpus/${name#fuzz_}")
  echo "== $name for ${seconds}s"
  status=0
  "$f" -max_total_time="$seconds" -max_len=256 -artifact_prefix="$findings/$name-" \
    "$corpus" "${seeds[@]}" || status=$?
  rm -rf "$corpus"
  if [ "$status" -ne 0 ]; then
    echo "$name failed; see $findings" >&2
    exit "$status"
  fi
done
