#!/usr/bin/env bash
# Builds the native fuzzers and runs every one of them, all at once, for a number of minutes on its
# corpus, then reports per fuzzer: executions, executions per second, crashes (with the inputs that
# caused them) and the coverage gained.
#
#   tools/fuzz.sh [--build-dir DIR] [minutes]        (default: build/native, 5 minutes)
#
# PV_FUZZ_BUILD_DIR may name the build folder too; PV_FUZZ_NICE the niceness (default 10).
# The seed corpus tests/fuzz/corpus/<name> is only read: new inputs go to <build>/fuzz-scratch/<name>,
# where the ctest runs keep theirs; logs and crash inputs of a run to <build>/fuzz-runs/<time>/<name>.
# To keep what a run found, minimise it into a fresh folder and copy that into the corpus:
#   <build>/bin/<name> -merge=1 NEW tests/fuzz/corpus/<name> <build>/fuzz-scratch/<name>
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

build="${PV_FUZZ_BUILD_DIR:-build/native}"
minutes=5
while (($#)); do
  case "$1" in
    --build-dir) build="$2"; shift 2 ;;
    --build-dir=*) build="${1#*=}"; shift ;;
    -h|--help) sed -n '2,12p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *)
      [[ "$1" =~ ^[0-9]+$ ]] && (($1 > 0)) || { echo "fuzz.sh: minutes must be a whole number above 0, not '$1'" >&2; exit 2; }
      minutes="$1"; shift ;;
  esac
done
nice_level="${PV_FUZZ_NICE:-10}"
timeout=25  # seconds one input may take
seconds=$((minutes * 60))

mapfile -t names < <(for f in tests/fuzz/fuzz_*.cpp; do basename "$f" .cpp; done)
((${#names[@]})) || { echo "fuzz.sh: no fuzzers in tests/fuzz" >&2; exit 1; }

echo "== build (${build})"
[[ -f "$build/CMakeCache.txt" ]] || cmake --preset native -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${names[@]}"
build="$(cd "$build" && pwd)"

# Every fuzzer at once: the processors are shared out among them, one worker each at the least.
workers=$(($(nproc) / ${#names[@]}))
((workers >= 1)) || workers=1
run="$build/fuzz-runs/$(date +%Y%m%d-%H%M%S)"
echo "== ${#names[@]} fuzzers, ${workers} worker(s) each, ${minutes} min, logs in ${run}"

started=$(date +%s)
pids=()
for name in "${names[@]}"; do
  scratch="$build/fuzz-scratch/$name"
  dir="$run/$name"
  mkdir -p "$scratch" "$dir/artifacts"
  args=(-max_total_time="$seconds" -max_len=65536 -timeout="$timeout" -print_final_stats=1
        -artifact_prefix="$dir/artifacts/" -jobs="$workers" -workers="$workers")
  [[ -f "tests/fuzz/$name.dict" ]] && args+=(-dict="$root/tests/fuzz/$name.dict")
  # The workers write their logs (fuzz-<n>.log) into the folder they start in.
  (cd "$dir" && exec nice -n "$nice_level" "$build/bin/$name" "${args[@]}" "$scratch" "$root/tests/fuzz/corpus/$name" \
      >"$dir/supervisor.log" 2>&1) &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid" || true; done
elapsed=$(($(date +%s) - started))

# Figures from the workers' logs: libFuzzer prints "INITED cov: C ft: F" once the corpus is read,
# "DONE cov: C ft: F" at the end, and its final statistics.
field() { sed -n "s/.*$1: *\([0-9][0-9]*\).*/\1/p" | tail -n 1; }
echo
printf '%-12s %12s %9s %8s %14s %14s %10s\n' fuzzer execs execs/s crashes "cov start>end" "ft start>end" "new units"
failed=0
for name in "${names[@]}"; do
  dir="$run/$name"
  execs=0 units=0 cov0=0 cov1=0 ft0=0 ft1=0
  for log in "$dir"/fuzz-*.log; do
    [[ -f "$log" ]] || continue
    # "#N" leads every status line: N inputs run so far (a worker that crashed has no final statistics).
    execs=$((execs + $(grep -E '^#[0-9]+' "$log" | sed -n 's/^#\([0-9]*\).*/\1/p' | tail -n 1) + 0))
    units=$((units + $(grep 'stat::new_units_added' "$log" | field 'added' || true) + 0))
    c0=$(grep 'INITED' "$log" | field cov || true); f0=$(grep 'INITED' "$log" | field ft || true)
    c1=$(grep -E '^#[0-9]+' "$log" | field cov || true); f1=$(grep -E '^#[0-9]+' "$log" | field ft || true)
    ((${c0:-0} > cov0)) && cov0=$c0; ((${f0:-0} > ft0)) && ft0=$f0
    ((${c1:-0} > cov1)) && cov1=$c1; ((${f1:-0} > ft1)) && ft1=$f1
  done
  # Crashes, leaks, time-outs and out-of-memory inputs; slow units are listed but do not count. The
  # time-out is measured in wall time, so a fuzzer starved of the processor (a build beside it) can
  # report one for an input that takes milliseconds: each is run once more alone, and only one that
  # times out again counts.
  mapfile -t crashes < <(find "$dir/artifacts" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'oom-*' \) | sort)
  while IFS= read -r input; do
    if "$build/bin/$name" -timeout="$timeout" "$input" >"$input.rerun.log" 2>&1; then
      echo "    $(basename "$input"): ran alone in time, not counted (log: $input.rerun.log)"
    else
      crashes+=("$input")
    fi
  done < <(find "$dir/artifacts" -type f -name 'timeout-*' ! -name '*.log' | sort)
  printf '%-12s %12d %9d %8d %14s %14s %10d\n' "$name" "$execs" $((execs / elapsed)) "${#crashes[@]}" \
    "$cov0>$cov1" "$ft0>$ft1" "$units"
  find "$dir/artifacts" -type f ! -name '*.log' | sort | sed 's/^/    /'
  ((${#crashes[@]} == 0)) || failed=1
done
exit "$failed"
