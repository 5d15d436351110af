#!/usr/bin/env bash
# Takes the user guide's screenshots of the window under Xvfb, on a screen of
# a common laptop's size, and writes them into docs/ (or the folder given;
# --checks after it adds the window at its smallest and at its former size,
# and every place that must fit the screen or keep its labels whole).
# SCREEN=1920x1080 takes them on another screen; QT_SCALE_FACTOR=1.5 at a
# larger scale, BRENNOCK_DARK=1 in a dark palette (both for checks: the
# guide's pictures are taken at 1366x768, scale 1, light).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

out=${1:-docs}
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build-shots -DCMAKE_BUILD_TYPE=Release -DBRENNOCK_BUILD_TESTS=ON -DBRENNOCK_BUILD_BENCH=OFF
cmake --build build-shots -j "$jobs" --target ui_screenshots

mkdir -p "$out"
out=$(cd "$out" && pwd)
# The program reads FMMult.dat beside itself, in bin/.
cd build-shots/bin
QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 ${SCREEN:-1366x768}x24 -dpi 96" ./ui_screenshots "$out" "${@:2}"
