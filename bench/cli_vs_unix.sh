#!/usr/bin/env bash
# Times `stankopis-cli --raw` on each operation against the nearest plain Unix
# tool doing similar work on the same generated program, with cat as the floor.
# Usage: bench/cli_vs_unix.sh PATH/TO/stankopis-cli [BLOCKS]
set -euo pipefail

cli=${1:?usage: $0 PATH/TO/stankopis-cli [BLOCKS]}
blocks=${2:-1000000}
[[ -x $cli ]] || { echo "$0: $cli is not executable" >&2; exit 2; }

# Memory-backed when possible, so the disk does not blur the figures.
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/stankopis-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
program=$dir/program.nc
out=$dir/out

# The program of bench/bench_cleanup.cpp, line for line.
perl -e '
  my $n = shift;
  for my $i (1 .. $n) {
    my ($x, $y) = ($i * 37 % 100000, $i * 91 % 1000000);
    printf "N%04d G0%d X%s%03d.%03d Y%s%04d.%03d Z%d.%d F%04d\r\n",
      $i * 10, ($i % 4 == 0 ? 0 : 1), ($i % 3 == 0 ? "-" : "+"), int($x / 1000), $x % 1000,
      ($i % 2 == 0 ? "+" : "-"), int($y / 1000), $y % 1000, int($i % 7 / 5), $i % 7 % 5,
      100 + $i % 5 * 50;
  }' "$blocks" > "$program"
size=$(stat -c %s "$program")

# Best wall time of three runs, in nanoseconds; the command reads the program
# on standard input and writes to a file.
best() {
  local best=0 start end
  for _ in 1 2 3; do
    start=$(date +%s%N)
    "$@" < "$program" > "$out"
    end=$(date +%s%N)
    (( best == 0 || end - start < best )) && best=$(( end - start ))
  done
  echo "$best"
}
seconds() { awk -v ns="$1" 'BEGIN { printf "%.3f", ns / 1e9 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

floor=$(best cat)
printf 'program: %d blocks, %d bytes; cat: %s s\n\n' "$blocks" "$size" "$(seconds "$floor")"
printf '%-11s %9s %-44s %9s %10s %9s\n' operation cli,s peer peer,s peer/cli cli/cat

row() {
  local operation=$1; shift
  local cli_time peer_time
  cli_time=$(best "$cli" --raw "$operation")
  peer_time=$(best "$@")
  local shown=${label:-$*}
  printf '%-11s %9s %-44s %9s %9sx %8sx\n' "$operation" "$(seconds "$cli_time")" "$shown" \
    "$(seconds "$peer_time")" "$(ratio "$peer_time" "$cli_time")" "$(ratio "$cli_time" "$floor")"
}

row plus tr -d +
row spaces sed -E 's/([^ ])([A-MO-Za-mo-z])/\1 \2/g'
row zeros sed -E 's/(^|[^0-9.MG])0+([0-9])/\1\2/g'
row renumber perl -pe 's/^[Nn]\d*/"N".++$n/e'
# Running sums (increments to positions) and differences, word by word.
label="awk: running sums of X, Y, Z" row absolute awk '{ o = ""; s = $0; while (match(s, /[XYZ][-+]?[0-9.]+/)) { a = substr(s, RSTART, 1);
  p[a] += substr(s, RSTART + 1, RLENGTH - 1); o = o substr(s, 1, RSTART) sprintf("%.3f", p[a]);
  s = substr(s, RSTART + RLENGTH) } print o s }'
label="awk: differences of X, Y, Z" row incremental awk '{ o = ""; s = $0; while (match(s, /[XYZ][-+]?[0-9.]+/)) { a = substr(s, RSTART, 1);
  v = substr(s, RSTART + 1, RLENGTH - 1); o = o substr(s, 1, RSTART) sprintf("%.3f", v - p[a]); p[a] = v;
  s = substr(s, RSTART + RLENGTH) } print o s }'

echo
echo "goals: peer/cli >= 2 for sed and perl, >= 3 for awk; for tr, peer/cli >= 0.5 (within 2x)"
