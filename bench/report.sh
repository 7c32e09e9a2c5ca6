#!/bin/sh
# Prints the benchmark tables from the runner's results (see run.sh):
#   report.sh RESULTS SIZES
# RESULTS lines: lines area_list command wall_ms user_ms sys_ms peak_rss_kib, where the
#                settings tried against a twin have "cliff" for lines, the setting for
#                area_list and "case" or "twin" for command (the flush of the display
#                file at N lines is the setting "flushN")
# SIZES lines:   lines area_list boards outplm_bak_bytes, and for each setting tried
#                against a twin: cliff setting lines_of_the_list 0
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
function has(run, name) { return (run SUBSEP name SUBSEP "wall") in count }
function wall(run, name) { return median(run SUBSEP name SUBSEP "wall") }
# "0.123 met" for the ratio of two commands median wall times against a bound, or "".
function target(run, a, b, bound,   r) {
  if (!has(run, a) || !has(run, b)) return ""
  r = wall(run, a) / wall(run, b)
  return sprintf("%.3f %s", r, verdict(r <= bound))
}
BEGIN {
  shown["program"] = "program"; shown["program-2"] = "program, 2 cores"
  shown["pipeline"] = "pipeline"; shown["parallel"] = "parallel pipeline"
  shown["floor"] = "I/O floor"; shown["cat"] = "cat"
  cliff_text["areas"] = "100,000 area codes that match nothing, before the 20 real ones"
  cliff_twin["areas"] = "the 20 real ones alone"
  cliff_bound["areas"] = 2
  cliff_text["nul"] = "the list followed by about 100 MB of NUL bytes"
  cliff_twin["nul"] = "followed by as many bytes of unflagged lines"
  cliff_bound["nul"] = 3
  cliff_text["folder"] = "100,000 other files in the folder"
  cliff_twin["folder"] = "no other files"
  cliff_bound["folder"] = 2
}
FNR == NR { boards[$1, $2] = $3; bak[$1, $2] = $4; next }
{
  run = $1 SUBSEP $2
  if ($1 == "cliff") {
    if (!($2 in cliff_seen)) { cliff_seen[$2] = 1; cliffs[++ncliffs] = $2 }
    if ($2 ~ /^flush/) {
      cliff_text[$2] = "at " group(substr($2, 6)) " lines, the display file flushed to the disk before it replaces the old one, the folder after"
      cliff_twin[$2] = "the same runs without the flushes"
      # No bound: the flush is what a power cut needs, whatever it costs; the table shows
      # what it costs.
      cliff_bound[$2] = 0
    }
  } else if (!(run in seen)) { seen[run] = 1; order[++runs] = run }
  tool = run SUBSEP $3
  if (!(tool in tools)) { tools[tool] = 1; names[run, ++ntools[run]] = $3 }
  add(tool SUBSEP "wall", $4); add(tool SUBSEP "user", $5)
  add(tool SUBSEP "sys", $6); add(tool SUBSEP "rss", $7)
}
END {
  print "| Lines | AreaList | Boards | Command | Runs | Wall ms | User ms | Sys ms | Peak RSS MiB | RSS limit MiB | program / it | 2 cores / it |"
  print "|---:|---|---:|---|---:|---:|---:|---:|---:|---:|---:|---:|"
  rss_ok = 1; rss_over = ""
  for (r = 1; r <= runs; r++) {
    run = order[r]
    split(run, part, SUBSEP)
    limit = 1.5 * bak[run] / 1048576 + 32
    for (t = 1; t <= ntools[run]; t++) {
      name = names[run, t]
      key = run SUBSEP name
      rss = median(key SUBSEP "rss") / 1024
      shown_limit = ""; vs_program = ""; vs_two = ""
      if (name == "program" || name == "program-2") {
        shown_limit = sprintf("%.1f", limit)
        if (rss > limit) { rss_ok = 0; rss_over = rss_over " " group(part[1]) "/" part[2] }
      }
      if (name != "program") vs_program = sprintf("%.3f", wall(run, "program") / wall(run, name))
      if (name != "program" && name != "program-2" && has(run, "program-2"))
        vs_two = sprintf("%.3f", wall(run, "program-2") / wall(run, name))
      printf "| %s | %s | %s | %s | %d | %.1f | %.1f | %.1f | %.1f | %s | %s | %s |\n", \
          group(part[1]), part[2], group(boards[run]), shown[name], count[key SUBSEP "wall"], \
          wall(run, name), median(key SUBSEP "user"), median(key SUBSEP "sys"), rss, \
          shown_limit, vs_program, vs_two
    }
  }

  if (ncliffs > 0) {
    print ""
    print "| Setting | Twin | Lines | Runs | Wall ms | Twin wall ms | setting / twin | at most |"
    print "|---|---|---:|---:|---:|---:|---:|---:|"
    for (c = 1; c <= ncliffs; c++) {
      name = cliffs[c]
      run = "cliff" SUBSEP name
      ratio[name] = wall(run, "case") / wall(run, "twin")
      printf "| %s | %s | %s | %d | %.1f | %.1f | %.2f | %s |\n", cliff_text[name], cliff_twin[name], \
          group(boards[run]), count[run SUBSEP "case" SUBSEP "wall"], wall(run, "case"), \
          wall(run, "twin"), ratio[name], cliff_bound[name] ? cliff_bound[name] : ""
    }
  }

  print ""
  print "Targets (medians of this run):"
  heading = "\n| Lines | AreaList | program / pipeline, at most 0.10 | program / parallel pipeline, at most 0.5 | program / I/O floor, at most 1.5 | 2 cores / I/O floor, at most 2.2 |\n|---:|---|---|---|---|---|"
  for (r = 1; r <= runs; r++) {
    run = order[r]
    split(run, part, SUBSEP)
    if (part[1] != 1000000 && part[1] != 10000000) continue
    if (heading != "") { print heading; heading = "" }
    printf "| %s | %s | %s | %s | %s | %s |\n", group(part[1]), part[2], \
        target(run, "program", "pipeline", 0.10), target(run, "program", "parallel", 0.5), \
        target(run, "program", "floor", 1.5), target(run, "program-2", "floor", 2.2)
  }
  print ""
  printf "- peak RSS of the program at most 1.5 x OUTPLM.BAK + 32 MiB at every size: %s%s\n", \
      verdict(rss_ok), rss_over == "" ? "" : " (over at" rss_over ")"
  for (c = 1; c <= ncliffs; c++) {
    name = cliffs[c]
    if (!cliff_bound[name]) {
      printf "- %s: %.2f x its twin, %.1f ms more (no bound)\n", cliff_text[name], ratio[name], \
          wall("cliff" SUBSEP name, "case") - wall("cliff" SUBSEP name, "twin")
      continue
    }
    printf "- %s: %.2f x its twin (at most %d): %s\n", cliff_text[name], ratio[name], \
        cliff_bound[name], verdict(ratio[name] <= cliff_bound[name])
  }
  for (a = 0; a <= 1; a++) {
    areas = a == 0 ? "0" : "20"
    small = "1000000" SUBSEP areas; big = "10000000" SUBSEP areas
    if (has(small, "program") && has(big, "program")) {
      g = wall(big, "program") / wall(small, "program")
      printf "- growth of wall time from 1,000,000 to 10,000,000 lines, AreaList %s: %.2f x (at most 12): %s\n", areas, g, verdict(g <= 12)
    }
  }
  for (r = 1; r <= runs; r++) {
    run = order[r]
    split(run, part, SUBSEP)
    if (part[2] == "example" && has(run, "cat")) {
      x = wall(run, "program") / wall(run, "cat")
      printf "- example list (%s lines): program / cat %.2f (at most 3): %s\n", part[1], x, verdict(x <= 3)
    }
  }
}' "$2" "$1"
