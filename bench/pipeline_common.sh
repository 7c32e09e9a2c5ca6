# Sourced by pipeline.sh and pipeline_parallel.sh: the settings from PELMAR.CFG and the
# two mawk programs that do pelmar's job, selection and formatting. Both expect LC_ALL=C.
# A line of PELMAR.CFG or of the board list ends at CR LF, at a CR alone or at an LF alone,
# as in pelmar, so a list that mixes DOS and Unix lines reads as pelmar reads it.

# Sets list (the board list), base (the display file's base name) and AREAS (the area
# list, exported for the selection program) from PELMAR.CFG: the board list, the base
# name, then area codes up to a "0".
read_settings() {
  settings=$(mawk 'BEGIN { RS = "\r\n|\r|\n" }
    NR <= 2 { print; next }
    $0 == "0" { areas = "0"; exit }
    { areas = areas $0 "," }
    END { print areas }' PELMAR.CFG)
  list=$(printf '%s\n' "$settings" | sed -n 1p)
  base=$(printf '%s\n' "$settings" | sed -n 2p)
  AREAS=$(printf '%s\n' "$settings" | sed -n 3p)
  export AREAS
}

# Selection: support flag in column 54, area code (columns 41-43) inside the area list
# unless it is "0", a "-" in the telephone field (41-52); then area, registration, name,
# rest of the number and baud, so that sorting whole lines orders by area, registration
# and name. The lines go to standard output, or with -v buckets=DIR -v part=I to the file
# DIR/XX.I, XX being the first two digits of the area code, so that the buckets in the
# order of their names hold the lines in the order of their first two bytes.
select_program='BEGIN { RS = "\r\n|\r|\n"; areas = ENVIRON["AREAS"]; all = areas == "0" }
  substr($0, 54, 1) == "*" && (all || index(areas, substr($0, 41, 3))) &&
      index(substr($0, 41, 12), "-") {
    line = substr($0, 41, 3) substr($0, 35, 4) substr($0, 1, 33) substr($0, 44, 9) \
        substr($0, 61, 5)
    if (buckets == "") { print line; next }
    bucket = substr(line, 1, 2)
    if (bucket !~ /^[0-9][0-9]$/) {
      print "pipeline: an area code that does not begin with two digits: " line >"/dev/stderr"
      exit 1
    }
    print line >(buckets "/" bucket "." part)
  }'

# Formatting sorted lines: pages of 15 framed rows; colour codes "@X" + background and
# foreground digit; glyphs of code page 437 as octal escapes. Needs -v boards=N, the
# number of boards in the whole display file, and -v first=R, the row number of the
# first line it is given (1 unless it formats a later part of the file).
format_program='function rep(s, n,   t) { t = ""; while (n-- > 0) t = t s; return t }
  function pic(n) { return n > 99 ? "%" n : sprintf("%2d", n) }
  function cell(s) { return "@X10\263@X1B" s "@X19\263" }
  BEGIN {
    ORS = "\r\n"
    pages = int((boards + 14) / 15)
    B = "\333"; H = "\304"
    start = "@X0F@MOREON@@BREAKON@@CLS@"
    title = "@X0F" B "@X7F" rep("\337", 24) "@X71 Korvan Support Boards @X7F" rep("\337", 25) "@X08" B
    heading = "@X0F" B "@X07" B "@X11" B \
        "@X10\332@X1F BBS Name @X10" rep(H, 23) "@X19\277" \
        "@X10\332@X1F Reg# @X19\277" \
        "@X10\332@X1F Phone @X10" rep(H, 7) "@X19\277" \
        "@X10\332@X1F Baud @X10" H "@X19\277" \
        "@X11" B "@X07" B "@X08" B
    bottom = "@X0F" B "@X07" B "@X11" B \
        "@X10\300@X19" rep(H, 33) "\331" "@X10\300@X19" rep(H, 6) "\331" \
        "@X10\300@X19" rep(H, 14) "\331" "@X10\300@X19" rep(H, 7) "\331" \
        "@X11" B "@X07" B "@X08" B
    footer = "@X0F" B "@X78" rep("\334", 13) "@X70 Pelmar v1.0 * Quennelbright * (555) 555-0173 @X78" \
        rep("\334", 13) "@X08" B
    left = "@X0F" B "@X07" B "@X01" B
    right = "@X01" B "@X07" B "@X08" B
    blanks = rep(" ", 59)
    separator = rep(" ", 79)
    indent = rep(" ", 31)
  }
  {
    n = first + NR - 1
    if (n % 15 == 1) { print start; print title; print heading }
    row = " " substr($0, 8, 33) " " substr($0, 4, 4) " " substr($0, 1, 3) substr($0, 41, 9) " " \
        substr($0, 50, 5) " "
    row = substr(row blanks, 1, 59)
    print left cell(substr(row, 1, 33)) cell(substr(row, 35, 6)) cell(substr(row, 40, 14)) \
        cell(substr(row, 53, 7)) right
    if (n % 15 == 0 || n == boards) {
      page = int((n + 14) / 15)
      print bottom; print footer
      if (pages > 1) print indent "@X0EPage " pic(page) " of " pic(pages)
      if (page < pages) print separator
    }
  }'
