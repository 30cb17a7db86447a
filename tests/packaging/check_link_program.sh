#!/usr/bin/env bash
# The batch tool loads only the C and C++ run-time libraries (and the
# sanitizers' in their builds); its link commands and the help that lists them
# run the link program beside it, and without that program the operations
# still run and the link commands say why they cannot.
#   check_link_program.sh BATCH_TOOL
set -uo pipefail
tool=${1:?batch tool}
status=0
fail() {
  echo "FAIL: $*" >&2
  status=1
}

needed=$(readelf -d "$tool" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
while read -r library; do
  case $library in
    libc.so.* | libm.so.* | libstdc++.so.* | libgcc_s.so.* | ld-linux*.so.* | libasan.so.* | libubsan.so.* | libtsan.so.*) ;;
    *) fail "stankopis-cli loads $library" ;;
  esac
done <<<"$needed"

[[ $("$tool" --help) == *"  send — "*"  ports — "* ]] || fail "stankopis-cli --help does not list the link commands"
"$tool" ports >/dev/null || fail "stankopis-cli ports fails"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/bin"
cp "$tool" "$scratch/bin/stankopis-cli"
alone=$scratch/bin/stankopis-cli
printf 'N10 X+1\n' >"$scratch/part.nc"
[[ $("$alone" --raw plus "$scratch/part.nc") == "N10 X1" ]] || fail "plus does not run without the link program"
err=$("$alone" send --port /dev/null "$scratch/part.nc" 2>&1 >/dev/null)
code=$?
((code == 1)) || fail "send without the link program exits $code"
[[ $err == "stankopis-cli: не запускается программа связи со станком $scratch/"*"stankopis-cli-link: "* ]] ||
  fail "send without the link program says: $err"
help=$("$alone" --help)
code=$?
((code == 0)) || fail "--help without the link program exits $code"
[[ $help == *"  plus — "*"Связь со станком (send, receive, ports) недоступна: "* ]] ||
  fail "--help without the link program does not say why the link commands are missing: $help"
exit $status
