#!/usr/bin/env bash
# Builds the libFuzzer targets (preset "fuzz": clang, AddressSanitizer + UndefinedBehaviorSanitizer)
# and runs each one for a bounded time, all in parallel, from a copy of its seed corpus in
# fuzz/corpus/<target>/. A crash, a sanitizer report, a leak or a hang fails the run: the
# target's log and the input that did it (as a hex dump) are printed, and the input is kept in
# build/fuzz/findings/.
#
#   bash tools/fuzz.sh [seconds per target, default 60] [target ...]
#
# The runs start from a fixed random seed (FUZZ_SEED, default 1), so a CI run goes the way the
# same run went on the developer's machine; set FUZZ_SEED=0 for a new seed every run when
# hunting.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

seconds=${1:-60}
shift || true
all_targets=(fuzz_project fuzz_host_chunk fuzz_fx_file fuzz_soundfont fuzz_riff_wav fuzz_midi_file
             fuzz_waveshaper_expression fuzz_skin_picture fuzz_skin_description)
targets=("${@:-${all_targets[@]}}")
jobs=$(nproc)

echo "=== fuzz build ==="
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs"

work=build/fuzz/runs
findings=build/fuzz/findings
rm -rf "$work"
mkdir -p "$work" "$findings"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:symbolize=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

echo "=== fuzzing ${#targets[@]} targets for ${seconds}s each ==="
pids=()
for target in "${targets[@]}"; do
  corpus="$work/$target/corpus"
  mkdir -p "$corpus" "$work/$target/artifacts"
  cp fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  (
    cd "$work/$target"
    TMPDIR="$PWD" exec "$root/build/fuzz/fuzz/$target" corpus -max_total_time="$seconds" -timeout=20 \
      -seed="${FUZZ_SEED:-1}" \
      -rss_limit_mb=3072 -max_len=65536 -print_final_stats=1 -artifact_prefix=artifacts/ \
      >log.txt 2>&1
  ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/$target/log.txt" | grep -o '[0-9]*$' || echo "?")
    echo "ok     $target ($runs inputs)"
    continue
  fi
  failed=1
  echo "FAILED $target"
  echo "----- $target log (last 80 lines) -----"
  tail -n 80 "$work/$target/log.txt"
  for input in "$work/$target"/artifacts/*; do
    [ -e "$input" ] || continue
    cp "$input" "$findings/$target-$(basename "$input")"
    echo "----- input $(basename "$input") ($(stat -c %s "$input") bytes), kept as $findings/$target-$(basename "$input") -----"
    od -A x -t x1z -v "$input" | head -n 64
  done
done
exit $failed
