#!/usr/bin/env bash
# Project entry point: ./do <command>. Installs what is missing, builds, runs.
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${SEGRA_BUILD_DIR:-$ROOT/build}
ASAN_BUILD=${SEGRA_ASAN_BUILD_DIR:-$ROOT/build-asan}
JOBS=$(nproc 2>/dev/null || echo 2)

PACKAGES=(cmake g++ make libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev
          nlohmann-json3-dev libcli11-dev libfmt-dev fonts-dejavu-core ccache
          pybind11-dev python3-dev python3-pytest libcairo2-dev poppler-utils libcpp-httplib-dev pkg-config)
DEMO_PACKAGES=(xvfb xauth)
# libFuzzer comes with clang and its runtime library; only ./do fuzz needs them.
FUZZ_PACKAGES=(clang libclang-rt-14-dev)
# The browser page: Emscripten builds it, headless Chromium driven by Selenium tests it.
WEB_PACKAGES=(emscripten)
WEB_TEST_PACKAGES=(emscripten chromium chromium-driver python3-selenium)

install_packages() {
  local missing=()
  for p in "$@"; do
    if [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null)" != installed ]; then
      missing+=("$p")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get update -qq -o DPkg::Lock::Timeout=600
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=600 "${missing[@]}" >/dev/null
}

configure() { # dir, extra cmake args...
  local dir=$1; shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" >/dev/null
}

build() { # dir, extra cmake args...
  local dir=$1; shift
  configure "$dir" "$@"
  cmake --build "$dir" -j "$JOBS"
}

run_tests() { # dir
  (cd "$1" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$JOBS")
}

cmd=${1:-help}
shift || true
case "$cmd" in
  deps)
    install_packages "${PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}" ;;
  build)
    install_packages "${PACKAGES[@]}"
    build "$BUILD" ;;
  test)
    install_packages "${PACKAGES[@]}" "${WEB_TEST_PACKAGES[@]}"
    build "$BUILD"
    run_tests "$BUILD"
    # A second build under the sanitizers catches memory and UB faults the
    # optimised build hides; benchmarks and the demo are left out to save time,
    # and the browser page, whose WebAssembly build is the same in both.
    build "$ASAN_BUILD" -DCMAKE_BUILD_TYPE=Debug -DSEGRA_SANITIZE=ON -DSEGRA_BENCH=OFF -DSEGRA_SHARED_TESTS=OFF \
      -DSEGRA_WEB=OFF
    (export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
     export LSAN_OPTIONS=suppressions=$ROOT/tests/lsan.supp
     run_tests "$ASAN_BUILD") ;;
  run)
    install_packages "${PACKAGES[@]}"
    build "$BUILD"
    if [ -x "$BUILD/cli/segra" ]; then
      mkdir -p "$BUILD/example"
      "$BUILD/cli/segra" solve "$ROOT/examples/window-frames.json" \
        --svg "$BUILD/example/window-frames.svg" --json "$BUILD/example/window-frames.plan.json" \
        --csv "$BUILD/example/window-frames.cuts.csv" --saw-list "$BUILD/example/window-frames.saw.txt" \
        --pdf "$BUILD/example/window-frames.pdf" "$@"
      echo "cutting diagram: $BUILD/example/window-frames.svg"
    else
      echo "segra: the engine builds; no command-line tool exists yet, so nothing runs."
    fi ;;
  web)
    # ./do web [--serve]: the page, one self-contained file (build/web/segra.html).
    install_packages "${PACKAGES[@]}" "${WEB_PACKAGES[@]}"
    configure "$BUILD" -DSEGRA_WEB=ON
    cmake --build "$BUILD" --target web
    page="$BUILD/web/segra.html"
    echo "the page: $page (open it in a browser; it needs no server)"
    if [ "${1:-}" = "--serve" ]; then
      echo "serving it on http://127.0.0.1:8000/segra.html (Ctrl-C ends)"
      exec python3 -m http.server 8000 --bind 127.0.0.1 --directory "$BUILD/web"
    fi ;;
  python)
    # The module and its wheel under build/python; nothing is installed system-wide.
    install_packages "${PACKAGES[@]}"
    configure "$BUILD"
    cmake --build "$BUILD" -j "$JOBS" --target segra_python segra_wheel
    echo "try it: PYTHONPATH=$BUILD/python python3 -c 'import segra; help(segra.solve)'" ;;
  demo)
    install_packages "${PACKAGES[@]}"
    configure "$BUILD"
    cmake --build "$BUILD" -j "$JOBS" --target segrademo
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
      # No screen here: bring a virtual one so that the window can still be run.
      install_packages "${DEMO_PACKAGES[@]}"
      echo "segrademo needs a display and none is set. On a virtual screen:" >&2
      echo "  xvfb-run -a -s '-screen 0 1280x800x24' ./do demo" >&2
      exit 1
    fi
    "$BUILD/app/segrademo" "$@" ;;
  bench)
    install_packages "${PACKAGES[@]}"
    build "$BUILD"
    for b in "$BUILD"/bench/bench_*; do [ -x "$b" ] && "$b"; done
    # Whole runs; the quality benchmark reads the shared instances where they
    # lie and takes its options from the command line (e.g. --limit 5).
    export SEGRA_SHARED_DIR=${SEGRA_SHARED_DIR:-$ROOT/../shared}
    if [ -x "$BUILD/bench/scale" ]; then "$BUILD/bench/scale"; fi
    # The same jobs on the engine before its fills were made fast, side by side.
    if [ -x "$BUILD/bench/scale" ]; then SEGRA_BUILD_DIR="$BUILD" "$ROOT/bench/scale_versus.sh" || true; fi
    if [ -x "$BUILD/bench/quality" ]; then "$BUILD/bench/quality" "$@"; fi
    # The example through the Python module against the tool's own run.
    if [ -d "$BUILD/python/segra" ] && [ -x "$BUILD/cli/segra" ]; then
      PYTHONPATH="$BUILD/python" /usr/bin/python3 "$ROOT/bench/python_module.py" --tool "$BUILD/cli/segra"
    fi ;;
  fuzz)
    # ./do fuzz [seconds per target]: every libFuzzer target under ASan and
    # UBSan, from the committed seeds; new inputs stay in the build folder.
    install_packages "${PACKAGES[@]}" "${FUZZ_PACKAGES[@]}"
    seconds=${1:-60}
    FUZZ_BUILD=${SEGRA_FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
    cmake -S "$ROOT/fuzz" -B "$FUZZ_BUILD" -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$FUZZ_BUILD" -j "$JOBS"
    mkdir -p "$FUZZ_BUILD/artifacts"
    failed=()
    for seeds in "$ROOT"/fuzz/corpus/*/; do
      t=$(basename "$seeds")
      mkdir -p "$FUZZ_BUILD/corpus/$t"
      log="$FUZZ_BUILD/fuzz_$t.log"
      if "$FUZZ_BUILD/fuzz_$t" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
          -artifact_prefix="$FUZZ_BUILD/artifacts/$t-" "$FUZZ_BUILD/corpus/$t" "$seeds" >"$log" 2>&1; then
        echo "fuzz_$t: clean, $(grep -m1 -o 'number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs in $seconds s"
      else
        failed+=("$t")
        echo "fuzz_$t: FAILED, see $log; the input is in $FUZZ_BUILD/artifacts/"
        grep -m3 -E 'ERROR|fuzz_|runtime error' "$log" || true
      fi
    done
    [ ${#failed[@]} -eq 0 ] || { echo "failing targets: ${failed[*]}"; exit 1; } ;;
  stress)
    # ./do stress [count] [options]: random problems by seed through the
    # engine and the plan checker, under ASan and UBSan.
    install_packages "${PACKAGES[@]}"
    STRESS_BUILD=${SEGRA_STRESS_BUILD_DIR:-$ROOT/build-stress}
    configure "$STRESS_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSEGRA_SANITIZE=ON \
      -DSEGRA_APP=OFF -DSEGRA_CLI=OFF -DSEGRA_TESTS=OFF
    cmake --build "$STRESS_BUILD" -j "$JOBS" --target stress
    count=${1:-2000}
    shift || true
    # A problem that eats memory fails its seed instead of the machine.
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1:hard_rss_limit_mb=6144 \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 "$STRESS_BUILD/bench/stress" --count "$count" "$@" ;;
  *)
    echo "usage: ./do {test|run|web [--serve]|python|demo|bench|fuzz [seconds]|stress [count]|build|deps}" ; exit 2 ;;
esac
