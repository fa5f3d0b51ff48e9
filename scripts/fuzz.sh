#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (the whole tree instrumented, ASan + UBSan) and
# runs each one briefly on a copy of its committed seed corpus. Any crash, sanitizer
# report, failed property, time-out or leak fails the run; the input that did it is kept.
#   LIRATO_FUZZ_SECONDS   seconds per target (default 15)
#   LIRATO_FUZZ_BUILD_DIR build tree (default build-fuzz)
set -euo pipefail
cd "$(dirname "$0")/.."

dir=${LIRATO_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${LIRATO_FUZZ_SECONDS:-15}
targets=(text_primitives url_encoding header_names cookies response_headers regex form_decoding mandarin_front_end)

echo "== ${dir}: configure and build the fuzz targets (clang)"
cmake -S . -B "$dir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DLIRATO_BUILD_FUZZ=ON -DLIRATO_BUILD_APP=OFF -DBUILD_TESTING=OFF -DLIRATO_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j2 --target "${targets[@]/%/_fuzz}"

work=$(mktemp -d)
keep="$dir/fuzz/findings"
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

failed=0
for target in "${targets[@]}"; do
  # A copy: the run adds what it finds to the corpus, and the committed seeds stay as they are.
  cp -r "fuzz/corpus/${target}" "${work}/${target}"
  log="${work}/${target}.log"
  if "${dir}/fuzz/${target}_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -max_len=1200 \
      -artifact_prefix="${work}/${target}-" -print_final_stats=1 "${work}/${target}" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    echo "== ${target}: ${runs:-?} inputs in ${seconds} s, no finding"
  else
    failed=1
    echo "== ${target}: FAILED"
    grep -v '^#' "$log" | tail -40
    mkdir -p "$keep"
    for artifact in "${work}/${target}"-*; do
      [ -e "$artifact" ] && cp "$artifact" "$keep/" && echo "   input kept in ${keep}/$(basename "$artifact")"
    done
  fi
done
exit "$failed"
