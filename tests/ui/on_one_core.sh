#!/bin/sh
# Runs a command on the first of the cores this process may use, as on a
# machine with one core.
set -eu
first=$(taskset -pc $$ | sed 's/.*: *//; s/[-,].*//')
exec taskset -c "$first" "$@"
