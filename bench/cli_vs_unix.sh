#!/usr/bin/env bash
# Times `stankopis-cli` on each operation against the floor of copying the same
# program to the same place: cat (a copy in the kernel) and dd bs=1M (a copy
# through user space). Everything runs on one core (CPU, default 0), as a batch
# of programs runs one per core; the commands take turns round by round, and
# each figure is the median over the rounds of the time divided by cat's in
# the same round, so both see the same machine. Then the start on a 4 KB
# program, and the nearest plain Unix tools doing similar work.
# Usage: bench/cli_vs_unix.sh PATH/TO/stankopis-cli [BLOCKS]
# ROUNDS (default 9) rounds; LINEAR=1 adds the times for 1/8, 1/4, 1/2 and all
# of BLOCKS; COMMENTS=1 ends every block with a comment, which zeros, plus and
# spaces step over; PEERS=0 leaves the Unix tools out.
set -euo pipefail

cli=${1:?usage: $0 PATH/TO/stankopis-cli [BLOCKS]}
blocks=${2:-1000000}
rounds=${ROUNDS:-9}
runs=${RUNS:-5}
cpu=${CPU:-0}
[[ -x $cli ]] || { echo "$0: $cli is not executable" >&2; exit 2; }
# The script itself is pinned, so that its commands start on that core without
# a taskset of their own in front.
taskset -pc "$cpu" $$ > /dev/null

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
# standard input and writes to a file.
once() {
  local input=$1; shift
  local start=$EPOCHREALTIME
  "$@" < "$input" > "$out"
  local end=$EPOCHREALTIME
  echo $(( ${end/./} - ${start/./} ))
}
seconds() { awk -v us="$1" 'BEGIN { printf "%.4f", us / 1e6 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

operations=(
  "plus" "spaces" "zeros" "renumber" "replace --find X --with Q"
  "insert --tick 5,500000 --before M0 --after M1" "scale" "scale --divisor 7" "sum" "incremental" "absolute"
)
# The byte operations are to stay within 2.5x cat on one core, the number ones within 6x.
goal() { case $1 in *scale* | *sum* | *incremental* | *absolute*) echo 6.0 ;; *) echo 2.5 ;; esac; }

# One table: each command's median time, and its median ratio to cat in the
# same round. Commands are given as strings that split into words.
table() {
  local input=$1; shift
  local commands=("$@") n=$# k r base time size
  size=$(stat -c %s "$input")
  declare -A times ratios
  for (( r = 0; r < rounds; ++r )); do
    base=$(once "$input" cat)
    times[cat]+=" $base"
    for (( k = 0; k < n; ++k )); do
      # shellcheck disable=SC2086  # the command's words are meant to split
      time=$(once "$input" ${commands[k]})
      times[$k]+=" $time"
      ratios[$k]+=" $(ratio "$time" "$base")"
    done
  done
  printf '%-52s %9s %8s %8s %5s\n' command median,s "x cat" MB/s goal
  # shellcheck disable=SC2086
  time=$(median ${times[cat]})
  printf '%-52s %9s %7sx %8s\n' cat "$(seconds "$time")" 1.00 \
    "$(awk -v b="$size" -v us="$time" 'BEGIN { printf "%.0f", b / us }')"
  for (( k = 0; k < n; ++k )); do
    # shellcheck disable=SC2086
    time=$(median ${times[$k]})
    local shown=${commands[k]#"$cli" }
    # shellcheck disable=SC2086
    printf '%-52s %9s %7sx %8s %4sx\n' "$shown" "$(seconds "$time")" "$(median ${ratios[$k]})" \
      "$(awk -v b="$size" -v us="$time" 'BEGIN { printf "%.0f", b / us }')" "${goals[k]}"
  done
}

printf 'program: %d blocks, %d bytes; one core (CPU %s); median of %d rounds\n\n' \
  "$blocks" "$size" "$cpu" "$rounds"
commands=("dd bs=1M status=none") goals=(-)
for operation in "${operations[@]}"; do
  commands+=("$cli --raw $operation") goals+=("$(goal "$operation")")
done
# The statistics read the moves as the number operations read numbers: the same bound.
commands+=("$cli stats" "$cli stats --accel 500") goals+=(6.0 6.0)
table "$program" "${commands[@]}"

# The program has no G90/G91 and is read as G91, so incremental above only
# copies it; the same program in G90 (absolute's own result) gives
# incremental the real work, and absolute a program to leave as it is.
absolute=$dir/absolute.nc
"$cli" --raw absolute < "$program" > "$absolute"
printf '\nthe same program in G90, %d bytes:\n' "$(stat -c %s "$absolute")"
commands=("$cli --raw incremental" "$cli --raw absolute") goals=(6.0 6.0)
table "$absolute" "${commands[@]}"

small=$dir/small.nc
generate 110 "$small"
printf '\nstart on a program of %d bytes:\n' "$(stat -c %s "$small")"
commands=("$cli plus" "$cli sum") goals=(1.5 -)
table "$small" "${commands[@]}"

[[ ${PEERS:-1} == 1 ]] || exit 0
echo
printf '%-9s %9s %-44s %9s %10s\n' operation cli,s peer peer,s peer/cli
best() {
  local input=$1 best=0 time
  shift
  for (( k = 0; k < runs; ++k )); do
    time=$(once "$input" "$@")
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

if [[ ${LINEAR:-0} == 1 ]]; then
  # Each size's time over the eighth's: at most 2.2, 4.5 and 9.
  echo
  printf '%-50s %8s %8s %8s %8s\n' "command (time at 1/8 of BLOCKS)" 1/8,s x2 x4 x8
  for k in 1 2 4 8; do generate $(( blocks * k / 8 )) "$dir/part$k.nc"; done
  for operation in "${operations[@]}"; do
    line=""
    for k in 1 2 4 8; do
      # shellcheck disable=SC2086
      time=$(best "$dir/part$k.nc" "$cli" --raw $operation)
      if (( k == 1 )); then eighth=$time; line=$(seconds "$time"); else line+=" $(ratio "$time" "$eighth")"; fi
    done
    read -r a b c d <<< "$line"
    printf '%-50s %8s %8s %8s %8s\n' "--raw $operation" "$a" "$b" "$c" "$d"
  done
fi
