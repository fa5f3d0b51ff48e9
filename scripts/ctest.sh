#!/usr/bin/env bash
# Runs ctest in a build tree. Under CI (CI=true) a skipped test fails the run: a test that
# skips itself must never pass for green there. Elsewhere a test may still skip when the
# machine lacks a privilege it needs, and says why.
#   bash scripts/ctest.sh <build-dir> [ctest arguments...]
set -euo pipefail
dir=$1; shift

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
ctest --test-dir "$dir" "$@" 2>&1 | tee "$log" || status=$?
[ "$status" -eq 0 ] || exit "$status"

if [ "${CI:-}" = true ] && grep -q '(Skipped)' "$log"; then
  echo "== ${dir}: tests were skipped, which CI does not accept:" >&2
  grep '(Skipped)' "$log" >&2
  exit 1
fi
