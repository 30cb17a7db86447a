#!/usr/bin/env bash
# The man pages render without warnings, and the batch tool's page names
# every operation and option that its --help lists, each command in a
# paragraph of its own.
#   check_man_pages.sh MAN_FOLDER BATCH_TOOL
set -uo pipefail
folder=${1:?man folder} tool=${2:?batch tool}
status=0
for page in "$folder"/*.1; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  if [[ -n $warnings ]]; then
    echo "FAIL: $page: $warnings" >&2
    status=1
  fi
done

# Names are the words before " — " on the indented lines of the help.
mapfile -t names < <("$tool" --help | sed -n 's/^ \+\([^ ].*\) — .*/\1/p' | tr ', ' '\n\n' | grep -E '^(-|[a-z])')
((${#names[@]} > 10)) || { echo "FAIL: no names read from $tool --help" >&2; exit 1; }
page=$folder/stankopis-cli.1
for name in "${names[@]}"; do
  roff=${name//-/\\-}
  # An entry of its own: a .B/.BI/.BR line beginning with the name.
  if ! grep -qE "^\.B[IR]? (.* )?$(sed 's/[\\.]/\\&/g' <<<"$roff")( |$)" "$page"; then
    echo "FAIL: $page has no entry for $name" >&2
    status=1
  fi
done

# Each command (an operation, compare, stats, a link command: the unindented
# names of the help's two-blank lines) has a paragraph of its own: a .TP
# entry headed by its name outside any indented block, so that a word
# documented as something else (compare's item "comments") does not count.
mapfile -t commands < <("$tool" --help | sed -n 's/^  \([a-z][a-z_]*\) — .*/\1/p')
mapfile -t headed < <(awk '
  /^\.RS/ { depth++ } /^\.RE/ { depth-- }
  previous == ".TP" && depth == 0 && /^\.B [a-z]/ { print $2 }
  { previous = $0 }' "$page")
# A set, not a pipe into grep -q: with pipefail, grep leaving early makes the
# writer's SIGPIPE fail the check on a busy machine.
declare -A has_paragraph
for name in "${headed[@]}"; do has_paragraph[$name]=1; done
for command in "${commands[@]}"; do
  if [[ -z ${has_paragraph[$command]:-} ]]; then
    echo "FAIL: $page has no paragraph of its own for $command" >&2
    status=1
  fi
done
exit $status
