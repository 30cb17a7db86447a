#!/usr/bin/env bash
# The layering check must fail on a tree that breaks each rule.
set -uo pipefail
check=${1:?check script}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch"/{core,files,link,ui,cli,app}
violations=('core:#include <QString>' 'core:#include "files/program_file.h"' 'files:#include "ui/services.h"'
            'cli:#include "ui/services.h"' 'core:#include "link/serial_sender.h"' 'files:#include "link/machine_port.h"'
            'link:#include "ui/services.h"' 'link:#include <QWidget>')
for violation in "${violations[@]}"; do
  rm -f "$scratch"/*/*.h
  echo "${violation#*:}" > "$scratch/${violation%%:*}/bad.h"
  if "$check" "$scratch" 2>/dev/null; then
    echo "not caught: $violation" >&2
    exit 1
  fi
done
rm -f "$scratch"/*/*.h
"$check" "$scratch" || { echo "a clean tree fails" >&2; exit 1; }
