#!/usr/bin/env bash
# Installs what is missing, builds every tree and runs every test:
#   build/        the normal build, its tests, and each benchmark once on a tiny input
#   build-asan/   AddressSanitizer + UndefinedBehaviorSanitizer; any report fails the run
#   build-tsan/   ThreadSanitizer, the Qt window left out; any report fails the run
#   build-fuzz/   the libFuzzer targets (clang), each run briefly on its seed corpus
#   build-deb/    the Debian packages, checked, then installed, used and purged
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

jobs=2
run_tree() {
  local dir=$1; shift
  echo "== ${dir}: configure and build"
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
  echo "== ${dir}: tests"
  bash scripts/ctest.sh "$dir" -j"$jobs" --output-on-failure --timeout 300
}

run_tree build -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== benchmarks, once each on a tiny input (no time is asserted)"
for b in build/bench/*/*_bench; do
  [ -x "$b" ] || continue
  LIRATO_BENCH_TINY=1 "$b" --benchmark_min_time=0.001 >/dev/null
done

# The Debian packages, built and checked, then installed, used and purged as root.
bash scripts/package.sh
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo bash scripts/package-install-test.sh

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
run_tree build-asan -DCMAKE_BUILD_TYPE=Debug -DLIRATO_SANITIZE=ON -DLIRATO_BUILD_BENCH=OFF

bash scripts/tsan.sh build-tsan
LIRATO_FUZZ_SECONDS=${LIRATO_FUZZ_SECONDS:-10} bash scripts/fuzz.sh

echo "== all tests passed"
