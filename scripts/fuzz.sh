#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour
# sanitizers) and runs each for the given number of seconds (default 60).
# Findings go to build/fuzz/artifacts/; the seeds in fuzz/corpus/ stay as they
# are, new inputs collect in build/fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=${BRIMSTOW_FUZZ_BUILD:-build/fuzz}
targets=(fuzz_gauge_line fuzz_exclusion_list fuzz_wine_registry)

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIMSTOW_FUZZ=ON -DBRIMSTOW_TESTS=OFF -DBRIMSTOW_BENCH=OFF >/dev/null
cmake --build "$build" --target brimstow_fuzzers

mkdir -p "$build/artifacts"
for t in "${targets[@]}"; do
  seeds=fuzz/corpus/${t#fuzz_}
  work=$build/corpus/${t#fuzz_}
  mkdir -p "$work"
  echo "== $t: ${seconds}s"
  log=$build/$t.log
  # Scan mode makes one name per "!" of a gauge line, each longer than the
  # last: long lines cost the square of their length, so lines stay short.
  max_len=8192
  [[ $t == fuzz_gauge_line ]] && max_len=4096
  status=0
  ASAN_OPTIONS=quarantine_size_mb=64 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=$max_len \
    -print_final_stats=1 -artifact_prefix="$build/artifacts/$t-" "$work" "$seeds" >"$log" 2>&1 ||
    status=$?
  grep -E '^(#[0-9]+[[:space:]]+DONE|stat::(number_of_executed_units|average_exec_per_sec|new_units_added|peak_rss_mb))' "$log" || true
  echo "new inputs kept in $work: $(find "$work" -type f | wc -l)"
  if [[ $status -ne 0 ]]; then
    tail -n 80 "$log"
    echo "$t: finding (exit $status), input saved under $build/artifacts/"
    exit 1
  fi
done
