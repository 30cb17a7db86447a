#!/usr/bin/env bash
# `stankopis-cli compare` of the comparison benchmark's three pairs (100
# differences; unrelated programs; unrelated random moves) against GNU
# `diff -u` of the same files, on one core (CPU, default 0): the median wall
# time over ROUNDS rounds (default 7) taken in turn, and the peak memory.
# Usage: bench/compare_vs_diff.sh PATH/TO/stankopis-cli PATH/TO/bench_compare
set -euo pipefail
cli=${1:?usage: $0 PATH/TO/stankopis-cli PATH/TO/bench_compare}
writer=${2:?usage: $0 PATH/TO/stankopis-cli PATH/TO/bench_compare}
rounds=${ROUNDS:-7}
cpu=${CPU:-0}
taskset -pc "$cpu" $$ > /dev/null
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/stankopis-compare.XXXXXX")
trap 'rm -rf "$dir"' EXIT
QT_QPA_PLATFORM=offscreen "$writer" --write "$dir"

# "MICROSECONDS KILOBYTES" of one run, its output thrown away.
once() {
  local start end peak
  start=$EPOCHREALTIME
  # compare and diff exit 1 when the files differ.
  peak=$(/usr/bin/time -f %M "$@" 2>&1 > /dev/null | tail -1 || true)
  end=$EPOCHREALTIME
  echo "$(( ${end/./} - ${start/./} )) $peak"
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

printf '%-24s %10s %10s %8s %10s %10s %8s\n' pair cli,s diff,s time cli,MB diff,MB memory
for which in 0 1 2; do
  left=$dir/left$which.nc right=$dir/right$which.nc
  cliTimes=() diffTimes=() cliPeak=0 diffPeak=0
  for (( r = 0; r < rounds; ++r )); do
    read -r time peak < <(once "$cli" compare "$left" "$right")
    cliTimes+=("$time"); cliPeak=$peak
    read -r time peak < <(once diff -u "$left" "$right")
    diffTimes+=("$time"); diffPeak=$peak
  done
  a=$(median "${cliTimes[@]}") b=$(median "${diffTimes[@]}")
  awk -v n="$which" -v a="$a" -v b="$b" -v pa="$cliPeak" -v pb="$diffPeak" 'BEGIN {
    split("100 differences,unrelated programs,random moves", names, ",")
    printf "%-24s %10.3f %10.3f %7.2fx %10.1f %10.1f %7.2fx\n", names[n + 1], a / 1e6, b / 1e6, a / b,
      pa / 1024, pb / 1024, pa / pb }'
done
