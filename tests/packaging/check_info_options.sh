#!/usr/bin/env bash
# --help and --version of both programs: Russian text, the project's version,
# exit status 0, and no window (there is no display platform to make one on).
#   check_info_options.sh EDITOR BATCH_TOOL VERSION
set -uo pipefail
editor=${1:?editor} tool=${2:?batch tool} version=${3:?version}
export QT_QPA_PLATFORM=none
status=0
expect() {  # description, pattern, command...
  local description=$1 pattern=$2 out code
  shift 2
  out=$("$@" 2>&1)
  code=$?
  if ((code != 0)) || ! grep -qE "$pattern" <<<"$out"; then
    echo "FAIL: $description: exit $code, output:" >&2
    echo "$out" >&2
    status=1
  fi
}
expect "stankopis --version" "^stankopis \(Станкопис\), версия ${version//./\\.}$" "$editor" --version
expect "stankopis --help" "^Использование: stankopis " "$editor" --help
expect "stankopis -h, after a file name" "^  --version — показать версию" "$editor" part.nc -h
expect "stankopis-cli --version" "^stankopis-cli \(Станкопис\), версия ${version//./\\.}$" "$tool" --version
expect "stankopis-cli --version needs no operation" "версия" "$tool" --raw --version
expect "stankopis-cli --help lists --version" "^  --version — " "$tool" --help
# A failed write of the answer is not a success.
if [[ -w /dev/full ]]; then
  for program in "$editor" "$tool"; do
    if "$program" --version >/dev/full 2>/dev/null; then
      echo "FAIL: $program --version >/dev/full exits 0" >&2
      status=1
    fi
  done
fi
exit $status
