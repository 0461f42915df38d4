#!/usr/bin/env bash
# bench/scale_versus.sh [BASE]: whole runs of the current engine side by side
# with the engine of commit BASE (default: the last commit before the
# bar-by-bar fills were made fast). The engine of BASE is built from a copy of
# its sources under build/scale-old; the same bench/scale.cpp is linked to each.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
BUILD=${SEGRA_BUILD_DIR:-$ROOT/build}
BASE=${1:-350c9c6f7d81dafc6c61e729f0e21a234cae2ce6}
OLD=$BUILD/scale-old
JOBS=$(nproc 2>/dev/null || echo 2)

cmake --build "$BUILD" -j "$JOBS" --target scale >/dev/null
if [ "$(cat "$OLD/commit" 2>/dev/null)" != "$BASE" ]; then
  rm -rf "$OLD"
  mkdir -p "$OLD/src"
  git -C "$ROOT" archive "$BASE" | tar -x -C "$OLD/src"
  echo "$BASE" > "$OLD/commit"
fi
cmake -S "$OLD/src" -B "$OLD/build" -DCMAKE_BUILD_TYPE=Release -DSEGRA_APP=OFF -DSEGRA_CLI=OFF \
  -DSEGRA_TESTS=OFF -DSEGRA_BENCH=OFF >/dev/null
cmake --build "$OLD/build" -j "$JOBS" --target segra >/dev/null
# The same program and flags as the current build's, on the old engine.
c++ -std=c++20 -O3 -DNDEBUG -ffp-contract=off -I"$OLD/src/engine" "$ROOT/bench/scale.cpp" \
  "$OLD/build/engine/libsegra.a" -o "$OLD/scale"
mkdir -p "$ROOT/bench/results"
"$BUILD/bench/scale" --versus "$OLD/scale" --out "$ROOT/bench/results/scale_versus.csv"
