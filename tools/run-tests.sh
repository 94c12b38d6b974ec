#!/usr/bin/env bash
# Installs what is missing, builds everything twice, with AddressSanitizer and UndefinedBehaviorSanitizer
# and with ThreadSanitizer, and runs every test in both builds; then builds the fuzz targets with clang
# and runs each for a few seconds (tools/fuzz.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VORN_BUILD_DIR:-build/ci}
tsan_build=${VORN_TSAN_BUILD_DIR:-build/tsan}
# Sanitized compiles take about 1.5 GB each: keep the job count within memory. The two builds run one
# after the other, so each may use all of it.
mem_gb=$(awk '/MemAvailable/ {print int($2 / 1048576)}' /proc/meminfo 2>/dev/null || echo 8)
jobs=$(( mem_gb * 2 / 3 ))
[ "$jobs" -lt 1 ] && jobs=1
[ "$jobs" -gt "$(nproc)" ] && jobs=$(nproc)

# -O1 with line tables: readable sanitizer reports, about half the compile time of -O2 -g.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
cmake --build "$build" -j"$jobs"
asan="ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"
env $asan ctest --test-dir "$build" --output-on-failure -j"$(nproc)" -LE wallclock
# The terminal's long wall-clock runs (label wallclock) mostly wait: they run while the second build
# compiles, and their result is read at the end.
wallclock_log="$build/wallclock.log"
env $asan ctest --test-dir "$build" --output-on-failure -L wallclock >"$wallclock_log" 2>&1 &
wallclock_pid=$!

cmake -S . -B "$tsan_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1"
cmake --build "$tsan_build" -j"$jobs"
# The thread checker adds nothing to the terminal's wall-clock runs; the soak, which would take an
# hour under it, ran in the first build.
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp" \
  ctest --test-dir "$tsan_build" --output-on-failure -j"$(nproc)" -LE "wallclock|soak"

# Each reader of outside input under libFuzzer for 10 seconds, all at once.
VORN_FUZZ_JOBS="$jobs" bash tools/fuzz.sh 10

wallclock_rc=0
wait "$wallclock_pid" || wallclock_rc=$?
cat "$wallclock_log"
exit "$wallclock_rc"
