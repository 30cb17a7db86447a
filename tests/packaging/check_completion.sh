#!/usr/bin/env bash
# The bash completion of the batch tool, driven as bash drives it.
#   check_completion.sh COMPLETION_FILE BATCH_TOOL
set -uo pipefail
# shellcheck source=/dev/null
source "${1:?completion file}"
tool=${2:?batch tool}
status=0

# The line as typed; a trailing blank starts a new, empty word.
complete_line() {
  read -ra COMP_WORDS <<<"$1"
  [[ $1 == *" " ]] && COMP_WORDS+=("")
  COMP_WORDS[0]=$tool
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _stankopis_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

while IFS='|' read -r line expected; do
  [[ -z $line || $line == \#* ]] && continue
  got=$(complete_line "$line")
  if [[ $got != "$expected" ]]; then
    echo "FAIL: [$line] gives [$got], expected [$expected]" >&2
    status=1
  fi
done <<'CASES'
# line|completions, sorted
stankopis-cli re|receive renumber replace
stankopis-cli zeros,p|zeros,plus
stankopis-cli zeros,plus,sp|zeros,plus,spaces
stankopis-cli --raw sc|scale
stankopis-cli -o out.nc re|receive renumber replace
stankopis-cli --output=out.nc re|receive renumber replace
stankopis-cli replace --f|--find
stankopis-cli replace --|--default-mode --find --help --in-place --letters --output --profile --raw --version --with
stankopis-cli replace,insert --w|--with
stankopis-cli insert --tick 1,3 --|--after --before --default-mode --help --in-place --letters --output --profile --raw --tick --version
stankopis-cli plus part.nc --in|--in-comments --in-place
stankopis-cli replace part.nc --in|--in-place
stankopis-cli scale --in-comments --d|--default-mode --divisor
stankopis-cli scale --divisor |
stankopis-cli absolute --default-mode |absolute incremental
stankopis-cli send --default-mode a|absolute
stankopis-cli -o |
stankopis-cli plus -- --|
stankopis-cli -- ze|zeros
stankopis-cli plus part.nc |
stankopis-cli sen|send
stankopis-cli p|plus ports
stankopis-cli send --p|--parity --port --profile
stankopis-cli receive --t|--timeout
stankopis-cli send --port |
stankopis-cli co|compare
stankopis-cli zeros,co|
stankopis-cli compare --|--ignore
stankopis-cli compare --ignore |blanks case comments format numbers
stankopis-cli compare --ignore format,c|format,case format,comments
stankopis-cli compare a.nc |
stankopis-cli st|stats
stankopis-cli zeros,st|
stankopis-cli stats --|--accel --default-mode --json --profile --rapid --tool-change
stankopis-cli stats --json part.nc --t|--tool-change
stankopis-cli stats --rapid |
stankopis-cli stats --default-mode |absolute incremental
CASES
exit $status
