#!/usr/bin/env bash
# Every operation of the batch tool on a program over a megabyte, with the
# system refusing threads after 0, 1 and 3: each ends within 30 s with the
# output it gives with every thread, or with exit 1 and a message, leaving
# the target as it was and nothing beside it.
# Usage: check_refused_threads.sh PATH/TO/stankopis-cli PATH/TO/librefuse_threads.so [THREADS...]
set -uo pipefail
cli=${1:?stankopis-cli}
library=${2:?the preloaded library}
shift 2
refusals=("$@")
((${#refusals[@]})) || refusals=(0 1 3)
# The sanitizers' runtime is not first among the libraries when one is preloaded.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
if ! [[ -f $library ]] || [[ -n $(LD_PRELOAD=$library "$cli" --version 2>&1 >/dev/null) ]]; then
  echo "$0: $library cannot be preloaded" >&2
  exit 1
fi
dir=$(mktemp -d "${TMPDIR:-/tmp}/stankopis-threads.XXXXXX")
trap 'rm -rf "$dir"' EXIT

perl -e 'for my $i (1 .. 40000) { printf "N%d G0%d X+%d.500 Y-%d.25 Z1\r\n", $i, $i % 2, $i % 1000, $i % 777;
         print "G91\r\n" if $i == 30000 }' > "$dir/program.nc"
operations=(
  "plus" "spaces" "zeros" "renumber" "replace --find X --with Q" "insert --tick 1,3 --before A --after B"
  "scale --divisor 7" "sum" "incremental" "absolute" "plus,absolute" "absolute,incremental"
)
status=0
printf '%-40s %-8s %s\n' "operation" "threads" "outcome"
for operation in "${operations[@]}"; do
  read -r -a words <<< "$operation"
  for way in "-o" "--in-place"; do
    cp "$dir/program.nc" "$dir/input.nc"
    if [[ $way == -o ]]; then
      "$cli" "${words[@]}" -o "$dir/expected" "$dir/input.nc" 2> /dev/null
    else
      "$cli" "${words[@]}" --in-place "$dir/input.nc" 2> /dev/null
      mv "$dir/input.nc" "$dir/expected"
    fi
    for threads in "${refusals[@]}"; do
      cp "$dir/program.nc" "$dir/input.nc"
      printf 'old target\r\n' > "$dir/target"
      target=$dir/target
      [[ $way == --in-place ]] && target=$dir/input.nc
      before=$(cat "$target" | md5sum)
      args=("${words[@]}" "$way")
      [[ $way == -o ]] && args+=("$dir/target")
      STANKOPIS_TEST_THREADS=$threads LD_PRELOAD=$library timeout 30 "$cli" "${args[@]}" "$dir/input.nc" \
        2> "$dir/err"
      code=$?
      extra=$(ls -A "$dir" | grep -v -x -e program.nc -e input.nc -e expected -e target -e err)
      if [[ $code == 0 ]] && cmp -s "$target" "$dir/expected"; then
        outcome="same output"
      elif [[ $code == 1 && -s $dir/err ]] && [[ $(cat "$target" | md5sum) == "$before" ]]; then
        outcome="exit 1: $(head -c 200 "$dir/err" | tr '\n' ' ')"
      else
        outcome="FAILED: exit $code, $(head -c 300 "$dir/err" | tr '\n' ' ')"
        status=1
      fi
      if [[ -n $extra ]]; then
        outcome="FAILED: left $extra; $outcome"
        status=1
        (cd "$dir" && rm -f $extra)
      fi
      printf '%-40s %-8s %s\n' "$operation $way" "$threads" "$outcome"
    done
  done
done
exit $status
