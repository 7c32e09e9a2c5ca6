#!/bin/sh
# Prints the benchmark table from the runner's results (see run.sh):
#   report.sh RESULTS SIZES
# RESULTS lines: lines area_list command wall_ms user_ms sys_ms peak_rss_kib
# SIZES lines:   lines area_list boards outplm_bak_bytes
set -eu
mawk '
function median(key,   n, i, j, v, t) {
  n = count[key]
  for (i = 1; i <= n; i++) v[i] = values[key, i]
  for (i = 2; i <= n; i++) {
    t = v[i]
    for (j = i - 1; j >= 1 && v[j] > t; j--) v[j + 1] = v[j]
    v[j + 1] = t
  }
  return n % 2 ? v[(n + 1) / 2] : (v[n / 2] + v[n / 2 + 1]) / 2
}
function add(key, value) { values[key, ++count[key]] = value }
function group(s) { s = sprintf("%d", s); while (s ~ /[0-9][0-9][0-9][0-9]/) sub(/[0-9][0-9][0-9]($|,)/, ",&", s); gsub(/,,/, ",", s); return s }
function verdict(ok) { return ok ? "met" : "MISSED" }
FNR == NR { boards[$1, $2] = $3; bak[$1, $2] = $4; next }
{
  run = $1 SUBSEP $2
  if (!(run in seen)) { seen[run] = 1; order[++runs] = run }
  tool = run SUBSEP $3
  if (!(tool in tools)) { tools[tool] = 1; names[run, ++ntools[run]] = $3 }
  add(tool SUBSEP "wall", $4); add(tool SUBSEP "user", $5)
  add(tool SUBSEP "sys", $6); add(tool SUBSEP "rss", $7)
}
END {
  print "| Lines | AreaList | Boards | Command | Runs | Wall ms | User ms | Sys ms | Peak RSS MiB | RSS limit MiB | program/pipeline | program/floor |"
  print "|---:|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  for (r = 1; r <= runs; r++) {
    run = order[r]
    split(run, part, SUBSEP)
    base = run SUBSEP "program"
    pw = median(base SUBSEP "wall")
    for (t = 1; t <= ntools[run]; t++) {
      name = names[run, t]
      key = run SUBSEP name
      wall = median(key SUBSEP "wall")
      rss = median(key SUBSEP "rss") / 1024
      limit = ""; vs_pipe = ""; vs_floor = ""
      if (name == "program") {
        limit = sprintf("%.1f", 1.5 * bak[run] / 1048576 + 8)
        if ((run SUBSEP "pipeline") in tools) vs_pipe = sprintf("%.3f", pw / median(run SUBSEP "pipeline" SUBSEP "wall"))
        if ((run SUBSEP "floor") in tools) vs_floor = sprintf("%.2f", pw / median(run SUBSEP "floor" SUBSEP "wall"))
        if ((run SUBSEP "cat") in tools) vs_floor = sprintf("%.2f (cat)", pw / median(run SUBSEP "cat" SUBSEP "wall"))
        memory[run] = rss; memory_limit[run] = limit + 0
        program_wall[run] = pw
        if (vs_pipe != "") ratio_pipe[run] = vs_pipe + 0
        if (vs_floor != "") ratio_floor[run] = vs_floor + 0
      }
      printf "| %s | %s | %s | %s | %d | %.1f | %.1f | %.1f | %.1f | %s | %s | %s |\n", \
          group(part[1]), part[2], group(boards[run]), name == "floor" ? "I/O floor" : name, count[key SUBSEP "wall"], wall, \
          median(key SUBSEP "user"), median(key SUBSEP "sys"), rss, limit, vs_pipe, vs_floor
    }
  }
  print ""
  print "Targets (medians of this run):"
  run = "1000000" SUBSEP "0"
  if (run in ratio_pipe) {
    printf "- 1,000,000 lines, AreaList 0: program/pipeline %.3f (at most 0.25): %s\n", ratio_pipe[run], verdict(ratio_pipe[run] <= 0.25)
    printf "- 1,000,000 lines, AreaList 0: program/I-O floor %.2f (at most 2): %s\n", ratio_floor[run], verdict(ratio_floor[run] <= 2)
  }
  worst = ""; all_ok = 1
  for (r = 1; r <= runs; r++) {
    run = order[r]
    if (!(run in memory)) continue
    split(run, part, SUBSEP)
    if (memory[run] > memory_limit[run]) { all_ok = 0; worst = worst " " group(part[1]) "/" part[2] }
  }
  printf "- peak RSS at most 1.5 x OUTPLM.BAK + 8 MiB at every size: %s%s\n", verdict(all_ok), worst == "" ? "" : " (over at" worst ")"
  for (a = 0; a <= 1; a++) {
    areas = a == 0 ? "0" : "20"
    small = "1000000" SUBSEP areas; big = "10000000" SUBSEP areas
    if ((small in program_wall) && (big in program_wall)) {
      g = program_wall[big] / program_wall[small]
      printf "- growth of wall time from 1,000,000 to 10,000,000 lines, AreaList %s: %.2f x (at most 12): %s\n", areas, g, verdict(g <= 12)
    }
  }
  for (r = 1; r <= runs; r++) {
    run = order[r]
    split(run, part, SUBSEP)
    if (part[2] == "example" && (run in ratio_floor))
      printf "- example list (%s lines): program/cat %.2f (at most 3): %s\n", part[1], ratio_floor[run], verdict(ratio_floor[run] <= 3)
  }
}' "$2" "$1"
