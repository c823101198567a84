#!/usr/bin/env bash
# Runs every fuzzer of FUZZ_DIR for FUZZ_SECONDS each, from the seed corpus
# that make-seeds.py writes. A crash, leak, time-out or out-of-memory fails
# the run; the input that caused it is kept under FUZZ_DIR/findings/.
set -uo pipefail
fuzz_dir=${1:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
here=$(cd "$(dirname "$0")" && pwd)
python=/usr/bin/python3
[ -x "$python" ] || python=python3

"$python" "$here/make-seeds.py" "$fuzz_dir/seeds"
mkdir -p "$fuzz_dir/findings"
# Leaks of the system's own decoder libraries are not ours to find.
export LSAN_OPTIONS="suppressions=$here/lsan-suppressions.txt${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
failed=()
for fuzzer in bmp_reader jpeg_reader png_reader webp_reader gif_reader heif_reader tiff_reader \
              template settings resize; do
  program="$fuzz_dir/fuzz/${fuzzer}_fuzzer"
  corpus="$fuzz_dir/corpus/$fuzzer"
  mkdir -p "$corpus"
  echo "== $fuzzer: $seconds s"
  if ! "$program" "$corpus" "$fuzz_dir/seeds/$fuzzer" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=1024 -malloc_limit_mb=1024 \
      -artifact_prefix="$fuzz_dir/findings/$fuzzer-" -print_final_stats=1 \
      >"$fuzz_dir/$fuzzer.log" 2>&1; then
    tail -n 40 "$fuzz_dir/$fuzzer.log"
    failed+=("$fuzzer")
  else
    grep -E '^(Done|stat::number_of_executed_units)' "$fuzz_dir/$fuzzer.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: failed: ${failed[*]} (inputs in $fuzz_dir/findings/)" >&2
  exit 1
fi
echo "fuzz: no findings"
