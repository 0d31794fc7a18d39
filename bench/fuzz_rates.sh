#!/usr/bin/env bash
# How fast each fuzzer runs: every fuzz target of the native build for SECONDS (default 20) on a
# scratch copy of its seed corpus, one after the other; prints a Markdown table of executions per
# second (libFuzzer's own figure at the end of the run), the corpus it ended with and its coverage.
#
# Usage: bench/fuzz_rates.sh [SECONDS]    (PV_NATIVE_BUILD: the native build folder, default build/native)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
seconds="${1:-20}"
build="$(realpath -m "${PV_NATIVE_BUILD:-$root/build/native}")"
[[ -f "$build/build.ninja" ]] || cmake --preset native >/dev/null
targets=()
for src in tests/fuzz/fuzz_*.cpp; do targets+=("$(basename "$src" .cpp)"); done
cmake --build "$build" -j 2 --target "${targets[@]}" >/dev/null
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
echo "date: $(date -u '+%Y-%m-%d %H:%M UTC'); commit $(git rev-parse --short HEAD); load $(cut -d' ' -f1-3 /proc/loadavg); $seconds s each"
echo
echo "| fuzzer | executions per second | corpus units at the end | coverage (edges) |"
echo "|---|---:|---:|---:|"
for t in "${targets[@]}"; do
  mkdir -p "$scratch/$t"
  cp -R "tests/fuzz/corpus/$t/." "$scratch/$t/" 2>/dev/null || true
  dict=()
  [[ -f "tests/fuzz/$t.dict" ]] && dict=(-dict="tests/fuzz/$t.dict")
  log="$scratch/$t.log"
  "$build/bin/$t" -max_total_time="$seconds" -max_len=65536 "${dict[@]}" "$scratch/$t" >"$log" 2>&1 || {
    echo "| $t | failed, see below | | |"; tail -20 "$log"; continue; }
  line=$(grep -E '^#[0-9]+' "$log" | tail -1)
  execs=$(sed -nE 's/.*exec\/s: ([0-9]+).*/\1/p' <<<"$line")
  corp=$(sed -nE 's/.*corp: ([0-9]+)\/.*/\1/p' <<<"$line")
  cov=$(sed -nE 's/.*cov: ([0-9]+).*/\1/p' <<<"$line")
  echo "| $t | ${execs:-?} | ${corp:-?} | ${cov:-?} |"
done
