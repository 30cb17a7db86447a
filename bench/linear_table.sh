#!/bin/bash
# Growth of each case of the linearity benchmark: the least time at 2, 4 and
# 8 times the program divided by the least at 1, against the allowed 2.2, 4.5
# and 9. Usage: bench/linear_table.sh build-rel/bench/bench_linear [filter]
set -euo pipefail
bench=${1:?usage: $0 path/to/bench_linear [filter]}
filter=${2:-.}
QT_QPA_PLATFORM=offscreen "$bench" --benchmark_filter="$filter" 2>/dev/null |
  awk '
    $1 ~ /_min$/ {
      name = $1; sub(/\/iterations:[0-9]+/, "", name); sub(/\/repeats:[0-9]+_min$/, "", name)
      times = name; sub(/.*\//, "", times); sub(/\/[0-9]+$/, "", name)
      ms = $2; if ($3 == "s") ms *= 1000; if ($3 == "us") ms /= 1000
      label[name] = (NF > 6) ? $NF : ""
      t[name, times] = ms
      if (!(name in seen)) { seen[name] = 1; order[++n] = name }
    }
    END {
      limit[2] = 2.2; limit[4] = 4.5; limit[8] = 9
      printf "%-22s %-12s %9s %6s %6s %6s\n", "case", "", "1x ms", "2x", "4x", "8x"
      for (i = 1; i <= n; ++i) {
        name = order[i]; base = t[name, 1]
        line = sprintf("%-22s %-12s %9.1f", name, label[name], base)
        over = ""
        for (k = 2; k <= 8; k *= 2) {
          g = base > 0 ? t[name, k] / base : 0
          line = line sprintf(" %6.2f", g)
          if (g > limit[k]) over = over " over at " k "x"
        }
        print line over
      }
    }'
