#!/usr/bin/env bash
# Times `stankopis-cli` on each operation against cat of the same program to
# the same place (a file and a pipe), which is the floor, and against the
# nearest plain Unix tool doing similar work. Runs are paired: cat and the tool
# take turns, and each keeps its best time, so both see the same machine.
# Usage: bench/cli_vs_unix.sh PATH/TO/stankopis-cli [BLOCKS]
# LINEAR=1 adds the times for 1/8, 1/4, 1/2 and all of BLOCKS; COMMENTS=1
# ends every block with a comment, which zeros, plus and spaces step over.
set -euo pipefail

cli=${1:?usage: $0 PATH/TO/stankopis-cli [BLOCKS]}
blocks=${2:-1000000}
runs=${RUNS:-5}
[[ -x $cli ]] || { echo "$0: $cli is not executable" >&2; exit 2; }

# Memory-backed when possible, so the disk does not blur the figures.
base=/dev/shm
[[ -d $base && -w $base ]] || base=${TMPDIR:-/tmp}
dir=$(mktemp -d "$base/stankopis-bench.XXXXXX")
trap 'rm -rf "$dir"' EXIT
out=$dir/out

# The program of bench/bench_cleanup.cpp, line for line.
generate() {
  COMMENTS=${COMMENTS:-0} perl -e '
    my $n = shift;
    my $comment = $ENV{COMMENTS} ? " (T01 D+0.50 load)" : "";
    for my $i (1 .. $n) {
      my ($x, $y) = ($i * 37 % 100000, $i * 91 % 1000000);
      printf "N%04d G0%d X%s%03d.%03d Y%s%04d.%03d Z%d.%d F%04d$comment\r\n",
        $i * 10, ($i % 4 == 0 ? 0 : 1), ($i % 3 == 0 ? "-" : "+"), int($x / 1000), $x % 1000,
        ($i % 2 == 0 ? "+" : "-"), int($y / 1000), $y % 1000, int($i % 7 / 5), $i % 7 % 5,
        100 + $i % 5 * 50;
    }' "$1" > "$2"
}
program=$dir/program.nc
generate "$blocks" "$program"
size=$(stat -c %s "$program")

# Wall time of one run in microseconds; the command reads the program on
# standard input and writes to a file or into a pipe read by cat.
once() {
  local target=$1 input=$2; shift 2
  local start=$EPOCHREALTIME
  if [[ $target == file ]]; then
    "$@" < "$input" > "$out"
  else
    "$@" < "$input" | cat > /dev/null
  fi
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}

# "BEST_A BEST_B": the best of $runs paired runs of cat and of the command.
paired() {
  local target=$1 input=$2; shift 2
  local a b best_a=0 best_b=0
  for (( k = 0; k < runs; ++k )); do
    a=$(once "$target" "$input" cat)
    b=$(once "$target" "$input" "$@")
    (( best_a == 0 || a < best_a )) && best_a=$a
    (( best_b == 0 || b < best_b )) && best_b=$b
  done
  echo "$best_a $best_b"
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.3f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

operations=(
  "plus" "spaces" "zeros" "renumber" "replace --find X --with Q"
  "insert --tick 5,500000 --before M0 --after M1" "scale" "sum" "incremental" "absolute"
)
# The byte operations are to stay within 1.5x cat, the number ones within 3x.
goal() { case $1 in scale* | sum* | incremental* | absolute*) echo 3.0 ;; *) echo 1.5 ;; esac; }

printf 'program: %d blocks, %d bytes; best of %d paired runs\n\n' "$blocks" "$size" "$runs"
printf '%-50s %-5s %8s %8s %8s %5s\n' command to cat,s cli,s cli/cat goal
for operation in "${operations[@]}"; do
  for raw in --raw ""; do
    for target in file pipe; do
      # shellcheck disable=SC2086  # the operation's words are meant to split
      read -r floor time < <(paired "$target" "$program" "$cli" $raw $operation)
      printf '%-50s %-5s %8s %8s %7sx %4sx\n' "$raw $operation" "$target" "$(seconds "$floor")" \
        "$(seconds "$time")" "$(ratio "$time" "$floor")" "$(goal "$operation")"
    done
  done
done

echo
printf '%-9s %9s %-44s %9s %10s\n' operation cli,s peer peer,s peer/cli
best() {
  local input=$1 best=0 time
  shift
  for (( k = 0; k < runs; ++k )); do
    time=$(once file "$input" "$@")
    (( best == 0 || time < best )) && best=$time
  done
  echo "$best"
}
row() {
  local operation=$1; shift
  local cli_time peer_time
  cli_time=$(best "$program" "$cli" --raw "$operation")
  peer_time=$(best "$program" "$@")
  local shown=${label:-$*}
  printf '%-11s %9s %-44s %9s %9sx\n' "$operation" "$(seconds "$cli_time")" "$shown" \
    "$(seconds "$peer_time")" "$(ratio "$peer_time" "$cli_time")"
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
echo "goals: peer/cli >= 2 for sed and perl, >= 3 for awk; for tr, peer/cli >= 0.5 (within 2x)"

small=$dir/small.nc
generate 100 "$small"
printf '\nstart on %d bytes: %s s (goal under 0.010)\n' "$(stat -c %s "$small")" \
  "$(seconds "$(best "$small" "$cli" plus)")"

if [[ ${LINEAR:-0} == 1 ]]; then
  # Each size's time over the eighth's: at most 2.2, 4.5 and 9.
  echo
  printf '%-50s %8s %8s %8s %8s\n' "command (time at 1/8 of BLOCKS)" 1/8,s x2 x4 x8
  for k in 1 2 4 8; do generate $(( blocks * k / 8 )) "$dir/part$k.nc"; done
  for operation in "${operations[@]}"; do
    line=""
    for k in 1 2 4 8; do
      # shellcheck disable=SC2086
      read -r _ time < <(paired file "$dir/part$k.nc" "$cli" --raw $operation)
      if (( k == 1 )); then eighth=$time; line=$(seconds "$time"); else line+=" $(ratio "$time" "$eighth")"; fi
    done
    read -r a b c d <<< "$line"
    printf '%-50s %8s %8s %8s %8s\n' "--raw $operation" "$a" "$b" "$c" "$d"
  done
fi
