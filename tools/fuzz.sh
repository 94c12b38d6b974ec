#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/, clang 14) and runs each for a bounded time, all at once.
#   bash tools/fuzz.sh [seconds per target, default 60] [target...]
# Seeds: the committed fuzz/corpus/<target>/ plus the matching files of assets/ and the test data.
# Each target grows its corpus in the build folder (never in the tree); a crash leaves its input in
# <build>/fuzz-artifacts/<target>/ and makes the script fail.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
build=${VORN_FUZZ_BUILD_DIR:-build/fuzz}
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(fuzz_csv fuzz_json fuzz_binary_codec fuzz_realtime_wire fuzz_prefs_xml fuzz_flow fuzz_records fuzz_cloud_path fuzz_l10n)
jobs=${VORN_FUZZ_JOBS:-3}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON \
  -DCMAKE_CXX_COMPILER=clang++-14 -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

# Seeds from the tree: which files of assets/ and tests/ each target reads.
seeds() {
  case "$1" in
    fuzz_json) find assets tests -name '*.json' ;;
    fuzz_l10n) find assets/l10n tests -path '*l10n*' -name '*.json' ;;
    fuzz_flow) find assets tests -name '*.flow.json' ;;
    fuzz_csv) find assets tests -name '*.csv' ;;
    fuzz_prefs_xml) find assets tests -name '*.xml' ;;
  esac
}

# The readers take small files; a bound on the input keeps each run's inputs of that kind.
max_len=8192
pids=()
for t in "${targets[@]}"; do
  corpus="$build/fuzz-corpus/$t"
  artifacts="$build/fuzz-artifacts/$t"
  mkdir -p "$corpus" "$artifacts"
  cp fuzz/corpus/"$t"/* "$corpus"/ 2>/dev/null || true
  while IFS= read -r f; do
    [ "$(stat -c %s "$f")" -le "$max_len" ] && cp "$f" "$corpus/seed-$(echo "$f" | tr / _)"
  done < <(seeds "$t")
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$build/fuzz/$t" -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=1024 \
    -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$build/fuzz-$t.log" 2>&1 &
  pids+=("$!")
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -m1 'stat::number_of_executed_units' "$build/fuzz-$t.log" | awk '{print $2}') runs, no fault"
  else
    echo "$t: FAULT (log $build/fuzz-$t.log, input in $build/fuzz-artifacts/$t/)"
    grep -m5 -E 'ERROR|runtime error|==ABORTING|deadly signal' "$build/fuzz-$t.log" || true
    failed=1
  fi
done
exit $failed
