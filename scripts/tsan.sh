#!/usr/bin/env bash
# The ThreadSanitizer tree: builds build-tsan/ (or the directory given) and runs every test
# in it; the first report ends the test program with a failure. The Qt window and its tests
# are left out there, as Debian's Qt is not built for ThreadSanitizer; the hand-over, the
# job and the worker are free of Qt and run, with their stress test, like everything else.
#   bash scripts/tsan.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${1:-build-tsan}
jobs=2

echo "== ${dir}: configure and build (ThreadSanitizer)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DLIRATO_TSAN=ON -DLIRATO_BUILD_APP=ON -DLIRATO_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$jobs"

# No suppressions: the whole tree, the service's Boost.Asio threads and forked workers
# included, runs without a report.
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
# ThreadSanitizer needs the usual address-space layout; with address randomisation raised
# beyond what it knows, it refuses to start, so the tests run without randomisation.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R); fi

echo "== ${dir}: tests"
"${run[@]}" bash scripts/ctest.sh "$dir" -j"$jobs" --output-on-failure --timeout 300
