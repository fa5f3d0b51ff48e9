#!/usr/bin/env bash
# Runs ctest in a build tree. A skipped test fails the run, whatever the environment says:
# a test that did not run must never pass for green. A test that needs a privilege the
# machine lacks (mounting a small tmpfs or a read-only bind) fails on its own; a developer
# who knows that may set LIRATO_ALLOW_SKIPS=1, and such tests are skipped, each saying
# why, and the skips accepted.
#   bash scripts/ctest.sh <build-dir> [ctest arguments...]
set -euo pipefail
dir=$1; shift

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$dir" "$@" 2>&1 | tee "$log" || status=$?
[ "$status" -eq 0 ] || exit "$status"

if [ "${LIRATO_ALLOW_SKIPS:-}" != 1 ] && grep -q '(Skipped)' "$log"; then
  echo "== ${dir}: tests were skipped (set LIRATO_ALLOW_SKIPS=1 to accept that on this machine):" >&2
  grep '(Skipped)' "$log" >&2
  exit 1
fi
