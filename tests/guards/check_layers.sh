#!/usr/bin/env bash
# Includes point one way: core/ knows no Qt and nothing of files/ or ui/;
# files/ no Qt and nothing of link/ or ui/; link/ (QtCore and Qt Serial Port) nothing of
# ui/, cli/ or widgets; cli/ nothing of ui/. Prints every offending line.
set -uo pipefail
root=${1:?source folder}
status=0
check() {  # folder, pattern, reason
  local hits
  hits=$(grep -rnE "$2" "$root/$1" --include='*.cpp' --include='*.h' || true)
  if [[ -n $hits ]]; then
    echo "$1/ $3:" >&2
    echo "$hits" >&2
    status=1
  fi
}
check core '^\s*#\s*include\s*[<"](Q|Qsci/|qt)' "must not include Qt"
check core '^\s*#\s*include\s*"(files|link|ui|cli|app)/' "must not include files/, link/, ui/, cli/ or app/"
check files '^\s*#\s*include\s*"(link|ui|cli|app)/' "must not include link/, ui/, cli/ or app/"
check files '^\s*#\s*include\s*[<"](Q|qt)' "must not include Qt"
check link '^\s*#\s*include\s*"(ui|cli|app)/' "must not include ui/, cli/ or app/"
check link '^\s*#\s*include\s*<Q(Widget|Application|Gui|Dialog|Message)' "must not include Qt widgets"
check cli '^\s*#\s*include\s*"(ui|app)/' "must not include ui/ or app/"
check cli '^\s*#\s*include\s*<Q(Widget|Application|Gui)' "must not include Qt widgets"
exit $status
